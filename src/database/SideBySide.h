#pragma once
// Reads of several tables that do not wait on one another, and the decoding
// of big result sets: a big data folder is mostly waiting on memory and on
// the kernel mapping the files, which several cores do side by side better
// than one after another.
#include "platform/os/SharedWork.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace db { class Engine; }

// Runs every one of `reads` to its end, each on a thread of its own (the
// calling thread takes the first), then rethrows the error of the first one
// in the list that failed. The statements may share `engine`: its kept
// indexes are shared by the threads that run its statements. An engine on a
// server runs them one after another, its connection taking one statement
// at a time.
void readSideBySide(const db::Engine& engine, const std::vector<std::function<void()>>& reads);

// Runs `work(first, last, share)` over [0, count) in consecutive shares, on
// a few threads when there are at least `rowsPerShare` rows a share (the
// rows of a result set, decoded), and returns the shares in order
// (os::inShares).
template <typename Share, typename Work>
std::vector<Share> inShares(size_t count, const Work& work, size_t rowsPerShare = 4096)
{
    return os::inShares<Share>(count, std::clamp<size_t>(count / rowsPerShare, 1, os::sharingCores()), work);
}
