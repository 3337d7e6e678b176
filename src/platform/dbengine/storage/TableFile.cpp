#include "storage/TableFile.h"
#include "platform/dbengine/Table.h"
#include "platform/os/Failure.h"
#include "platform/dbengine/TablePath.h"
#include "platform/dbengine/ReadOnly.h"
#include "storage/TextCodec.h"
#include "platform/os/FileSystem.h"
#include "platform/dbengine/WriteGroup.h"
#include "platform/os/UniqueFile.h"
#include "platform/os/RomanianTexts.h"
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace db {

namespace {

QString sysError() { return os::errorText(errno); }

// How much of a new file is copied before it is sent to the disk.
constexpr size_t kWriteSlice = size_t(16) << 20;

// Sends the written part of a new file to the disk from a second thread
// while the rest is still being copied, so the flush before the rename has
// little left to wait for and the copying does not stop for the disk.
class WritebackFeeder {
public:
    explicit WritebackFeeder(int fd) : fd_(fd)
    {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the flush before the rename does it all.
        }
    }
    ~WritebackFeeder()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> g(m_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    WritebackFeeder(const WritebackFeeder&) = delete;
    WritebackFeeder& operator=(const WritebackFeeder&) = delete;
    void writtenUpTo(off_t end)
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> g(m_);
            written_ = std::max(written_, end);
        }
        cv_.notify_one();
    }

private:
    void run()
    {
        off_t sent = 0;
        std::unique_lock<std::mutex> g(m_);
        for (;;) {
            cv_.wait(g, [&] { return done_ || written_ > sent; });
            if (written_ <= sent)
                return;
            const off_t upTo = written_;
            g.unlock();
            ::sync_file_range(fd_, sent, upTo - sent, SYNC_FILE_RANGE_WRITE);
            sent = upTo;
            g.lock();
        }
    }
    int fd_;
    std::mutex m_;
    std::condition_variable cv_;
    off_t written_ = 0;
    bool done_ = false;
    std::thread thread_;
};

// The redo file of an in-place write: a header, the runs, their bytes, and
// a checksum of all that, so a redo file its writer did not finish is
// recognised and dropped (the table itself was not touched yet then).
constexpr char kRedoMagic[8] = {'P', 'R', 'M', 'R', 'E', 'D', 'O', '1'};
struct RedoHead {
    char magic[8];
    quint64 device, inode;
    quint32 headerLength, recordLength, runCount, recordCount;
};

quint64 fnv1a(const char* p, size_t n, quint64 h = 14695981039346656037ull)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

// The redo file of `fd` read from `path` when it is complete and belongs to
// that very file; empty for none, one that its writer did not finish, one
// left from a file that has since been replaced, or a link planted in its
// place (never followed). Its length is checked before it is read, so a
// planted giant costs nothing.
QByteArray validRedo(const QByteArray& path, int fd)
{
    struct stat st, self;
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || fstat(fd, &self) != 0)
        return {};
    const int rfd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (rfd < 0)
        return {};
    RedoHead head;
    QByteArray bytes;
    bool whole = size_t(st.st_size) >= sizeof head + 8 && os::preadAll(rfd, reinterpret_cast<char*>(&head), sizeof head, 0)
        && std::memcmp(head.magic, kRedoMagic, 8) == 0 && head.device == quint64(self.st_dev) && head.inode == quint64(self.st_ino)
        && head.recordLength > 0
        && quint64(st.st_size) == sizeof head + quint64(head.runCount) * 8 + quint64(head.recordCount) * head.recordLength + 8;
    if (whole) {
        bytes.resize(qsizetype(st.st_size));
        quint64 sum;
        whole = os::preadAll(rfd, bytes.data(), size_t(bytes.size()), 0);
        std::memcpy(&sum, bytes.constData() + bytes.size() - 8, 8);
        whole = whole && sum == fnv1a(bytes.constData(), size_t(bytes.size()) - 8);
    }
    ::close(rfd);
    return whole ? bytes : QByteArray();
}

// Calls `apply(offset in the table file, bytes, length)` for each run of a valid redo.
template <class Apply> bool forEachRedoRun(const QByteArray& redo, Apply apply)
{
    RedoHead head;
    std::memcpy(&head, redo.constData(), sizeof head);
    const char* runs = redo.constData() + sizeof head;
    const char* data = runs + size_t(head.runCount) * 8;
    for (quint32 r = 0; r < head.runCount; ++r) {
        quint32 first, count;
        std::memcpy(&first, runs + r * 8, 4);
        std::memcpy(&count, runs + r * 8 + 4, 4);
        const size_t n = size_t(count) * head.recordLength;
        if (!apply(off_t(head.headerLength) + off_t(first) * off_t(head.recordLength), data, n))
            return false;
        data += n;
    }
    return true;
}

// Whether `path` still names the file open as `fd`, and not a link put in
// its place.
bool namesHeldFile(const QByteArray& path, int fd)
{
    struct stat byPath, byFd;
    return ::lstat(path.constData(), &byPath) == 0 && !S_ISLNK(byPath.st_mode) && fstat(fd, &byFd) == 0
        && byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino;
}

// A reader that cannot write the table, nor so complete what a dead writer began.
bool cannotWrite(const QByteArray& path)
{
    if (writesForbidden())
        return true;
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EROFS || errno == EACCES || errno == EPERM;
}

} // namespace

TableFile::TableFile(const QString& path, Mode mode, int waitMs) : path_(resolveTablePath(path)), mode_(mode)
{
    open(waitMs);
}

TableFile::~TableFile()
{
    if (replaced_) {
        // The last reference to a replaced file frees its blocks, which for a
        // big table takes the file system tens of milliseconds; nobody waits
        // for that. The path already names the new file, so the lock still
        // held on the old one keeps no one out.
        auto release = [map = map_, len = mapLength_, fd = fd_] {
            if (map)
                ::munmap(map, len);
            ::close(fd);
        };
        try {
            std::thread(release).detach();
        } catch (const std::system_error&) {
            release();
        }
        return;
    }
    if (map_)
        ::munmap(map_, mapLength_);
    if (fd_ >= 0)
        ::close(fd_);   // the lock goes with the descriptor
}

void TableFile::open(int waitMs)
{
    const QByteArray native = QFile::encodeName(path_);
    const QString name = tableDisplayName(path_);
    if (mode_ == Mode::Write && writesForbidden())
        throw os::Failure(QStringLiteral("Tabela \"%1\" este deschisa numai pentru citire.").arg(name));
    int waited = 0;
    for (;;) {
        fd_ = ::open(native.constData(), (mode_ == Mode::Write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT)
                throw os::Failure(QStringLiteral("Tabela \"%1\" nu exista (%2).").arg(name, path_));
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi deschisa: %2.").arg(name, sysError()));
        }
        while (!os::tryLock(fd_, mode_ == Mode::Write)) {
            if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
                const QString why = sysError();
                ::close(fd_);
                fd_ = -1;
                throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi blocata: %2.").arg(name, why));
            }
            if (waited >= waitMs) {
                ::close(fd_);
                fd_ = -1;
                throw os::Failure(QStringLiteral("Tabela \"%1\" este folosita de alt utilizator.").arg(name));
            }
            QThread::msleep(10);
            waited += 10;
        }
        // A pack or restructure elsewhere may have renamed a new file over
        // the one we opened while we waited; then that new file is the table.
        struct stat byFd, byPath;
        if (fstat(fd_, &byFd) != 0) {
            const QString why = sysError();
            ::close(fd_);
            fd_ = -1;
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(name, why));
        }
        if (::stat(native.constData(), &byPath) == 0 && byPath.st_dev == byFd.st_dev && byPath.st_ino == byFd.st_ino) {
            if (WriteGroup::mustSettle(path_)) {
                // A group of several tables is open elsewhere or was left by
                // a process that died: its end (or its undoing) comes first.
                ::close(fd_);
                fd_ = -1;
                WriteGroup::settle(QFileInfo(path_).absolutePath(), waitMs);
                continue;
            }
            size_ = byFd.st_size;
            removeDeadPassingFiles();
            bool finished = true;
            try {
                finished = finishInterruptedWrite();
            } catch (...) {
                ::close(fd_);
                fd_ = -1;
                throw;
            }
            if (finished)
                break;
            if (cannotWrite(native)) {
                // A read-only mount or a reader without the right to write:
                // it sees the table as the completed write leaves it.
                pendingRedo_ = validRedo(QFile::encodeName(redoPath()), fd_);
                break;
            }
            // Only a writer may complete it: one is opened for that, then
            // the table is opened again as asked.
            ::close(fd_);
            fd_ = -1;
            TableFile repair(path_, Mode::Write, waitMs);
            continue;
        }
        ::close(fd_);
        fd_ = -1;
    }
    try {
        readHeader();
    } catch (...) {
        // The constructor fails, so the destructor will not give the lock up.
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

void TableFile::readHeader()
{
    char first[32];
    const qint64 avail = std::min<qint64>(size_, 32);
    if (avail > 0 && !os::preadAll(fd_, first, size_t(avail), 0))
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(tableDisplayName(path_), sysError()));
    if (avail < 32)
        header_ = parseHeader(first, avail, size_, path_);   // throws: too short
    const int hl = std::max(32, std::min<int>(headerLengthOf(first), int(std::min<qint64>(size_, 65535))));
    QByteArray buf(hl, '\0');
    if (!os::preadAll(fd_, buf.data(), size_t(hl), 0))
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(tableDisplayName(path_), sysError()));
    header_ = parseHeader(buf.constData(), hl, size_, path_);
}

std::shared_ptr<char> allocateRecords(size_t bytes)
{
    constexpr size_t kHuge = size_t(2) << 20;
    if (bytes >= 4 * kHuge) {
        const size_t len = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            ::madvise(p, len, MADV_HUGEPAGE);
#endif
            return std::shared_ptr<char>(static_cast<char*>(p), [len](char* q) { ::munmap(q, len); });
        }
    }
    return std::shared_ptr<char>(new char[bytes ? bytes : 1], std::default_delete<char[]>());
}

FileStamp TableFile::stamp() const { return stampOfOpenFile(fd_); }

FileStamp stampOfOpenFile(int fd)
{
    FileStamp s;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.valid = true;
    return s;
}

std::shared_ptr<TableData> TableFile::readAll() const
{
    auto t = std::make_shared<TableData>();
    t->path = path_;
    t->header = header_;
    t->codec = &TextCodec::forLanguage(header_.language);
    const size_t n = size_t(header_.recordCount) * size_t(header_.recordLength);
    auto buf = allocateRecords(n);
    if (n && !os::preadAll(fd_, buf.get(), n, header_.headerLength))
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(tableDisplayName(path_), sysError()));
    if (!pendingRedo_.isEmpty()) {
        char* records = buf.get();
        forEachRedoRun(pendingRedo_, [&](off_t at, const char* bytes, size_t len) {
            const off_t from = at - off_t(header_.headerLength);
            if (from >= 0 && size_t(from) + len <= n)
                std::memcpy(records + from, bytes, len);
            return true;
        });
    }
    t->base = buf.get();
    t->owner = buf;
    t->memo = MemoFile::forTable(path_, header_);
    return t;
}

// A file no longer in the page cache (a folder an hour old) is asked for
// whole, ahead: the cores that scan its parts fault pages far apart, and
// the kernel's readahead, which follows one reader going forward, then
// reads it in small pieces at a fraction of the disk's speed. A few pages
// far apart tell whether it is cold; a warm file is left alone.
void TableFile::readAheadWhenCold(const void* map, size_t length) const
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    if (length < 64 * page)
        return;
    const size_t pages = length / page;
    for (const size_t at : {size_t(0), pages / 4, pages / 2, pages * 3 / 4, pages - 1}) {
        unsigned char resident = 0;
        if (::mincore(const_cast<char*>(static_cast<const char*>(map)) + at * page, page, &resident) == 0 && !(resident & 1)) {
            ::posix_fadvise(fd_, 0, off_t(length), POSIX_FADV_WILLNEED);
            return;
        }
    }
}

const char* TableFile::mappedRecords()
{
    const size_t n = size_t(header_.recordCount) * size_t(header_.recordLength);
    if (n == 0 || !pendingRedo_.isEmpty())
        return nullptr;   // the file alone is not the table (see readAll)
    if (!map_) {
        mapLength_ = size_t(header_.headerLength) + n;
        void* p = ::mmap(nullptr, mapLength_, PROT_READ, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED)
            return nullptr;
        map_ = p;
        readAheadWhenCold(p, mapLength_);
    }
    return static_cast<const char*>(map_) + header_.headerLength;
}

void TableFile::copyTo(int out) const
{
    const QString name = tableDisplayName(path_);
    std::vector<char> buf(size_t(std::min<qint64>(size_, qint64(8) << 20)));
    for (off_t at = 0; at < size_;) {
        const size_t chunk = size_t(std::min<qint64>(size_ - at, qint64(buf.size())));
        if (!os::preadAll(fd_, buf.data(), chunk, at))
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(name, sysError()));
        if (!os::pwriteAll(out, buf.data(), chunk, at))
            throw os::Failure(QStringLiteral("Copia tabelei \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
        at += off_t(chunk);
    }
    if (!pendingRedo_.isEmpty()) {
        const bool done = forEachRedoRun(pendingRedo_, [&](off_t at, const char* data, size_t n) {
            return at + off_t(n) > size_ || os::pwriteAll(out, data, n, at);
        });
        if (!done)
            throw os::Failure(QStringLiteral("Copia tabelei \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    }
}

void TableFile::prepareWrite()
{
    if (mode_ != Mode::Write)
        throw os::Failure(
            QStringLiteral("Tabela \"%1\" este deschisa doar pentru citire.").arg(tableDisplayName(path_)));
    if (WriteGroup* group = WriteGroup::activeFor(path_))
        group->beforeWrite(path_, fd_, size_, header_);
    if (header_.productionIndex && !indexDetached_) {
        // Only the index bit goes: FoxPro's other flags (a memo file, a
        // database) still hold.
        const char flags = char(header_.otherFlags);
        if (!os::pwriteAll(fd_, &flags, 1, 28))
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(tableDisplayName(path_), sysError()));
        const QString mdx = companionFile(path_, QStringLiteral(".mdx"));
        if (!mdx.isEmpty())
            QFile::remove(mdx);
        header_.productionIndex = false;
        indexDetached_ = true;
    }
}

void TableFile::appendRecords(const char* records, quint32 count)
{
    appendWith(count, [&](off_t at, size_t bytes) { return os::pwriteAll(fd_, records, bytes, at); });
}

void TableFile::appendRecordsFrom(int from, quint32 count)
{
    appendWith(count, [&](off_t at, size_t bytes) {
        std::vector<char> block(std::min<size_t>(bytes, size_t(8) << 20));
        for (size_t done = 0; done < bytes;) {
            const size_t n = std::min(block.size(), bytes - done);
            if (!os::preadAll(from, block.data(), n, off_t(done)) || !os::pwriteAll(fd_, block.data(), n, at + off_t(done)))
                return false;
            done += n;
        }
        return true;
    });
}

void TableFile::appendWith(quint32 count, const std::function<bool(off_t at, size_t bytes)>& write)
{
    prepareWrite();
    if (count == 0)
        return;
    const size_t bytes = size_t(count) * size_t(header_.recordLength);
    const off_t at = off_t(header_.headerLength) + off_t(header_.recordCount) * header_.recordLength;
    // Record first, count afterwards: a crash between the two leaves the row
    // out of the table rather than a count pointing at garbage.
    // The records and the end marker go in two writes, so a big append
    // (a report's rows) is not copied once more on its way to the file.
    static const char kEnd = 0x1A;
    const qint64 tailSize = qint64(bytes) + 1;
    // What the append overwrites (the end marker, usually), so a failure
    // can put the file back as it was: no partial rows after the counted
    // ones for another program to read, and the end marker in its place.
    QByteArray overwritten(qsizetype(std::clamp<qint64>(size_ - at, 0, tailSize)), '\0');
    if (!overwritten.isEmpty() && !os::preadAll(fd_, overwritten.data(), size_t(overwritten.size()), at))
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi citita: %2.").arg(tableDisplayName(path_), sysError()));
    const auto undo = [&] {
        const QString why = sysError();
        while (os::FileSystem::current().truncate(fd_, off_t(size_)) != 0 && errno == EINTR) {
        }
        os::pwriteAll(fd_, overwritten.constData(), size_t(overwritten.size()), at);
        return os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(tableDisplayName(path_), why));
    };
    if (!write(at, bytes) || !os::pwriteAll(fd_, &kEnd, 1, at + off_t(bytes)))
        throw undo();
    char stamp[7];
    stampCountAndDate(stamp, header_.recordCount + count);
    if (!os::pwriteAll(fd_, stamp, 7, 1))
        throw undo();
    header_.recordCount += count;
    size_ = std::max<qint64>(size_, qint64(at) + tailSize);
}

QString TableFile::redoPath() const
{
    const QFileInfo fi(path_);
    return fi.path() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".redo");
}

void TableFile::removeDeadPassingFiles() const
{
    // Passing files are made only under the exclusive lock, which is ours or
    // (to read) shared with readers only: whichever is still there belongs
    // to a process that died before renaming it into place.
    if (writesForbidden())
        return;
    const QFileInfo fi(path_);
    const QByteArray prefix = QFile::encodeName(QStringLiteral(".") + fi.fileName() + QStringLiteral("."));
    DIR* dir = ::opendir(QFile::encodeName(fi.path()).constData());
    if (!dir)
        return;
    std::vector<QByteArray> dead;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray n(e->d_name);
        if (n.startsWith(prefix) && (n.endsWith(".tmp") || n.mid(prefix.size()).startsWith("redo.")))
            dead.push_back(n);
    }
    ::closedir(dir);
    for (const QByteArray& n : dead)
        os::FileSystem::current().unlink(QFile::encodeName(fi.path() + QLatin1Char('/')).append(n).constData());   // a reader without rights leaves them
}

bool TableFile::finishInterruptedWrite()
{
    const QByteArray redo = QFile::encodeName(redoPath());
    struct stat st;
    if (::lstat(redo.constData(), &st) != 0)
        return true;   // the usual case: nothing was interrupted
    if (mode_ != Mode::Write)
        return false;
    // We hold the exclusive lock, so the process that wrote this is gone.
    const QString name = tableDisplayName(path_);
    const QByteArray bytes = validRedo(redo, fd_);
    if (!bytes.isEmpty()) {
        const bool done = forEachRedoRun(bytes, [&](off_t at, const char* data, size_t n) { return os::pwriteAll(fd_, data, n, at); });
        if (!done)
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    }
    if (os::FileSystem::current().unlink(redo.constData()) != 0 && errno != ENOENT)
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    return true;
}

void TableFile::writeRecords(const char* records, const std::vector<std::pair<quint32, quint32>>& runs)
{
    prepareWrite();
    if (runs.empty())
        return;
    const QString name = tableDisplayName(path_);
    const size_t width = size_t(header_.recordLength);
    quint32 total = 0;
    for (const auto& r : runs)
        total += r.second;
    struct stat self;
    if (fstat(fd_, &self) != 0)
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    if (WriteGroup* group = WriteGroup::activeFor(path_))
        group->beforeInPlace(path_, fd_, header_, runs);
    // A write in place stops at a page of the file when the process is
    // killed, and a row may span two pages: the new bytes are kept aside
    // first, so the next opener can complete what was begun.
    RedoHead head;
    std::memcpy(head.magic, kRedoMagic, 8);
    head.device = quint64(self.st_dev);
    head.inode = quint64(self.st_ino);
    head.headerLength = quint32(header_.headerLength);
    head.recordLength = quint32(width);
    head.runCount = quint32(runs.size());
    head.recordCount = total;
    QByteArray prefix(reinterpret_cast<const char*>(&head), sizeof head);
    for (const auto& r : runs) {
        prefix.append(reinterpret_cast<const char*>(&r.first), 4);
        prefix.append(reinterpret_cast<const char*>(&r.second), 4);
    }
    const size_t bytes = size_t(total) * width;
    const quint64 sum = fnv1a(records, bytes, fnv1a(prefix.constData(), size_t(prefix.size())));
    const QByteArray redoName = QFile::encodeName(redoPath());
    // Written whole under a name of its own, then renamed into place: the
    // fixed name may be a link or file someone planted, which the rename
    // replaces instead of writing through it.
    const QFileInfo fi(path_);
    os::UniqueFile redo(fi.path(), QStringLiteral(".") + fi.fileName() + QStringLiteral(".redo."));
    if (!redo.isOpen()) {
        errno = redo.error();
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    }
    // Whoever may write the table may have to complete this.
    const mode_t mode = self.st_mode & 0666;
    const int rfd = redo.fd();
    const off_t tail = off_t(prefix.size()) + off_t(bytes);
    bool kept = ::fchmod(rfd, mode) == 0 && os::pwriteAll(rfd, prefix.constData(), size_t(prefix.size()), 0)
        && os::pwriteAll(rfd, records, bytes, prefix.size()) && os::pwriteAll(rfd, reinterpret_cast<const char*>(&sum), 8, tail);
    kept = redo.close() && kept && os::FileSystem::current().rename(redo.nativePath().constData(), redoName.constData()) == 0;
    if (!kept)
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    redo.keep();
    // Adjacent records go out in one write each.
    const char* p = records;
    for (const auto& [first, count] : runs) {
        const size_t n = size_t(count) * width;
        if (!os::pwriteAll(fd_, p, n, off_t(header_.headerLength) + off_t(first) * off_t(width)))
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));   // the redo file stays for the next opener
        p += n;
    }
    os::FileSystem::current().unlink(redoName.constData());
    char stamp[7];
    stampCountAndDate(stamp, header_.recordCount);
    os::pwriteAll(fd_, stamp, 3, 1);
}

bool TableFile::restampIfRewriteWouldMatch()
{
    if (mode_ != Mode::Write)
        throw os::Failure(
            QStringLiteral("Tabela \"%1\" este deschisa doar pentru citire.").arg(tableDisplayName(path_)));
    if (const WriteGroup* group = WriteGroup::activeFor(path_))
        group->refuseReplace(path_);
    DbfHeader h = header_;
    h.productionIndex = false;
    const QByteArray wanted = buildHeader(h);
    const qint64 end = qint64(h.headerLength) + qint64(h.recordCount) * h.recordLength;
    if (size_ != end + 1 || wanted.size() != h.headerLength)
        return false;
    QByteArray now(wanted.size(), '\0');
    char last = 0;
    if (!os::preadAll(fd_, now.data(), size_t(now.size()), 0) || !os::preadAll(fd_, &last, 1, end) || last != 0x1A)
        return false;
    // Bytes 1..3 hold the date, the only thing a rewrite changes here.
    if (now.left(1) != wanted.left(1) || now.mid(4) != wanted.mid(4))
        return false;
    if (now.mid(1, 3) != wanted.mid(1, 3) && !os::pwriteAll(fd_, wanted.constData() + 1, 3, 1))
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(tableDisplayName(path_), sysError()));
    return true;
}

// Writes the records after the header; returns the offset after them, or -1.
using BodyWriter = std::function<off_t(int fd, off_t at)>;

// Builds `target` anew beside it and puts it in place. `held` is the
// descriptor of the table being replaced (-1 when creating one): the new file
// goes in only while the path still names that file, so a table whose path
// has been made a link to another file is refused instead of the link being
// replaced or followed.
static void writeWholeFile(const QString& target, const DbfHeader& h, const BodyWriter& body, mode_t mode, int held)
{
    const QFileInfo fi(target);
    const QByteArray ntarget = QFile::encodeName(target);
    const QString name = tableDisplayName(target);
    const bool creating = held < 0;
    os::UniqueFile tmp(fi.path(), QStringLiteral(".") + fi.fileName() + QStringLiteral("."), QStringLiteral(".tmp"),
                       creating ? mode : 0600);
    if (!tmp.isOpen()) {
        errno = tmp.error();
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    }
    const int fd = tmp.fd();
    const QByteArray head = buildHeader(h);
    const char eof = 0x1A;
    bool ok = os::pwriteAll(fd, head.constData(), size_t(head.size()), 0);
    off_t at = head.size();
    if (ok && body)
        at = body(fd, at);
    ok = ok && at >= 0 && os::pwriteAll(fd, &eof, 1, at);
    // The temporary file is this process's own, just made: its mode may be set.
    ok = ok && (creating || ::fchmod(fd, mode) == 0);
    ok = ok && os::FileSystem::current().sync(fd) == 0;
    ok = tmp.close() && ok;
    if (!ok)
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    if (creating) {
        // link() refuses an existing name, so two creators cannot both win.
        if (os::FileSystem::current().link(tmp.nativePath().constData(), ntarget.constData()) == 0)
            return;   // the temporary name goes with `tmp`
        if (errno == EEXIST)
            throw os::Failure(QStringLiteral("Tabela \"%1\" exista deja.").arg(name));
    } else if (!namesHeldFile(ntarget, held)) {
        throw os::Failure(
            QStringLiteral("Tabela \"%1\" nu poate fi inlocuita: %2 nu mai este fisierul tabelei.").arg(name, target));
    }
    if (os::FileSystem::current().rename(tmp.nativePath().constData(), ntarget.constData()) != 0)
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(name, sysError()));
    tmp.keep();
}

void TableFile::replaceWith(DbfHeader h, const char* records, quint32 count)
{
    const size_t bytes = size_t(count) * size_t(h.recordLength);
    replaceUsing(std::move(h), count, [records, bytes](int fd, off_t at) -> off_t {
        if (bytes && !os::pwriteAll(fd, records, bytes, at))
            return -1;
        return at + off_t(bytes);
    });
}

void TableFile::replaceWithRuns(DbfHeader h, const std::vector<std::pair<quint32, quint32>>& runs, quint32 count)
{
    // The kept rows are copied from file to file inside the kernel.
    const int src = fd_;
    const size_t width = size_t(header_.recordLength);
    const off_t base = header_.headerLength;
    replaceUsing(std::move(h), count, [&](int fd, off_t at) -> off_t {
        WritebackFeeder feeder(fd);
        for (const auto& [first, n] : runs) {
            loff_t in = base + off_t(first) * off_t(width);
            loff_t out = at;
            size_t left = size_t(n) * width;
            while (left > 0) {
                const ssize_t r = os::FileSystem::current().copyRange(src, &in, fd, &out, std::min(left, kWriteSlice));
                if (r > 0) {
                    left -= size_t(r);
                    feeder.writtenUpTo(out);
                    continue;
                }
                if (r < 0 && errno == EINTR)
                    continue;
                // No in-kernel copy here (another file system): copy by hand.
                std::vector<char> buf(std::min<size_t>(left, size_t(8) << 20));
                while (left > 0) {
                    const size_t chunk = std::min(left, buf.size());
                    if (!os::preadAll(src, buf.data(), chunk, in) || !os::pwriteAll(fd, buf.data(), chunk, out))
                        return -1;
                    in += off_t(chunk);
                    out += off_t(chunk);
                    left -= chunk;
                }
            }
            at += off_t(size_t(n) * width);
        }
        return at;
    });
}

void TableFile::replaceUsing(DbfHeader h, quint32 count, const std::function<off_t(int, off_t)>& body)
{
    if (mode_ != Mode::Write)
        throw os::Failure(
            QStringLiteral("Tabela \"%1\" este deschisa doar pentru citire.").arg(tableDisplayName(path_)));
    if (const WriteGroup* group = WriteGroup::activeFor(path_))
        group->refuseReplace(path_);
    h.recordCount = count;
    h.productionIndex = false;
    struct stat st;
    const mode_t mode = fstat(fd_, &st) == 0 ? (st.st_mode & 07777) : 0644;
    writeWholeFile(path_, h, body, mode, fd_);
    replaced_ = true;
    if (header_.productionIndex) {
        const QString mdx = companionFile(path_, QStringLiteral(".mdx"));
        if (!mdx.isEmpty())
            QFile::remove(mdx);
    }
    header_ = h;
}

void checkStatementTable(const DbfHeader& h, const QString& path, quint32 limit)
{
    if (h.recordCount > limit)
        throw os::Failure(QStringLiteral("Tabela \"%1\" are %2 de inregistrari: prea multe randuri pentru aceasta operatie (cel mult %3).")
                        .arg(tableDisplayName(path))
                        .arg(h.recordCount)
                        .arg(limit));
    if (!h.codec().known())
        throw os::Failure(QStringLiteral("Tabela \"%1\" are textele intr-o pagina de cod necunoscuta (octetul de limba 0x%2).")
                        .arg(tableDisplayName(path))
                        .arg(h.language, 2, 16, QLatin1Char('0')));
    const QString field = fieldNotRead(h);
    if (!field.isEmpty())
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi folosita: %2.").arg(tableDisplayName(path), field));
}

std::shared_ptr<const TableData> viewTable(const QString& path, quint32 limit)
{
    auto file = std::make_shared<TableFile>(path, TableFile::Mode::Read);
    checkStatementTable(file->header(), file->path(), limit);
    const char* base = file->mappedRecords();
    if (!base && file->header().recordCount > 0)
        return file->readAll();   // a file system without mapping
    auto t = std::make_shared<TableData>();
    t->path = file->path();
    t->header = file->header();
    t->codec = &TextCodec::forLanguage(t->header.language);
    static const char none = 0;
    t->base = base ? base : &none;
    t->stamp = file->stamp();
    t->memo = MemoFile::forTable(t->path, t->header);
    t->owner = file;
    return t;
}

void createTableFile(const QString& path, DbfHeader h)
{
    const QString target = resolveTablePath(path);
    if (QFileInfo::exists(target))
        throw os::Failure(QStringLiteral("Tabela \"%1\" exista deja.").arg(tableDisplayName(target)));
    if (!QFileInfo(QFileInfo(target).path()).isDir())
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi creata: dosarul %2 nu exista.")
                              .arg(tableDisplayName(target), QFileInfo(target).path()));
    h.recordCount = 0;
    h.layout();
    writeWholeFile(target, h, nullptr, 0666, -1);
    if (WriteGroup* group = WriteGroup::activeFor(target))
        group->created(target);
}

void copyTableAsRead(const QString& path, const QString& target)
{
    const TableFile file(path, TableFile::Mode::Read);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw os::Failure(QStringLiteral("Copia tabelei \"%1\" nu poate fi creata: %2.")
                              .arg(tableDisplayName(file.path()), out.errorString()));
    file.copyTo(out.handle());
    if (!out.flush())
        throw os::Failure(QStringLiteral("Copia tabelei \"%1\" nu poate fi scrisa: %2.")
                              .arg(tableDisplayName(file.path()), out.errorString()));
}

bool isEngineWorkFile(const QString& fileName)
{
    if (!fileName.startsWith(QLatin1Char('.')))
        return false;
    // ".T.dbf.redo" and its passing name ".T.dbf.redo.RANDOM", a new file
    // ".T.dbf.RANDOM.tmp", and a write group's journal, files set aside and
    // a damaged journal set aside.
    for (const char* end : {".redo", ".tmp", ".undo", ".removed", ".damaged"})
        if (fileName.endsWith(QLatin1String(end), Qt::CaseInsensitive))
            return true;
    return fileName.contains(QLatin1String(".redo."), Qt::CaseInsensitive);
}

} // namespace db
