#include "platform/dbengine/WriteGroup.h"

#include "platform/os/FileSystem.h"
#include "storage/DbfFormat.h"
#include "pg/PgBackend.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ReadOnly.h"
#include "storage/TableFile.h"
#include "platform/dbengine/TablePath.h"
#include "platform/os/RomanianTexts.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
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

// Reads one entry's payload straight from the journal file, never past the
// payload's end: a journal is outside input, of any size.
class Reader {
public:
    Reader(int fd, off_t at, off_t end) : fd_(fd), at_(at), end_(end) {}
    bool ok() const { return ok_; }
    off_t at() const { return at_; }
    off_t left() const { return end_ - at_; }
    quint32 u32() { quint32 v = 0; take(&v, 4); return v; }
    quint64 u64() { quint64 v = 0; take(&v, 8); return v; }
    // A length and that many bytes, at most `most` of them.
    QByteArray blob(quint32 most)
    {
        const quint32 len = u32();
        if (!ok_ || len > most || off_t(len) > left()) {
            ok_ = false;
            return {};
        }
        QByteArray b(qsizetype(len), '\0');
        take(b.data(), len);
        return b;
    }
    QString text() { return QFile::decodeName(blob(kMaxPath)); }
    void skip(off_t n)
    {
        if (!ok_ || n < 0 || n > left())
            ok_ = false;
        else
            at_ += n;
    }
    static constexpr quint32 kMaxPath = 4096;
private:
    void take(void* v, size_t k)
    {
        if (!ok_ || off_t(k) > left() || !os::preadAll(fd_, static_cast<char*>(v), k, at_)) {
            ok_ = false;
            return;
        }
        at_ += off_t(k);
    }
    int fd_;
    off_t at_, end_;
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

// Where a whole entry lies in the journal: its kind and payload.
struct Entry {
    Kind kind;
    off_t payload;
    quint32 length;
};

// More entries than any group writes (a few per statement): past this a
// journal is damaged, so that its list stays within a few megabytes.
constexpr size_t kMaxEntries = 65536;
// Journal bytes read at a time, for checksums and records.
constexpr size_t kChunk = size_t(1) << 20;

// The journal file of a folder, made on first use.
int openJournal(const QString& folder, bool* writable)
{
    const QByteArray name = QFile::encodeName(folder + kJournal);
    if (writesForbidden()) {
        *writable = false;
        return ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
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
// only name files of its own folder (the folder that holds them, links
// resolved)...
bool inFolder(const QString& folder, const QString& path)
{
    const QFileInfo fi(path);
    return !fi.fileName().isEmpty() && (fi.absolutePath() == folder || folderId(fi.absolutePath()) == folderId(folder));
}

bool isTableOf(const QString& folder, const QString& path)
{
    return path.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) && inFolder(folder, path);
}

// ...a file set aside under the name removeFile() gives, beside it, in this
// folder or in one that is no data folder (a request's scan lies in the
// scans folder), never in another data folder, whose own group it may be...
bool isAsideName(const QString& folder, const QString& path, const QString& aside)
{
    const QFileInfo p(path), a(aside);
    const QString prefix = QStringLiteral(".") + p.fileName() + QLatin1Char('.');
    struct stat x;
    const bool otherDataFolder = !inFolder(folder, path) && ::lstat(QFile::encodeName(p.absolutePath() + kJournal).constData(), &x) == 0;
    if (p.fileName().isEmpty() || otherDataFolder || a.absolutePath() != p.absolutePath() || !a.fileName().startsWith(prefix)
        || !a.fileName().endsWith(QLatin1String(".removed")))
        return false;
    bool digits = false;
    a.fileName().mid(prefix.size(), a.fileName().size() - prefix.size() - 8).toLongLong(&digits);
    return digits;
}

// ...and tables that are files of the folder itself: what the name holds,
// opened without following a link, is a plain file (its identity in `id`).
enum class Named { Missing, Table, Foreign };
Named namedTable(const QString& folder, const QString& path, struct stat* id)
{
    if (!isTableOf(folder, path))
        return Named::Foreign;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Named::Missing : Named::Foreign;
    const bool plain = fstat(fd, id) == 0 && S_ISREG(id->st_mode);
    ::close(fd);
    return plain ? Named::Table : Named::Foreign;
}

// Whether the journal holds nothing but zero bytes from `at` on: space its
// writer had taken but not yet written when it died. Holes are skipped
// unread.
bool onlyZerosFrom(int fd, off_t at, off_t size)
{
    std::vector<char> buf(std::min<size_t>(kChunk, size_t(std::max<off_t>(size - at, 0))));
    while (at < size) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            return errno == ENXIO;   // a hole to the end
        const off_t hole = std::min<off_t>(size, ::lseek(fd, data, SEEK_HOLE));
        if (hole <= data)
            return false;
        for (at = data; at < hole;) {
            const size_t n = size_t(std::min<off_t>(hole - at, off_t(buf.size())));
            if (!os::preadAll(fd, buf.data(), n, at))
                return false;
            if (std::any_of(buf.begin(), buf.begin() + qsizetype(n), [](char c) { return c != 0; }))
                return false;
            at += off_t(n);
        }
    }
    return true;
}

// The most bytes an entry of `kind` may hold, the path at the start of its
// payload read where that bound depends on the table it names.
quint64 entryBound(const QString& folder, int jfd, quint32 kind, off_t payload, quint32 length)
{
    constexpr quint64 path = 4 + Reader::kMaxPath;
    switch (kind) {
    case Committed: return 0;
    case Created: return path;
    case SetAside: return 2 * path;
    case State: return path + 8 + 4 + 65535 + 4 + quint64(kTailKept);
    case Records: {
        Reader r(jfd, payload, payload + off_t(length));
        struct stat id;
        const quint64 table = r.ok() && namedTable(folder, r.text(), &id) == Named::Table ? quint64(id.st_size) : 0;
        // Its run list (8 bytes a record at most, records being 2 bytes at
        // least) and the records themselves: never more than the table holds.
        return path + 12 + 5 * table;
    }
    default: return 0;
    }
}

// A checksummed entry's payload as its writer made it: the paths it names
// are this folder's own, the bytes it puts back lie inside the table.
bool entryIsSound(const QString& folder, int jfd, const Entry& e)
{
    Reader r(jfd, e.payload, e.payload + off_t(e.length));
    if (e.kind == Committed)
        return e.length == 0;
    const QString path = r.text();
    struct stat id;
    const Named named = r.ok() ? namedTable(folder, path, &id) : Named::Foreign;
    switch (e.kind) {
    case Created:
        return r.ok() && r.left() == 0 && named != Named::Foreign;
    case SetAside: {
        const QString aside = r.text();
        return r.ok() && r.left() == 0 && isAsideName(folder, path, aside);
    }
    case State: {
        r.u64();
        r.blob(65535);
        r.blob(quint32(kTailKept));
        return r.ok() && r.left() == 0 && named != Named::Foreign;
    }
    case Records: {
        r.u32(); // the header length, checked where the records are put back
        const quint32 recordLength = r.u32(), runCount = r.u32();
        if (!r.ok() || named == Named::Foreign || recordLength == 0 || off_t(runCount) * 8 > r.left())
            return false;
        // Runs past the table's end are not a fault here: appends the group
        // made may be lost with the power while the journal that guards them
        // was synced. Putting back skips them, so nothing is written past it.
        quint64 records = 0;
        for (quint32 i = 0; i < runCount && r.ok(); ++i) {
            r.u32();
            records += r.u32();
        }
        return r.ok() && records * recordLength == quint64(r.left());
    }
    default:
        return false;
    }
}

// Reads the journal `jfd` of `folder` (`size` bytes) as a stream into
// `entries`: the whole entries in order, each bounded by what it may hold
// before its checksum is read, and each checked. The first entry that is not
// whole was being written when its writer died (the write it guards never
// began): it ends the journal when nothing but it, or unwritten space,
// follows. Returns why the journal is damaged, or an empty text.
QString scanJournal(const QString& folder, int jfd, off_t size, std::vector<Entry>& entries)
{
    char magic[8];
    if (size < 8 || !os::preadAll(jfd, magic, 8, 0) || std::memcmp(magic, kMagic, 8) != 0)
        return onlyZerosFrom(jfd, 0, size) ? QString() : QStringLiteral("nu incepe ca un jurnal");
    std::vector<char> buf;
    for (off_t at = 8; at < size;) {
        quint32 head[2] = {0, 0};
        bool whole = size - at >= 16 && os::preadAll(jfd, reinterpret_cast<char*>(head), 8, at);
        const quint32 kind = head[0], length = head[1];
        whole = whole && off_t(length) <= size - at - 16 && length <= entryBound(folder, jfd, kind, at + 8, length);
        if (whole) {
            quint64 sum = fnv1a(reinterpret_cast<const char*>(head), 8), stored = 0;
            buf.resize(std::min<size_t>(kChunk, length));
            for (off_t p = at + 8, end = p + off_t(length); whole && p < end;) {
                const size_t n = size_t(std::min<off_t>(end - p, off_t(buf.size())));
                whole = os::preadAll(jfd, buf.data(), n, p);
                sum = fnv1a(buf.data(), n, sum);
                p += off_t(n);
            }
            whole = whole && os::preadAll(jfd, reinterpret_cast<char*>(&stored), 8, at + 8 + off_t(length)) && stored == sum;
        }
        if (!whole) {
            const bool torn = at + 16 + off_t(length) >= size || onlyZerosFrom(jfd, at, size);
            return torn ? QString() : QStringLiteral("o inregistrare incompleta este urmata de altele");
        }
        const Entry e{Kind(kind), at + 8, length};
        if (!entryIsSound(folder, jfd, e))
            return QStringLiteral("o inregistrare numeste altceva decat tabelele si fisierele dosarului");
        if (!entries.empty() && entries.back().kind == Committed)
            return QStringLiteral("are inregistrari dupa sfarsitul grupului");
        if (entries.size() == kMaxEntries)
            return QStringLiteral("are prea multe inregistrari");
        entries.push_back(e);
        at += 16 + off_t(length);
    }
    return {};
}

// A journal that is damaged is never applied: it is renamed aside with its
// time, so the folder goes on without it and whoever looks into the matter
// finds it, and the statement that met it fails once with the reason.
[[noreturn]] void setAsideDamaged(const QString& folder, const QString& why)
{
    if (writesForbidden())
        throw os::Failure(QStringLiteral("Jurnalul scrierii neterminate din %1 este deteriorat (%2).").arg(folder, why));
    const QString journal = folder + kJournal;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = journal + QLatin1Char('.') + stamp + QStringLiteral(".damaged");
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = journal + QLatin1Char('.') + stamp + QStringLiteral("-%1.damaged").arg(n);
    if (os::FileSystem::current().rename(QFile::encodeName(journal).constData(), QFile::encodeName(aside).constData()) != 0)
        throw os::Failure(QStringLiteral("Jurnalul scrierii neterminate din %1 este deteriorat (%2) si nu poate fi pus deoparte: %3.")
                        .arg(folder, why, sysError()));
    os::FileSystem::current().syncFolder(folder);
    throw os::Failure(QStringLiteral("Jurnalul scrierii neterminate din %1 este deteriorat (%2); nu a fost aplicat, ci pus deoparte ca %3.")
                    .arg(folder, why, aside));
}

// Whether `fd` is still the folder's journal: a damaged one is renamed aside
// under its lock, and whoever was waiting for that lock opens the new one.
bool isCurrentJournal(const QString& folder, int fd)
{
    struct stat byName, byFd;
    return ::lstat(QFile::encodeName(folder + kJournal).constData(), &byName) == 0 && fstat(fd, &byFd) == 0
        && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

} // namespace

// Puts back what the entries of the journal `jfd` recorded, newest first,
// and empties it. The caller holds its lock, exclusively. Every entry is
// read and checked before the first byte is put back.
void WriteGroup::rollBack(const QString& folder, int jfd)
{
    struct stat st;
    if (fstat(jfd, &st) != 0)
        throw os::Failure(
            QStringLiteral("Jurnalul scrierii neterminate din %1 nu poate fi citit: %2.").arg(folder, sysError()));
    if (st.st_size == 0)
        return;
    std::vector<Entry> entries;
    const QString damage = scanJournal(folder, jfd, off_t(st.st_size), entries);
    if (!damage.isEmpty())
        setAsideDamaged(folder, damage);
    if (!entries.empty() && entries.back().kind == Committed) {
        // The group ended; only the files it set aside were still to go.
        for (const Entry& e : entries) {
            if (e.kind != SetAside)
                continue;
            Reader r(jfd, e.payload, e.payload + off_t(e.length));
            r.text();
            const QString aside = r.text();
            if (r.ok())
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
    std::vector<char> buf;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        Reader r(jfd, e->payload, e->payload + off_t(e->length));
        const QString path = r.text();
        if (e->kind == SetAside) {
            const QString aside = r.text();
            struct stat x;
            // Never over a file that is there again.
            if (::lstat(QFile::encodeName(aside).constData(), &x) == 0 && ::lstat(QFile::encodeName(path).constData(), &x) != 0
                && os::FileSystem::current().rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) != 0)
                throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi pus la loc: %2.").arg(path, sysError()));
            continue;
        }
        if (e->kind == Created) {
            if (os::FileSystem::current().unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
                throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi stearsa: %2.").arg(tableDisplayName(path), sysError()));
            continue;
        }
        struct stat id;
        if (namedTable(folder, path, &id) != Named::Table)
            continue;   // dropped since: nothing left to put back
        // Opening for writing completes an in-place write that the dead
        // process left half done; then its old bytes go back over it.
        TableFile file(path, TableFile::Mode::Write);
        struct stat now;
        if (fstat(file.fd_, &now) != 0 || now.st_dev != id.st_dev || now.st_ino != id.st_ino)
            throw os::Failure(QStringLiteral("Tabela \"%1\" s-a schimbat in timp ce scrierea neterminata din %2 era anulata; reluati operatia.")
                            .arg(tableDisplayName(path), folder));
        if (!touched.contains(file.path()))
            touched << file.path();
        if (e->kind == Records) {
            const quint32 headerLength = r.u32(), recordLength = r.u32(), runCount = r.u32();
            bool inside = true;
            for (Reader check(jfd, r.at(), r.at() + off_t(runCount) * 8); inside && check.ok() && check.left() > 0;) {
                const quint32 first = check.u32(), count = check.u32();
                inside = quint64(headerLength) + (quint64(first) + count) * recordLength <= quint64(now.st_size);
            }
            if (!inside)
                continue;   // not this file's records: nothing is written past its end
            Reader runs(jfd, r.at(), r.at() + off_t(runCount) * 8);
            r.skip(off_t(runCount) * 8);
            for (quint32 i = 0; i < runCount; ++i) {
                const quint32 first = runs.u32(), count = runs.u32();
                off_t to = off_t(headerLength) + off_t(first) * off_t(recordLength);
                for (off_t left = off_t(count) * off_t(recordLength); left > 0;) {
                    buf.resize(std::min<size_t>(kChunk, size_t(left)));
                    const size_t n = std::min(buf.size(), size_t(left));
                    const off_t from = r.at();
                    r.skip(off_t(n));
                    if (!runs.ok() || !r.ok() || !os::preadAll(jfd, buf.data(), n, from))
                        throw os::Failure(QStringLiteral("Jurnalul scrierii neterminate din %1 nu poate fi citit: %2.").arg(folder, sysError()));
                    if (!os::pwriteAll(file.fd_, buf.data(), n, to))
                        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(tableDisplayName(path), sysError()));
                    to += off_t(n);
                    left -= off_t(n);
                }
            }
        } else if (e->kind == State) {
            const qint64 size = qint64(r.u64());
            const QByteArray header = r.blob(65535);
            const QByteArray tail = r.blob(quint32(kTailKept));
            if (!r.ok() || size < header.size() || size < tail.size() || size > qint64(now.st_size))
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
    for (;;) {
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
            throw os::Failure(QStringLiteral("Datele din %1 sunt scrise de alt utilizator; incercati din nou.").arg(folder_));
        }
        if (isCurrentJournal(folder_, journalFd_))
            break;
        ::close(journalFd_);   // set aside while we waited
    }
    try {
        rollBack(folder_, journalFd_);   // a group that a dead process left
        server_ = PgBackend::forFolder(folder_);
        if (server_)
            server_->begin();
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
        if (server_)
            server_->rollback();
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
    // The server's part lands first: should it fail, the files set aside
    // are still put back with the rest of the group.
    if (server_) {
        server_->commit();
        server_ = nullptr;
    }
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
    if (fd < 0 && errno == ELOOP)
        setAsideDamaged(folder, QStringLiteral("este o legatura, nu un fisier"));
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
    [&] {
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
            if (!isCurrentJournal(dir, fd_)) {
                ::close(fd_);   // set aside while we waited: the new one is locked
                fd_ = -1;
                --attempt;
                continue;
            }
            if (!journalPending(dir) || attempt > 0)
                return;
            // A journal no group holds: a process died in the middle of one.
            ::close(fd_);
            fd_ = -1;
            WriteGroup::settle(dir, waitMs);
        }
    }();
    // Begun once the folder's groups are kept out: the snapshot then holds
    // the last group whole.
    if (PgBackend* server = PgBackend::forFolder(dir)) {
        try {
            if (server->beginSnapshot())
                server_ = server;
        } catch (...) {
            if (fd_ >= 0)
                ::close(fd_);
            throw;
        }
    }
}

GroupReadLock::~GroupReadLock()
{
    if (server_)
        server_->endSnapshot();
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace db
