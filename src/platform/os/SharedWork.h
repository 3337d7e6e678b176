#pragma once
// Work over a range of rows shared out to a few cores. Scanning, copying or
// decoding a big table is mostly waiting on memory and on the kernel mapping
// its pages, which several cores do side by side.
#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace os {

// The cores a share-out uses at most.
inline unsigned sharingCores()
{
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

// Runs `work(first, last, share)` over [0, count) in `shares` consecutive
// ranges, each on a thread of its own (the calling thread takes the first),
// and gives the shares back in order. `work` writes only what belongs to the
// rows of its range. An error is rethrown, the one of the earliest range
// first, as a single pass would have met it.
template <typename Share, typename Work>
std::vector<Share> inShares(size_t count, size_t shares, const Work& work)
{
    const size_t n = std::max<size_t>(1, shares);
    std::vector<Share> parts(n);
    std::vector<std::exception_ptr> failures(n);
    auto run = [&](size_t k) {
        try {
            work(count * k / n, count * (k + 1) / n, parts[k]);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    try {
        for (size_t k = 1; k < n; ++k)
            workers.emplace_back(run, k);
    } catch (const std::system_error&) {
        // No thread to be had: the ranges left are worked here.
    }
    run(0);
    for (size_t k = workers.size() + 1; k < n; ++k)
        run(k);
    for (auto& w : workers)
        w.join();
    for (const auto& f : failures)
        if (f)
            std::rethrow_exception(f);
    return parts;
}

} // namespace os
