#include "platform/dbengine/WriteGroup.h"

#include "platform/os/FileSystem.h"
#include "storage/DbfFormat.h"
#include "platform/dbengine/Query.h"
#include "storage/TableFile.h"
#include "platform/dbengine/TablePath.h"
#include "platform/os/RomanianTexts.h"
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// The open group of this thread (innermost first), and the folder whose dead
// group this thread is rolling back: their tables are opened without
// waiting for the journal they themselves keep.
struct FolderId {
    quint64 device = 0, inode = 0;
    bool operator==(const FolderId&) const = default;
};
thread_local WriteGroup* t_group = nullptr;
thread_local const FolderId* t_recovering = nullptr;

FolderId folderId(const QString& folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// One file per folder, never removed: locked by a group for its whole life
// (so every workstation locks the same file) and holding its journal, empty
// whenever no group is unfinished. Emptying it is cheaper than removing and
// creating it again, which would cost the disk two writes of the folder.
const QString kJournal = QStringLiteral("/.prm-group.undo");
constexpr char kMagic[8] = {'P', 'R', 'M', 'U', 'N', 'D', 'O', '1'};

// Journal entries: kind, payload length, payload, checksum of all three. An
// entry whose checksum fails was being written when its writer died, so the
// write it guards never began; it and anything after it are ignored.
enum Kind : quint32 { State = 1, Records = 2, Created = 3, SetAside = 4, Committed = 5 };

// The part of a file after its records that a state keeps (the end marker).
constexpr qint64 kTailKept = 4096;

QString sysError() { return os::errorText(errno); }

quint64 fnv1a(const char* p, size_t n, quint64 h = 14695981039346656037ull)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

class Writer {
public:
    void u32(quint32 v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void u64(quint64 v) { bytes.append(reinterpret_cast<const char*>(&v), 8); }
    void blob(const QByteArray& b)
    {
        u32(quint32(b.size()));
        bytes.append(b);
    }
    void text(const QString& s) { blob(QFile::encodeName(s)); }
    QByteArray bytes;
};

class Reader {
public:
    Reader(const char* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    quint32 u32() { quint32 v = 0; take(&v, 4); return v; }
    quint64 u64() { quint64 v = 0; take(&v, 8); return v; }
    QByteArray blob()
    {
        const quint32 len = u32();
        if (!ok_ || len > n_ - at_) {
            ok_ = false;
            return {};
        }
        QByteArray b(p_ + at_, qsizetype(len));
        at_ += len;
        return b;
    }
    QString text() { return QFile::decodeName(blob()); }
    const char* rest(size_t n)
    {
        if (!ok_ || n > n_ - at_) {
            ok_ = false;
            return nullptr;
        }
        const char* r = p_ + at_;
        at_ += n;
        return r;
    }
private:
    void take(void* v, size_t k)
    {
        if (!ok_ || k > n_ - at_) {
            ok_ = false;
            return;
        }
        std::memcpy(v, p_ + at_, k);
        at_ += k;
    }
    const char* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

QByteArray entry(Kind kind, const QByteArray& payload)
{
    Writer w;
    w.u32(kind);
    w.u32(quint32(payload.size()));
    w.bytes.append(payload);
    w.u64(fnv1a(w.bytes.constData(), size_t(w.bytes.size())));
    return w.bytes;
}

struct Entry {
    Kind kind;
    QByteArray payload;
};

std::vector<Entry> parseJournal(const QByteArray& bytes)
{
    std::vector<Entry> out;
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, 8) != 0)
        return out;
    qsizetype at = 8;
    while (bytes.size() - at >= 16) {
        quint32 kind, len;
        std::memcpy(&kind, bytes.constData() + at, 4);
        std::memcpy(&len, bytes.constData() + at + 4, 4);
        if (qsizetype(len) > bytes.size() - at - 16)
            break;
        quint64 sum;
        std::memcpy(&sum, bytes.constData() + at + 8 + len, 8);
        if (sum != fnv1a(bytes.constData() + at, size_t(8 + len)))
            break;
        out.push_back({Kind(kind), bytes.mid(at + 8, len)});
        at += 16 + len;
    }
    return out;
}

// The journal file of a folder, made on first use.
int openJournal(const QString& folder, bool* writable)
{
    const QByteArray name = QFile::encodeName(folder + kJournal);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
        os::FileSystem::current().syncFolder(folder);   // its name must outlive a crash before it is first written
    else if (errno == EEXIST)
        fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    *writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

// Takes the lock, waiting for a group elsewhere to end; false after waitMs.
bool lockWaiting(int fd, bool exclusive, int waitMs)
{
    for (int waited = 0;; waited += 10) {
        if (os::tryLock(fd, exclusive))
            return true;
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || waited >= waitMs)
            return false;
        QThread::msleep(10);
    }
}

QString folderOf(const QString& tablePath) { return QFileInfo(tablePath).absolutePath(); }

// An unfinished group: the journal holds something.
bool journalPending(const QString& folder)
{
    struct stat st;
    return ::lstat(QFile::encodeName(folder + kJournal).constData(), &st) == 0 && st.st_size > 0;
}

bool emptyJournal(int fd) { return os::FileSystem::current().truncate(fd, 0) == 0 && os::FileSystem::current().syncData(fd) == 0; }

bool sameFolder(const QString& folder, quint64 device, quint64 inode)
{
    struct stat st;
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
}

// A journal lies in a shared folder that anyone may have written: it may
// only name the tables of its own folder...
bool isTableOf(const QString& folder, const QString& path)
{
    const QFileInfo fi(path);
    return fi.fileName().endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)
        && (fi.absolutePath() == folder || folderId(fi.absolutePath()) == folderId(folder));
}

// ...and a file set aside under the name removeFile() gives, beside it.
bool isAsideName(const QString& path, const QString& aside)
{
    const QFileInfo p(path), a(aside);
    const QString prefix = QStringLiteral(".") + p.fileName() + QLatin1Char('.');
    if (p.fileName().isEmpty() || a.absolutePath() != p.absolutePath() || !a.fileName().startsWith(prefix)
        || !a.fileName().endsWith(QLatin1String(".removed")))
        return false;
    bool digits = false;
    a.fileName().mid(prefix.size(), a.fileName().size() - prefix.size() - 8).toLongLong(&digits);
    return digits;
}

} // namespace

// Puts back what the entries of the journal `jfd` recorded, newest first,
// and empties it. The caller holds its lock, exclusively.
void WriteGroup::rollBack(const QString& folder, int jfd)
{
    struct stat st;
    if (fstat(jfd, &st) != 0)
        throw os::Failure(
            QStringLiteral("Jurnalul scrierii neterminate din %1 nu poate fi citit: %2.").arg(folder, sysError()));
    if (st.st_size == 0)
        return;
    QByteArray bytes(qsizetype(st.st_size), '\0');
    if (!os::preadAll(jfd, bytes.data(), size_t(bytes.size()), 0))
        throw os::Failure(QStringLiteral("Jurnalul scrierii neterminate din %1 nu poate fi citit: %2.").arg(folder, sysError()));
    const std::vector<Entry> entries = parseJournal(bytes);
    if (!entries.empty() && entries.back().kind == Committed) {
        // The group ended; only the files it set aside were still to go.
        for (const Entry& e : entries) {
            if (e.kind != SetAside)
                continue;
            Reader r(e.payload.constData(), size_t(e.payload.size()));
            const QString path = r.text();
            const QString aside = r.text();
            if (r.ok() && isAsideName(path, aside))
                os::FileSystem::current().unlink(QFile::encodeName(aside).constData());
        }
        if (!emptyJournal(jfd))
            throw os::Failure(
                QStringLiteral("Jurnalul scrierii din %1 nu poate fi golit: %2.").arg(folder, sysError()));
        return;
    }

    const FolderId* outer = t_recovering;
    const FolderId self = folderId(folder);
    t_recovering = &self;
    struct Restore {
        const FolderId* outer;
        ~Restore() { t_recovering = outer; }
    } restore{outer};

    QStringList touched;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        Reader r(e->payload.constData(), size_t(e->payload.size()));
        const QString path = r.text();
        if (!r.ok())
            continue;
        if (e->kind == SetAside) {
            const QString aside = r.text();
            struct stat x;
            // Never over a file that is there again.
            if (r.ok() && isAsideName(path, aside) && ::lstat(QFile::encodeName(aside).constData(), &x) == 0
                && ::lstat(QFile::encodeName(path).constData(), &x) != 0
                && os::FileSystem::current().rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) != 0)
                throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi pus la loc: %2.").arg(path, sysError()));
            continue;
        }
        if (!isTableOf(folder, path))
            continue;
        if (e->kind == Created) {
            if (os::FileSystem::current().unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
                throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi stearsa: %2.").arg(tableDisplayName(path), sysError()));
            continue;
        }
        struct stat x;
        if (::lstat(QFile::encodeName(path).constData(), &x) != 0)
            continue;   // dropped since: nothing left to put back
        // Opening for writing completes an in-place write that the dead
        // process left half done; then its old bytes go back over it.
        TableFile file(path, TableFile::Mode::Write);
        if (!touched.contains(file.path()))
            touched << file.path();
        if (e->kind == Records) {
            const quint32 headerLength = r.u32(), recordLength = r.u32(), runCount = r.u32();
            std::vector<std::pair<quint32, quint32>> runs;
            quint64 records = 0;
            for (quint32 i = 0; i < runCount && r.ok(); ++i) {
                const quint32 first = r.u32(), count = r.u32();
                runs.emplace_back(first, count);
                records += count;
            }
            const char* data = recordLength ? r.rest(size_t(records * recordLength)) : nullptr;
            if (!r.ok() || !data || records > (quint64(1) << 32))
                continue;
            struct stat now;
            if (fstat(file.fd_, &now) != 0)
                continue;
            bool inside = true;
            for (const auto& [first, count] : runs)
                inside = inside && quint64(headerLength) + (quint64(first) + count) * recordLength <= quint64(now.st_size);
            if (!inside)
                continue;   // not this file's records: nothing is written past its end
            for (const auto& [first, count] : runs) {
                const size_t n = size_t(count) * recordLength;
                if (!os::pwriteAll(file.fd_, data, n, off_t(headerLength) + off_t(first) * off_t(recordLength)))
                    throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(tableDisplayName(path), sysError()));
                data += n;
            }
        } else if (e->kind == State) {
            const qint64 size = qint64(r.u64());
            const QByteArray header = r.blob();
            const QByteArray tail = r.blob();
            struct stat now;
            if (!r.ok() || fstat(file.fd_, &now) != 0 || size < header.size() || size < tail.size() || size > qint64(now.st_size))
                continue;   // a group only ever made its tables longer
            const off_t tailAt = off_t(size - tail.size());
            if (os::FileSystem::current().truncate(file.fd_, off_t(size)) != 0 || !os::pwriteAll(file.fd_, header.constData(), size_t(header.size()), 0)
                || !os::pwriteAll(file.fd_, tail.constData(), size_t(tail.size()), tailAt))
                throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(tableDisplayName(path), sysError()));
        }
    }
    for (const QString& t : touched) {
        const int fd = ::open(QFile::encodeName(t).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            os::FileSystem::current().syncData(fd);
            ::close(fd);
        }
    }
    if (!emptyJournal(jfd))
        throw os::Failure(
            QStringLiteral("Jurnalul scrierii neterminate din %1 nu poate fi golit: %2.").arg(folder, sysError()));
}

WriteGroup::WriteGroup(const QString& folder, int waitMs) : folder_(QFileInfo(folder).absoluteFilePath())
{
    struct stat st;
    if (::stat(QFile::encodeName(folder_).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw os::Failure(QStringLiteral("Dosarul de date %1 nu exista.").arg(folder_));
    folderDevice_ = quint64(st.st_dev);
    folderInode_ = quint64(st.st_ino);
    for (WriteGroup* g = t_group; g; g = g->outer_)
        if (g->folderDevice_ == folderDevice_ && g->folderInode_ == folderInode_)
            throw os::Failure(QStringLiteral("Dosarul de date %1 are deja un grup de scrieri deschis.").arg(folder_));
    bool writable = false;
    journalFd_ = openJournal(folder_, &writable);
    if (journalFd_ < 0 || !writable) {
        const QString why = sysError();
        if (journalFd_ >= 0)
            ::close(journalFd_);
        throw os::Failure(QStringLiteral("In dosarul de date %1 nu se poate scrie: %2.").arg(folder_, why));
    }
    if (!lockWaiting(journalFd_, true, waitMs)) {
        ::close(journalFd_);
        throw os::Failure(
            QStringLiteral("Datele din %1 sunt scrise de alt utilizator; incercati din nou.").arg(folder_));
    }
    try {
        rollBack(folder_, journalFd_);   // a group that a dead process left
    } catch (...) {
        ::close(journalFd_);
        throw;
    }
    outer_ = t_group;
    t_group = this;
}

WriteGroup::~WriteGroup()
{
    if (ended_)
        return;
    // A failure left the group open: undo it now. Should that fail too, the
    // journal stays and the next opener of the folder tries again.
    try {
        end();
        if (dirty_)
            rollBack(folder_, journalFd_);
        else if (journalSize_ > 0)
            (void)os::FileSystem::current().truncate(journalFd_, 0);   // it only recorded states: nothing to put back
    } catch (...) {
    }
    ::close(journalFd_);
}

void WriteGroup::end()
{
    ended_ = true;
    if (t_group == this)
        t_group = outer_;
}

void WriteGroup::append(const QByteArray& entries)
{
    if (ended_)
        throw os::Failure(QStringLiteral("Grupul de scrieri din %1 s-a incheiat.").arg(folder_));
    const QByteArray bytes = journalSize_ == 0 ? QByteArray(kMagic, 8) + entries : entries;
    // Nothing the entries guard is written before they are on the disk.
    if (!os::pwriteAll(journalFd_, bytes.constData(), size_t(bytes.size()), off_t(journalSize_)) || os::FileSystem::current().syncData(journalFd_) != 0)
        throw os::Failure(QStringLiteral("Jurnalul de scriere din %1 nu poate fi scris: %2.").arg(folder_, sysError()));
    journalSize_ += bytes.size();
}

WriteGroup::Table* WriteGroup::known(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        throw os::Failure(QStringLiteral("Grupul de scrieri din %1: %2.").arg(folder_, sysError()));
    for (Table& t : tables_)
        if (t.device == quint64(st.st_dev) && t.inode == quint64(st.st_ino))
            return &t;
    return nullptr;
}

void WriteGroup::recordState(const QString& path, int fd, qint64 size, const DbfHeader& header, QByteArray* entries)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        throw os::Failure(
            QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(tableDisplayName(path), sysError()));
    const qint64 headerLength = std::min<qint64>(header.headerLength, size);
    const qint64 recordsEnd = std::min<qint64>(size, qint64(header.headerLength) + qint64(header.recordCount) * header.recordLength);
    const qint64 tailAt = std::max(recordsEnd, size - kTailKept);
    QByteArray head(qsizetype(headerLength), '\0');
    QByteArray tail(qsizetype(size - tailAt), '\0');
    if (!os::preadAll(fd, head.data(), size_t(head.size()), 0) || !os::preadAll(fd, tail.data(), size_t(tail.size()), off_t(tailAt)))
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(tableDisplayName(path), sysError()));
    Writer w;
    w.text(QFileInfo(path).absoluteFilePath());   // the next opener may work elsewhere
    w.u64(quint64(size));
    w.blob(head);
    w.blob(tail);
    entries->append(entry(State, w.bytes));
    tables_.push_back({quint64(st.st_dev), quint64(st.st_ino), path, false});
}

void WriteGroup::include(const QStringList& tablePaths)
{
    QByteArray entries;
    for (const QString& p : tablePaths) {
        if (!QFileInfo::exists(resolveTablePath(p)))
            continue;
        TableFile file(p, TableFile::Mode::Write);
        if (!known(file.fd_))
            recordState(file.path(), file.fd_, file.size_, file.header(), &entries);
    }
    if (!entries.isEmpty())
        append(entries);
}

void WriteGroup::beforeWrite(const QString& path, int fd, qint64 size, const DbfHeader& header)
{
    dirty_ = true;
    if (Table* t = known(fd)) {
        t->written = true;
        return;
    }
    QByteArray entries;
    recordState(path, fd, size, header, &entries);
    append(entries);
    tables_.back().written = true;
}

void WriteGroup::beforeInPlace(const QString& path, int fd, const DbfHeader& header,
                               const std::vector<std::pair<quint32, quint32>>& runs)
{
    Writer w;
    w.text(QFileInfo(path).absoluteFilePath());   // the next opener may work elsewhere
    w.u32(quint32(header.headerLength));
    w.u32(quint32(header.recordLength));
    w.u32(quint32(runs.size()));
    quint64 records = 0;
    for (const auto& [first, count] : runs) {
        w.u32(first);
        w.u32(count);
        records += count;
    }
    const qsizetype at = w.bytes.size();
    w.bytes.resize(at + qsizetype(records * quint64(header.recordLength)));
    char* out = w.bytes.data() + at;
    for (const auto& [first, count] : runs) {
        const size_t n = size_t(count) * size_t(header.recordLength);
        if (!os::preadAll(fd, out, n, off_t(header.headerLength) + off_t(first) * off_t(header.recordLength)))
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(tableDisplayName(path), sysError()));
        out += n;
    }
    dirty_ = true;
    append(entry(Records, w.bytes));
}

void WriteGroup::created(const QString& path)
{
    Writer w;
    w.text(QFileInfo(path).absoluteFilePath());   // the next opener may work elsewhere
    dirty_ = true;
    append(entry(Created, w.bytes));
}

void WriteGroup::refuseReplace(const QString& path) const
{
    throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi rescrisa sau stearsa in timpul unei scrieri de grup.")
                          .arg(tableDisplayName(path)));
}

void WriteGroup::removeFile(const QString& path)
{
    const QFileInfo fi(path);
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    const QString aside = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".%1.removed").arg(::getpid());
    Writer w;
    w.text(fi.absoluteFilePath());
    w.text(aside);
    dirty_ = true;
    append(entry(SetAside, w.bytes));
    // A file that cannot be moved (locked, no right) stays, as a plain
    // delete of it would have been skipped.
    if (os::FileSystem::current().rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0)
        removed_.emplace_back(fi.absoluteFilePath(), aside);
}

void WriteGroup::commit()
{
    if (ended_)
        throw os::Failure(QStringLiteral("Grupul de scrieri din %1 s-a incheiat.").arg(folder_));
    // The tables reach the disk before the journal that could undo them goes.
    for (const Table& t : tables_) {
        if (!t.written)
            continue;
        const int fd = ::open(QFile::encodeName(t.path).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && os::FileSystem::current().syncData(fd) == 0;
        const QString why = synced ? QString() : sysError();
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            throw os::Failure(
                QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(tableDisplayName(t.path), why));
    }
    // With files set aside the group ends in two steps, so that a process
    // killed in between leaves them for the next opener to remove rather
    // than forgotten. Their new names must be on the disk first: a rename
    // the folder does not yet hold may be undone by a power cut, bringing a
    // removed file back after the group ended.
    if (!removed_.empty()) {
        if (!os::FileSystem::current().syncFolder(folder_))
            throw os::Failure(QStringLiteral("Grupul de scrieri din %1 nu poate fi incheiat: %2.").arg(folder_, sysError()));
        append(entry(Committed, QByteArray()));
        for (const auto& r : removed_)
            os::FileSystem::current().unlink(QFile::encodeName(r.second).constData());
    }
    end();
    const bool emptied = emptyJournal(journalFd_);
    const QString why = emptied ? QString() : sysError();
    ::close(journalFd_);
    if (!emptied && removed_.empty())
        throw os::Failure(QStringLiteral("Jurnalul de scriere din %1 nu poate fi golit: %2.").arg(folder_, why));
}

WriteGroup* WriteGroup::activeFor(const QString& tablePath)
{
    return t_group ? activeIn(folderOf(tablePath)) : nullptr;
}

WriteGroup* WriteGroup::activeIn(const QString& folder)
{
    for (WriteGroup* g = t_group; g; g = g->outer_)
        if (g->folder_ == folder || sameFolder(folder, g->folderDevice_, g->folderInode_))
            return g;
    return nullptr;
}

bool WriteGroup::mustSettle(const QString& tablePath)
{
    const QString folder = folderOf(tablePath);
    if (!journalPending(folder))
        return false;
    if (t_recovering && *t_recovering == folderId(folder))
        return false;
    return activeFor(tablePath) == nullptr;
}

void WriteGroup::settle(const QString& folder, int waitMs)
{
    bool writable = false;
    const int fd = openJournal(folder, &writable);
    if (fd < 0)
        throw os::Failure(QStringLiteral("Datele din %1 au o scriere neterminata: %2.").arg(folder, sysError()));
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    if (!lockWaiting(fd, writable, waitMs))
        throw os::Failure(
            QStringLiteral("Datele din %1 sunt scrise de alt utilizator; incercati din nou.").arg(folder));
    if (!journalPending(folder))
        return;   // the group ended meanwhile
    if (!writable)
        throw os::Failure(
            QStringLiteral("Datele din %1 au o scriere neterminata a unui post de lucru oprit; ele pot fi citite "
                           "dupa ce le deschide un post care are dreptul sa scrie in dosar.")
                .arg(folder));
    rollBack(folder, fd);
}

GroupReadLock::GroupReadLock(const QString& folder, int waitMs)
{
    const QString dir = QFileInfo(folder).absoluteFilePath();
    // The group of this thread already keeps others out.
    if (WriteGroup::activeIn(dir))
        return;
    for (int attempt = 0;; ++attempt) {
        bool writable = false;
        fd_ = openJournal(dir, &writable);
        if (fd_ < 0)
            return;   // a folder without the lock file and no right to make it has no groups either
        if (!lockWaiting(fd_, false, waitMs)) {
            ::close(fd_);
            fd_ = -1;
            throw os::Failure(
                QStringLiteral("Datele din %1 sunt scrise de alt utilizator; incercati din nou.").arg(dir));
        }
        if (!journalPending(dir) || attempt > 0)
            return;
        // A journal no group holds: a process died in the middle of one.
        ::close(fd_);
        fd_ = -1;
        WriteGroup::settle(dir, waitMs);
    }
}

GroupReadLock::~GroupReadLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace db
