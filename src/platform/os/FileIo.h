#pragma once
#include <cstddef>
#include <sys/types.h>

namespace db {

// Takes the lock of the whole file without waiting: shared to read, exclusive
// to write. Open-file-description locks where the system has them, so they
// conflict between descriptors of one process too and closing another
// descriptor of the same file does not drop them.
bool tryLock(int fd, bool exclusive);

// A positioned read or write repeated until all `n` bytes went through;
// false on an error or an end of file before that.
bool preadAll(int fd, char* buf, size_t n, off_t at);
bool pwriteAll(int fd, const char* buf, size_t n, off_t at);

} // namespace db
