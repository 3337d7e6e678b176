/*
 * Passes file operations on to os::FileSystem while keeping an undo log of what the disk might not
 * hold yet. Each operation first asks step() for leave; writes, copies and truncations then store
 * the old bytes through remember(), and renames store their names. A sync drops the entries it
 * makes lasting. losePower() plays the remaining entries backwards and turns all later operations
 * away.
 */
#include "support/PowerLossFileSystem.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One change the disk may not have yet: the old bytes of a write or a
// truncation, or a rename.
struct PowerLossFileSystem::Change {
    enum Kind { Bytes, Rename } kind = Bytes;
    std::pair<quint64, quint64> file{}; // Bytes: the file written
    off_t at = 0;
    qint64 sizeBefore = 0;
    QByteArray before; // the bytes at `at` that were there
    QByteArray from, to, replaced; // Rename; `replaced`: where the file it replaced waits
    QString folder; // Rename: the folder whose sync makes it stay
};

namespace {

// Device and inode name the file itself, so a write through one descriptor and a sync through
// another meet, even after a rename.
std::pair<quint64, quint64> identity(const struct stat& st) { return {quint64(st.st_dev), quint64(st.st_ino)}; }

QString folderOf(const QByteArray& path) { return QFileInfo(QFile::decodeName(path)).absolutePath(); }

} // namespace

PowerLossFileSystem::PowerLossFileSystem(const QString& spare) : spare_(spare) { QDir().mkpath(spare); }

PowerLossFileSystem::~PowerLossFileSystem()
{
    for (const auto& f : files_)
        ::close(f.second);
}

bool PowerLossFileSystem::step()
{
    // With lossAt_ 3, two operations pass; the third finds steps_ + 1 equal to 3 and the power
    // goes before it is done. Refused operations are not counted.
    if (!lost_ && lossAt_ > 0 && steps_ + 1 == lossAt_)
        losePower();
    if (lost_) {
        errno = EIO;
        return false;
    }
    ++steps_;
    return true;
}

void PowerLossFileSystem::remember(int fd, off_t at, size_t n)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    const auto id = identity(st);
    // A descriptor of our own, not a duplicate: a duplicate would share the
    // open file's lock and hold it after the engine lets go.
    if (!files_.count(id)) {
        // Opening the /proc entry gives a new open file on the same inode, and works even when the
        // file has since been renamed.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        files_[id] = ::open(self, O_RDWR | O_CLOEXEC);
    }
    auto c = std::make_unique<Change>();
    c->file = id;
    c->at = at;
    c->sizeBefore = st.st_size;
    // Only bytes that exist can be saved: in a file of 100 bytes, a write of 20 at 90 keeps 10,
    // and one at 120 keeps none. sizeBefore takes care of the rest by cutting the file back to
    // 100.
    const qint64 held = std::max<qint64>(0, std::min<qint64>(st.st_size - at, qint64(n)));
    c->before.resize(held);
    if (held > 0 && !os::preadAll(fd, c->before.data(), size_t(held), at))
        c->before.clear();
    changes_.push_back(std::move(c));
}

void PowerLossFileSystem::losePower()
{
    lost_ = true;
    // Newest first: where writes overlap, the oldest bytes are put back last and win, and a chain
    // of renames unwinds name by name.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        const Change& c = **it;
        if (c.kind == Change::Rename) {
            ::rename(c.to.constData(), c.from.constData());
            if (!c.replaced.isEmpty())
                ::rename(c.replaced.constData(), c.to.constData());
            continue;
        }
        const int fd = files_[c.file];
        // The base class is called directly, since the override would refuse the write now that
        // lost_ is set.
        if (!c.before.isEmpty())
            os::FileSystem::pwriteAll(fd, c.before.constData(), size_t(c.before.size()), c.at);
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_size != c.sizeBefore)
            (void)::ftruncate(fd, c.sizeBefore);
    }
    changes_.clear();
}

bool PowerLossFileSystem::pwriteAll(int fd, const char* buf, size_t n, off_t at)
{
    if (!step())
        return false;
    // Has to come before the write, which destroys the old bytes.
    remember(fd, at, n);
    return os::FileSystem::pwriteAll(fd, buf, n, at);
}

ssize_t PowerLossFileSystem::copyRange(int from, loff_t* fromAt, int to, loff_t* toAt, size_t n)
{
    if (!step())
        return -1;
    remember(to, *toAt, n);
    return os::FileSystem::copyRange(from, fromAt, to, toAt, n);
}

int PowerLossFileSystem::truncate(int fd, off_t length)
{
    if (!step())
        return -1;
    // Cutting a file of 100 bytes to 60 saves the 40 bytes from 60 on; a file that grows needs
    // only its old size.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > length)
        remember(fd, length, size_t(st.st_size - length));
    else
        remember(fd, length, 0);
    return os::FileSystem::truncate(fd, length);
}

int PowerLossFileSystem::syncData(int fd)
{
    if (!step())
        return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        const auto id = identity(st);
        std::erase_if(changes_,
                      [&](const std::unique_ptr<Change>& c) { return c->kind == Change::Bytes && c->file == id; });
    }
    return os::FileSystem::syncData(fd);
}

int PowerLossFileSystem::sync(int fd)
{
    struct stat st;
    // For a file syncData() does the whole work and counts the step, so none is counted here.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return syncData(fd);
    if (!step())
        return -1;
    // The folder's names are on the disk: its renames stay.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const QString folder = QFileInfo(QFile::symLinkTarget(QString::fromLatin1(link))).absoluteFilePath();
    std::erase_if(changes_,
                  [&](const std::unique_ptr<Change>& c) { return c->kind == Change::Rename && c->folder == folder; });
    return os::FileSystem::sync(fd);
}

int PowerLossFileSystem::rename(const char* from, const char* to)
{
    if (!step())
        return -1;
    auto c = std::make_unique<Change>();
    c->kind = Change::Rename;
    c->from = from;
    c->to = to;
    // In canonical form, so that it equals the folder path sync() gets from /proc.
    c->folder = QFileInfo(folderOf(to)).canonicalFilePath();
    struct stat st;
    if (::lstat(to, &st) == 0) {
        // A second hard link keeps the replaced file alive after the rename takes its name. The
        // counter gives each one a name of its own, so that several replacements of the same
        // target can be undone.
        c->replaced = QFile::encodeName(spare_ + QStringLiteral("/replaced.%1").arg(++kept_));
        ::unlink(c->replaced.constData());
        if (::link(to, c->replaced.constData()) != 0)
            c->replaced.clear();
    }
    const int r = os::FileSystem::rename(from, to);
    if (r == 0)
        changes_.push_back(std::move(c));
    return r;
}

// Counted as a step, but not recorded: losePower() undoes neither a link nor an unlink.
int PowerLossFileSystem::link(const char* from, const char* to)
{
    if (!step())
        return -1;
    return os::FileSystem::link(from, to);
}

int PowerLossFileSystem::unlink(const char* path)
{
    if (!step())
        return -1;
    return os::FileSystem::unlink(path);
}
