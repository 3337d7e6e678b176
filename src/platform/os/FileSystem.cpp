/*
 * Puts the system calls that write, copy, resize, sync and rename files behind an object that can
 * be swapped at run time. Callers reach it through current(), which reads one process-wide
 * pointer; it starts at systemFiles, and an Override redirects it for its own lifetime. tryLock
 * and preadAll are free functions and bypass that pointer.
 */
#include "platform/os/FileSystem.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace os {

namespace {

template <class Byte, class Op> bool transferAll(int fd, Byte* buf, size_t n, off_t at, Op op)
{
    while (n > 0) {
        const ssize_t r = op(fd, buf, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero ends the loop too: a read at end of file would keep returning it.
        if (r <= 0)
            return false;
        buf += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

template <class Call> int retried(Call call)
{
    int r;
    while ((r = call()) != 0 && errno == EINTR) {
    }
    return r;
}

FileSystem systemFiles;
std::atomic<FileSystem*> inUse{&systemFiles};

} // namespace

bool FileSystem::pwriteAll(int fd, const char* buf, size_t n, off_t at)
{
    return transferAll(fd, buf, n, at, ::pwrite);
}

ssize_t FileSystem::copyRange(int from, loff_t* fromAt, int to, loff_t* toAt, size_t n)
{
    // The kernel may copy fewer than n bytes, so the caller has to check the count and go on from
    // there.
    return ::copy_file_range(from, fromAt, to, toAt, n, 0);
}

int FileSystem::truncate(int fd, off_t length)
{
    return retried([&] { return ::ftruncate(fd, length); });
}
int FileSystem::syncData(int fd)
{
    return retried([&] { return ::fdatasync(fd); });
}
int FileSystem::sync(int fd)
{
    return retried([&] { return ::fsync(fd); });
}
int FileSystem::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::link(const char* from, const char* to) { return ::link(from, to); }
int FileSystem::unlink(const char* path) { return ::unlink(path); }

bool FileSystem::syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Syncing the directory makes its entries durable, which a rename or new link needs besides
    // the file's own sync.
    const bool synced = sync(fd) == 0;
    ::close(fd);
    return synced;
}

FileSystem& FileSystem::current() { return *inUse.load(std::memory_order_acquire); }

// Nested overrides must end in reverse order, since each puts back the pointer it found; fs must
// outlive its Override.
FileSystem::Override::Override(FileSystem& fs) : before_(inUse.exchange(&fs)) {}
FileSystem::Override::~Override() { inUse.store(before_); }

bool tryLock(int fd, bool exclusive)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    // Only EINVAL, from a system without these locks, leads on to the per-process kind; a
    // conflicting lock fails here.
    if (errno != EINVAL)
        return false;
#endif
    return fcntl(fd, F_SETLK, &fl) == 0;
}

bool preadAll(int fd, char* buf, size_t n, off_t at) { return transferAll(fd, buf, n, at, ::pread); }

} // namespace os
