#pragma once
// The rows an open SELECT works on: a snapshot that no longer depends on
// any file. Rows of a plain one-table query stay raw records (packed to the
// fields named) decoded on demand, as the rows a server sent do; computed
// results hold their values.
#include "platform/dbengine/Value.h"
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

struct TableData;
class PackedRows;

class ResultSet {
public:
    // Rows kept as another backend sent them, decoded on demand.
    struct RowSource {
        virtual ~RowSource() = default;
        virtual int rows() const = 0;
        virtual Value value(int row, int column) const = 0;
    };

    struct Column {
        QString name;
        char type = 'C'; // C, N, F, D, L
        int width = 0;
        int decimals = 0;
        int rawField = -1; // field of the raw table (or of the packed rows), or -1
    };

    int rowCount() const;
    int columnCount() const { return int(columns_.size()); }
    const Column& column(int c) const { return columns_[size_t(c)]; }
    int columnIndex(const QString& name) const; // without case; -1 when absent
    QStringList columnNames() const;
    Value value(int row, int column) const;
    // How many values of date fields the result reads as NULL although the
    // field holds something that is no date (see storedNoDate).
    int invalidDates() const;

    // Building (executor).
    std::vector<Column> columns_;
    std::shared_ptr<const TableData> raw_;
    std::shared_ptr<const PackedRows> packed_; // raw mode: the records, when not raw_
    std::vector<quint32> recs_; // raw mode: record (or packed row) per row
    std::vector<std::vector<Value>> rows_; // computed mode
    std::shared_ptr<const RowSource> source_; // source mode
    bool rawMode_ = false;
    int invalidDates_ = 0;                      // computed mode: counted as the rows were made
};

} // namespace db
