#pragma once
#include <cstddef>
#include <sys/types.h>

namespace db {

// A positioned read or write repeated until all `n` bytes went through;
// false on an error or an end of file before that.
bool preadAll(int fd, char* buf, size_t n, off_t at);
bool pwriteAll(int fd, const char* buf, size_t n, off_t at);

} // namespace db
