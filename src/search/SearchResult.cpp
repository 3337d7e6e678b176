#include "search/SearchResult.h"

#include "search/SearchFields.h"

#include <algorithm>

namespace search {

namespace {

// Four bits of count for each of the three ranks that count.
constexpr int kCountBits = 4;
constexpr quint32 kCountMax = (1u << kCountBits) - 1;

// The fields of each rank as one set, so a rank costs three tests.
struct RankSets {
    quint64 of[4] = {};
};
const RankSets& rankSets()
{
    static const RankSets sets = [] {
        RankSets s;
        const auto all = searchFields();
        for (size_t i = 0; i < all.size(); ++i)
            s.of[int(all[i].rank)] |= quint64(1) << i;
        return s;
    }();
    return sets;
}

int bestRank(quint64 fields)
{
    const RankSets& s = rankSets();
    for (int r = int(Rank::Number); r > int(Rank::Other); --r)
        if (fields & s.of[r])
            return r;
    return int(Rank::Other);
}

} // namespace

void MatchRank::addWord(quint64 fieldsOfWord)
{
    const int r = bestRank(fieldsOfWord);
    if (r <= int(Rank::Other))
        return;
    const int shift = (r - 1) * kCountBits;
    if (((key_ >> shift) & kCountMax) < kCountMax)
        key_ += 1u << shift;
}

quint64 orderKey(const MatchRank& rank, qint64 day, quint32 ordinal)
{
    // 12 bits of rank, 22 of day (Julian days up to the year 6700), 26 of ordinal.
    const quint64 d = quint64(std::clamp<qint64>(day, 0, (qint64(1) << 22) - 1));
    return (quint64(rank.key()) << 48) | (d << 26) | (ordinal & ((1u << 26) - 1));
}

} // namespace search
