#pragma once
// Statements on several tables of one data folder that land together (a
// request's rows in four tables and its change-log entry). While a group is
// open, the data folder holds an undo journal: the size and header of every
// table the group writes, the records an UPDATE or DELETE overwrites, the
// tables it creates and the files it removes, each sent to the disk before
// the write it guards. Commit empties the journal; a group that does not
// reach its commit (an error, the process killed) is rolled back, by its own
// destructor or by whoever opens a table of that folder next.
//
// Every opener of a table checks for the journal after taking its lock and,
// when there is one, waits for the group to end (or rolls back the group of
// a process that died) before it reads or writes, so a reader never gets a
// table of the group while the group is open, and once the group has ended
// sees all of it or none of it. A reader that may not write the folder
// cannot roll back: it refuses to read until a workstation that may has
// opened the folder.
//
// Groups of one data folder follow each other: a second group waits for the
// first one's end. A group belongs to the thread that opened it; the tables of
// its folder are then read and written through it. Renaming a new file over
// a table (pack, ALTER) and dropping a table cannot be undone, so they are
// refused inside a group.
//
// On a folder whose tables are on a PostgreSQL server (pg/PgBackend.h), the
// group is also one transaction of the server: it begins with the group,
// commits at commit() before the journal empties, and is rolled back when
// the group is; a lost connection or a server killed meanwhile leaves
// nothing of the group there.
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace db {

struct DbfHeader;
class PgBackend;

class WriteGroup {
public:
    // How long the end of another group of the folder is waited for.
    static constexpr int kWaitMs = 5000;

    explicit WriteGroup(const QString& folder, int waitMs = kWaitMs);
    // Without commit(), everything the group wrote is undone.
    ~WriteGroup();
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;

    // Records the state of these tables of the folder at once (one write to
    // the disk instead of one per table); a table not named here is recorded
    // before its first write. Files that do not exist are left out.
    void include(const QStringList& tablePaths);
    // Removes the file at commit; until then it is only set aside, so a
    // rollback brings it back. A file that is missing or cannot be moved is
    // left alone.
    void removeFile(const QString& path);
    void commit();

    // The engine's side (TableFile and table creation).
    // The open group of this thread when `tablePath` lies in its folder.
    static WriteGroup* activeFor(const QString& tablePath);
    // The open group of this thread on `folder`.
    static WriteGroup* activeIn(const QString& folder);
    // True when an opener of `tablePath` must wait for a group first: the
    // folder holds a journal that is not this thread's own.
    static bool mustSettle(const QString& tablePath);
    // Waits for the group of `folder` to end and rolls back one that a dead
    // process left.
    static void settle(const QString& folder, int waitMs);
    // Before the first write to a table (fd open for writing and locked).
    void beforeWrite(const QString& path, int fd, qint64 size, const DbfHeader& header);
    // Before records are overwritten in place: their bytes as they are now.
    void beforeInPlace(const QString& path, int fd, const DbfHeader& header,
                       const std::vector<std::pair<quint32, quint32>>& runs);
    // After a table file was created (a crash before this leaves an empty
    // table, never a deleted one).
    void created(const QString& path);
    // A file is about to be replaced or dropped: refused in a group.
    void refuseReplace(const QString& path) const;

private:
    struct Table {
        quint64 device, inode;
        QString path;
        bool written = false;
    };
    static void rollBack(const QString& folder, int journalFd);
    Table* known(int fd);
    void append(const QByteArray& entries);
    void recordState(const QString& path, int fd, qint64 size, const DbfHeader& header, QByteArray* entries);
    void end();

    QString folder_;
    quint64 folderDevice_ = 0, folderInode_ = 0;
    int journalFd_ = -1; // locked exclusively while the group lives
    qint64 journalSize_ = 0;
    bool ended_ = false;
    bool dirty_ = false; // something was written or set aside
    std::vector<Table> tables_;
    std::vector<std::pair<QString, QString>> removed_; // original, set-aside name
    WriteGroup* outer_ = nullptr;
    PgBackend* server_ = nullptr; // in a transaction while the group lives
};

// Reads of several tables of one data folder that no group lands in the
// middle of: while it lives, a group of any workstation waits to begin. On a
// folder a server serves, the reads are also one snapshot of the server's
// (what is written there by other means stays out of them too).
class GroupReadLock {
public:
    explicit GroupReadLock(const QString& folder, int waitMs = WriteGroup::kWaitMs);
    ~GroupReadLock();
    GroupReadLock(const GroupReadLock&) = delete;
    GroupReadLock& operator=(const GroupReadLock&) = delete;

private:
    int fd_ = -1;
    PgBackend* server_ = nullptr; // in a snapshot while the lock lives
};

} // namespace db
