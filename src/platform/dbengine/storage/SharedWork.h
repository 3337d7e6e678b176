#pragma once
// Work over the rows of a big table shared out to a few cores. Scanning or
// copying a table of a hundred megabytes is mostly waiting on memory and on
// the kernel mapping its pages, which several cores do side by side.
#include "platform/os/SharedWork.h"

#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace db {

// Runs `work(first, last, part)` over [0, count) in consecutive ranges, one
// `Part` each, on a few cores when the rows span at least `minBytes` (else in
// one range), and gives the parts back in order (os::inShares).
template <typename Part, typename Work>
std::vector<Part> inRanges(size_t count, size_t bytes, size_t minBytes, const Work& work)
{
    const unsigned cores = os::sharingCores();
    return os::inShares<Part>(count, bytes >= minBytes && count >= cores ? cores : 1, work);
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
