/*
 * Locks whole files and moves exact byte counts at given offsets, leaving the descriptor's own
 * file position alone.
 */
#include "platform/os/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

template <class Byte, class Op> bool transferAll(int fd, Byte* buf, size_t n, off_t at, Op op)
{
    while (n > 0) {
        const ssize_t r = op(fd, buf, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        // A short transfer resumes where it stopped: 60 of 100 bytes done at offset 512 leaves 40
        // to go at 572.
        buf += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

} // namespace

bool tryLock(int fd, bool exclusive)
{
    struct flock fl;
    // Zero l_start and l_len cover the file to its end, however it grows; open-file-description
    // locks also need l_pid zero.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    return fcntl(fd, F_SETLK, &fl) == 0;
}

bool preadAll(int fd, char* buf, size_t n, off_t at) { return transferAll(fd, buf, n, at, ::pread); }

bool pwriteAll(int fd, const char* buf, size_t n, off_t at) { return transferAll(fd, buf, n, at, ::pwrite); }

} // namespace db
