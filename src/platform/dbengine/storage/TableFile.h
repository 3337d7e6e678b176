#pragma once
// One table file held for one statement: opened, locked (shared to read,
// exclusive to write), checked to be still the file its path names, and
// its header read afresh. The lock is given up when the object goes.
#include "storage/TableData.h"
#include <sys/types.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db {

// The identity, size and times of the open file `fd`; not valid when it
// cannot be read.
FileStamp stampOfOpenFile(int fd);

class TableFile {
public:
    enum class Mode { Read, Write };
    // How long a lock held elsewhere is waited for before the statement fails.
    static constexpr int kLockWaitMs = 5000;

    TableFile(const QString& path, Mode mode, int waitMs = kLockWaitMs);
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    const QString& path() const { return path_; }
    const DbfHeader& header() const { return header_; }
    // The file's identity, size and times as they are now.
    FileStamp stamp() const;

    // A private copy of the whole table.
    std::shared_ptr<TableData> readAll() const;
    // The records as they are in the file (mapped read-only), valid while
    // this object lives; none (use readAll) when the file alone is not the table.
    const char* mappedRecords();
    // The whole file as this object reads it (see copyTableAsRead) into `out`.
    void copyTo(int out) const;

    // Writes (Mode::Write). A table that still points at a production index
    // forgets it first, because this engine does not keep .mdx files current.
    void appendRecords(const char* records, quint32 count);
    // The same for `count` records that the file `from` holds back to back
    // from its start, copied over in blocks.
    void appendRecordsFrom(int from, quint32 count);
    // Rewrites records in place: `runs` (first record, number of records)
    // in ascending order, their new bytes back to back in `records`. The new
    // bytes go to a redo file first, so a process killed halfway leaves
    // each row old or new: whoever opens the table next completes the write.
    void writeRecords(const char* records, const std::vector<std::pair<quint32, quint32>>& runs);
    // When the file is byte for byte what replaceWith() of its own records
    // would write, but for the date of last update, writes today's date in
    // one write and returns true; otherwise changes nothing.
    bool restampIfRewriteWouldMatch();
    // Builds the new file beside the old one, flushes it and renames it
    // over the old one while the lock is held.
    void replaceWith(DbfHeader newHeader, const char* records, quint32 count);
    // The same with runs (first record, number of records) of this file's
    // own records, `count` records in all.
    void replaceWithRuns(DbfHeader newHeader, const std::vector<std::pair<quint32, quint32>>& runs, quint32 count);

private:
    void readAheadWhenCold(const void* map, size_t length) const;
    // appendRecords() with the records' bytes written by `write` at a position.
    void appendWith(quint32 count, const std::function<bool(off_t at, size_t bytes)>& write);
    friend class WriteGroup;   // records and puts back the bytes a group overwrites
    void replaceUsing(DbfHeader h, quint32 count, const std::function<off_t(int, off_t)>& body);
    void open(int waitMs);
    // Completes or drops the in-place write of a process that died; false
    // when this object cannot (it only reads) and the table must be opened
    // for writing first.
    bool finishInterruptedWrite();
    // Removes this table's half-made passing files left by a process that died.
    void removeDeadPassingFiles() const;
    QString redoPath() const;
    void readHeader();
    void prepareWrite();
    QString path_;
    Mode mode_;
    int fd_ = -1;
    qint64 size_ = 0;
    DbfHeader header_;
    bool indexDetached_ = false;
    bool replaced_ = false;   // the path names a new file now
    void* map_ = nullptr;
    size_t mapLength_ = 0;
    // A reader that cannot write keeps a dead writer's complete redo here
    // and applies it to what it reads.
    QByteArray pendingRedo_;
};

// Refuses, naming the table, one that a statement cannot take as it is: a
// header that promises more than `limit` records (asked before any record is
// read, so a sparse file whose header claims half a billion rows costs a
// header read, not a scan), a code page no converter knows, or a field the
// engine does not read as what it holds (see fieldNotRead).
void checkStatementTable(const DbfHeader& h, const QString& path, quint32 limit = kMaxStatementRows);
// A view of the table that holds its shared lock for as long as it lives:
// for a statement that reads and then forgets the table, and takes at most
// `limit` records from it (see checkStatementTable).
std::shared_ptr<const TableData> viewTable(const QString& path, quint32 limit = kMaxStatementRows);
// Creates an empty table; an existing file is an error.
void createTableFile(const QString& path, DbfHeader header);
} // namespace db
