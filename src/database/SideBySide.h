#pragma once
// Reads of several tables that do not wait on one another, and the decoding
// of big result sets: a big data folder is mostly waiting on memory and on
// the kernel mapping the files, which several cores do side by side better
// than one after another.
#include <algorithm>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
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
// rows of a result set, decoded), and returns the shares in order; the error
// of the earliest share is rethrown. `work` writes only what belongs to the
// rows of its share.
template <typename Share, typename Work>
std::vector<Share> inShares(size_t count, const Work& work, size_t rowsPerShare = 4096)
{
    const size_t cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const size_t n = std::clamp<size_t>(count / rowsPerShare, 1, cores);
    std::vector<Share> shares(n);
    std::vector<std::exception_ptr> failed(n);
    auto run = [&](size_t k) {
        try {
            work(count * k / n, count * (k + 1) / n, shares[k]);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (size_t k = 1; k < n; ++k)
            threads.emplace_back(run, k);
    } catch (const std::system_error&) {
        // No thread to be had: the shares left are worked here.
    }
    run(0);
    for (size_t k = threads.size() + 1; k < n; ++k)
        run(k);
    for (std::thread& t : threads)
        t.join();
    for (const auto& f : failed)
        if (f)
            std::rethrow_exception(f);
    return shares;
}
