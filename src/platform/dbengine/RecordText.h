#pragma once
// The cells of a result set whose rows are a table's records, written as
// text straight from the record bytes where those bytes already are the
// text: a plain text of ASCII, a number as the field's decimals write it, a
// date. A list of a million requests prints hundreds of megabytes, and
// decoding every value into a QString only to encode it again costs most of
// that. Any other cell is left to the caller's general way.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class ResultSet;
struct TableData;

class RecordText {
public:
    explicit RecordText(const ResultSet& rs);
    // Appends the cell as valueToText() writes it with dates dd.MM.yyyy,
    // whole numbers without decimals and the field's decimals otherwise; a
    // NULL appends nothing. False, nothing appended, for a cell that needs
    // decoding or would need quoting in CSV (a comma, a quote, a line break).
    bool append(int row, int column, std::string& out) const { return append(record(row), column, out); }
    // The same with the row's record found once for all its cells.
    const char* record(int row) const;
    bool append(const char* record, int column, std::string& out) const;
    // The date fields that hold something other than a date (printed as
    // NULL), counted as the cells were appended, when every date column of
    // the result went through append() for every row; none otherwise.
    std::optional<int> invalidDates() const;

private:
    enum class Kind { None, Text, Number, Date };
    struct Column {
        Kind kind = Kind::None;
        int offset = 0, width = 0, decimals = 0;
    };
    const ResultSet& rs_;
    const TableData* raw_ = nullptr;
    std::vector<Column> columns_;
    bool countsDates_ = false;
    mutable int invalidDates_ = 0;
};

} // namespace db
