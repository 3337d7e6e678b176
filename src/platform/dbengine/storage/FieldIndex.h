#pragma once
// The rows of a table by the value of one field (IDCERERE above all, the
// numbers of permits and certificates), kept in memory between statements
// while the file stays as it was, so reading one request does not scan
// every row of AUT, URB and REGIM.
//
// Several workstations write the same folder, so an index is trusted only
// for the file it was built from: same device and inode, size, header, and
// times of last modification and change. A file changed less than a few
// seconds before the index would be built may change again within the same
// tick of its clock, unseen; such a file gets no index and is scanned. A
// field gets its index the second time a statement asks for it.
#include "storage/TableData.h"
#include <list>
#include <mutex>
#include <vector>

namespace db {

// The indexes of one engine (Engine owns one), shared by the threads that
// run its statements.
class FieldIndex {
public:
    FieldIndex();
    ~FieldIndex();
    FieldIndex(const FieldIndex&) = delete;
    FieldIndex& operator=(const FieldIndex&) = delete;

    // The rows (ascending) whose field `field` reads as `key`, deleted ones
    // included: a number for an N or F field, the bytes without trailing
    // blanks for a C field. False when no index can be trusted for this
    // view of the table, and the caller scans.
    bool rowsWith(const TableData& table, int field, double key, std::vector<quint32>& rows);
    bool rowsWith(const TableData& table, int field, const QByteArray& key, std::vector<quint32>& rows);
    // The rows (ascending) whose N, F or D field lies between `low` and
    // `high` (a date as yyyymmdd), each bound kept or left out as asked.
    bool rowsBetween(const TableData& table, int field, double low, bool withLow, double high, bool withHigh,
                     std::vector<quint32>& rows);

    struct Entry; // one field of one table (FieldIndex.cpp)

private:
    const Entry* indexFor(const TableData& table, int field, char type);

    std::mutex lock_;
    std::list<Entry> entries_; // most recently used first
};

} // namespace db
