/*
 * Both functions share one loop that moves buffer, count and offset on by what each call
 * transferred, so a short transfer resumes where it stopped.
 */
#include "platform/dbengine/WholeIo.h"

#include <cerrno>
#include <unistd.h>

namespace db {

namespace {

template <class Byte, class Op> bool transferAll(int fd, Byte* buf, size_t n, off_t at, Op op)
{
    while (n > 0) {
        const ssize_t r = op(fd, buf, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file on a read; trying again would loop forever.
        if (r <= 0)
            return false;
        buf += r;
        n -= size_t(r);
        at += r;
    }
    return true;
}

} // namespace

bool preadAll(int fd, char* buf, size_t n, off_t at) { return transferAll(fd, buf, n, at, ::pread); }

bool pwriteAll(int fd, const char* buf, size_t n, off_t at) { return transferAll(fd, buf, n, at, ::pwrite); }

} // namespace db
