#pragma once
// The records of a table as one statement sees them: either a read-only
// view of the file, valid while the statement holds its lock, or a private
// copy that no longer depends on the file (result sets keep only those).
#include "storage/DbfFormat.h"
#include "storage/MemoFile.h"
#include <memory>

namespace db {

// The most records one statement takes from a table: far above any table of
// the program (a million requests, four regime lines each), and below what
// would only exhaust the memory.
constexpr quint32 kMaxStatementRows = 40000000;

// What identifies the state of a table file between statements: which file
// it is, its size and its last change (both clocks, in nanoseconds).
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0, modified = 0, changed = 0;
    bool valid = false;   // false for copies that no longer belong to a file
    bool operator==(const FileStamp&) const = default;
};

struct TableData {
    QString path;        // the file as found on disk
    DbfHeader header;
    const char* base = nullptr;          // recordCount * recordLength bytes
    std::shared_ptr<const void> owner;   // keeps `base` alive (buffer, or mapped file and its lock)
    const TextCodec* codec = nullptr;
    FileStamp stamp;     // of the file under the lock, for a view of it
    std::shared_ptr<const MemoFile> memo;   // for the texts of memo fields; null when there are none

    quint32 count() const { return header.recordCount; }
    const char* record(quint32 i) const { return base + size_t(i) * size_t(header.recordLength); }
    bool deleted(quint32 i) const { return record(i)[0] == '*'; }
    Value value(quint32 row, int field) const { return valueOf(record(row), field); }
    // The value of a field of one of this table's records; a memo field's from the memo file.
    Value valueOf(const char* rec, int field) const
    {
        const FieldDesc& f = header.fields[size_t(field)];
        if (f.type == 'M')
            return memo ? memo->text(f, rec, *codec) : Value();
        return decodeField(f, *codec, rec);
    }
};

// Memory for `bytes` bytes of records, not cleared; large blocks come from
// huge pages where the system offers them, so a big copy is not slowed by
// page faults.
std::shared_ptr<char> allocateRecords(size_t bytes);

} // namespace db
