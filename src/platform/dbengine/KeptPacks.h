#pragma once
// The packed fields of every record of a table (PackedRows, row = record),
// kept between statements while the file stays as it was, by the rule of
// the kept indexes (FieldIndex): the same file, size, header and times, and
// a file that had settled when it was packed. The registry's list and every
// filtered list after it then read their fields from one packed copy
// instead of from the whole records of the file, and share it.
#include "platform/dbengine/PackedRows.h"
#include "storage/TableData.h"
#include <QString>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace db {

class KeptPacks {
public:
    // Fields `fields` of every record of `t`, packed: the copy kept when it
    // still fits this view of the file; else, when `all` (the statement
    // takes most records anyway) and the file had settled, one packed now
    // and kept. Null when there is none to use.
    std::shared_ptr<const PackedRows> of(const TableData& t, const std::vector<int>& fields, bool all);

private:
    struct Entry {
        QString path;
        std::vector<int> fields;
        FileStamp stamp;
        quint32 count = 0;
        int headerLength = 0, recordLength = 0;
        std::shared_ptr<const PackedRows> rows;
    };
    std::mutex lock_;
    std::list<Entry> entries_;   // most recently used first
};

} // namespace db
