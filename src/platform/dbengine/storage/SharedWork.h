#pragma once
// Work over the rows of a big table shared out to a few cores. Scanning or
// copying a table of a hundred megabytes is mostly waiting on memory and on
// the kernel mapping its pages, which several cores do side by side.
#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace db {

// Runs `work(first, last, part)` over [0, count) in consecutive ranges, one
// `Part` each, on up to four cores when the rows span at least `minBytes`
// (else in one range), and gives the parts back in order. `work` must only
// read what the ranges share. An error is rethrown, the one of the earliest
// range first, as a single pass would have met it.
template <typename Part, typename Work>
std::vector<Part> inRanges(size_t count, size_t bytes, size_t minBytes, const Work& work)
{
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const unsigned n = bytes >= minBytes && count >= cores ? cores : 1;
    std::vector<Part> parts(n);
    std::vector<std::exception_ptr> failures(n);
    const size_t step = (count + n - 1) / n;
    auto run = [&](unsigned c) {
        try {
            work(std::min(count, c * step), std::min(count, (c + 1) * step), parts[c]);
        } catch (...) {
            failures[c] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    try {
        for (unsigned c = 1; c < n; ++c)
            workers.emplace_back(run, c);
    } catch (const std::system_error&) {
        // No thread to be had: the ranges left are worked here.
    }
    run(0);
    for (unsigned c = unsigned(workers.size()) + 1; c < n; ++c)
        run(c);
    for (auto& w : workers)
        w.join();
    for (const auto& f : failures)
        if (f)
            std::rethrow_exception(f);
    return parts;
}

// Tables from this size on are scanned by several cores.
constexpr size_t kSharedScanBytes = size_t(16) << 20;

// Sorts from this many items on are shared out to several cores.
constexpr size_t kSharedSortItems = 16384;

// std::stable_sort of `items` by `less`, a big one in ranges sorted by a few
// cores and then merged in their order, so equal items keep their order as
// one sort keeps it. `less` must only read what the items refer to.
template <typename T, typename Less>
void stableSortInRanges(std::vector<T>& items, const Less& less)
{
    using Range = std::pair<size_t, size_t>;
    std::vector<Range> runs = inRanges<Range>(items.size(), items.size(), kSharedSortItems, [&](size_t from, size_t to, Range& run) {
        std::stable_sort(items.begin() + qsizetype(from), items.begin() + qsizetype(to), less);
        run = {from, to};
    });
    while (runs.size() > 1) {
        std::vector<Range> merged;
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            std::inplace_merge(items.begin() + qsizetype(runs[i].first), items.begin() + qsizetype(runs[i].second),
                               items.begin() + qsizetype(runs[i + 1].second), less);
            merged.emplace_back(runs[i].first, runs[i + 1].second);
        }
        if (runs.size() % 2)
            merged.push_back(runs.back());
        runs = std::move(merged);
    }
}

} // namespace db
