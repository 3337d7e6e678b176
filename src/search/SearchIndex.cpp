/*
 * Answers a query from an in-memory index of the folder's four tables, which are read again once
 * the kept copy no longer counts as current. find calls refresh before it touches data_, turns
 * each query word into a run of index words, and narrows the requests word by word, starting with
 * the cheapest. scratch_ is the shared working array, one field set per request ordinal, cleared
 * for each word. The requests left after the last word are sorted by one packed key and returned
 * as ids with their matched fields.
 */
#include "search/SearchIndex.h"

#include "database/Columns.h"
#include "platform/dbengine/WriteGroup.h"
#include "platform/os/FileNames.h"
#include "search/IndexBuilder.h"
#include "search/SearchFields.h"

#include <algorithm>
#include <cstring>

namespace search {

namespace {

constexpr columns::Table kTables[4] = {columns::Table::Cereri, columns::Table::Aut, columns::Table::Urb,
                                       columns::Table::Regim};

// The words of the index a query word matches: the run of words it begins,
// or the one word it is.
std::pair<size_t, size_t> wordRange(const IndexData& d, const QueryWord& w)
{
    // Binary search for the first word not less than the key. It depends on the words being in
    // byte order, which is also how string_view compares.
    size_t lo = 0, hi = d.wordCount();
    const std::string_view key(w.folded);
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (d.word(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Words that begin with the key stand next to each other from lo on, so the scan may stop at
    // the first that doesn't: "str" takes in "strada" and "strazii" and ends at "sud".
    size_t end = lo;
    if (w.prefix) {
        while (end < d.wordCount() && d.word(end).starts_with(key))
            ++end;
    } else if (end < d.wordCount() && d.word(end) == key) {
        // Each word is kept once, so a whole-word match is at most one step wide.
        ++end;
    }
    return {lo, end};
}

} // namespace

SearchIndex::SearchIndex(QString dataFolder) : folder_(std::move(dataFolder)) {}
SearchIndex::~SearchIndex() = default;

size_t SearchIndex::keptBytes() const { return data_ ? data_->bytes() : 0; }
int SearchIndex::requestCount() const { return data_ ? int(data_->ids.size()) : 0; }

void SearchIndex::refresh()
{
    lastRead_ = false;
    // data_ is assigned last in this function, so whenever it is set tables_ is set too and may be
    // dereferenced.
    if (data_ && tables_->current())
        return;
    lastRead_ = true;
    // The old copy goes before anything that may throw. After a failed read data_ stays null, and
    // the next search reads the tables again instead of answering from old data.
    data_.reset();
    for (size_t i = 0; i < 4; ++i)
        paths_[i] = os::findNoCase(folder_, columns::tableStem(kTables[i]) + QStringLiteral(".dbf"));
    // No request of another workstation lands in the middle of the four reads.
    db::GroupReadLock lock(folder_);
    tables_.emplace(QStringList{paths_[0], paths_[1], paths_[2], paths_[3]}, false, settleMs_);
    std::unique_ptr<IndexData> data;
    tables_->read([&] { data = std::make_unique<IndexData>(buildIndex({paths_[0], paths_[1], paths_[2], paths_[3]})); });
    data_ = std::move(data);
}

std::vector<SearchHit> SearchIndex::find(const SearchQuery& query)
{
    if (query.empty())
        return {};
    refresh();
    const IndexData& d = *data_;
    const size_t n = d.ids.size();
    const quint64 yearBit = quint64(1) << yearField();

    // The cheapest word first: it chooses the candidates the others narrow.
    struct Word {
        const QueryWord* word;
        std::pair<size_t, size_t> range;
        size_t cost;
    };
    std::vector<Word> words;
    for (const QueryWord& w : query.words) {
        const auto range = wordRange(d, w);
        size_t cost = d.entryStart[range.second] - d.entryStart[range.first];
        // A year word also looks at the year of every request, hence the n on top.
        if (w.year)
            cost += n;
        words.push_back({&w, range, cost});
    }
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.cost < b.cost; });

    struct Candidate {
        quint32 ordinal;
        quint64 fields;
        MatchRank rank;
    };
    std::vector<Candidate> candidates;
    // One slot per ordinal. The array is a member so that its memory serves the next search too;
    // two calls of find on one object must therefore not overlap.
    scratch_.assign(n, 0);
    for (size_t k = 0; k < words.size(); ++k) {
        const Word& w = words[k];
        // assign has already zeroed the array for the first word. Later words must clear it, or
        // bits of the previous word would keep requests that this one doesn't match.
        if (k > 0)
            std::memset(scratch_.data(), 0, n * sizeof(quint64));
        for (size_t i = w.range.first; i < w.range.second; ++i)
            d.forEachEntry(i, [&](quint32 ord, quint64 fields) { scratch_[ord] |= fields; });
        if (w.word->year)
            for (size_t ord = 0; ord < n; ++ord)
                if (d.years[ord] == w.word->year)
                    scratch_[ord] |= yearBit;
        if (k == 0) {
            for (size_t ord = 0; ord < n; ++ord)
                if (const quint64 f = scratch_[ord]) {
                    Candidate c{quint32(ord), f, {}};
                    c.rank.addWord(f);
                    candidates.push_back(c);
                }
        } else {
            // Compacts in place: kept never runs ahead of the candidate being read, so nothing
            // unread is overwritten. Each survivor gains the fields of this word and one more step
            // of rank.
            size_t kept = 0;
            for (Candidate& c : candidates)
                if (const quint64 f = scratch_[c.ordinal]) {
                    c.fields |= f;
                    c.rank.addWord(f);
                    candidates[kept++] = c;
                }
            candidates.resize(kept);
        }
        if (candidates.empty())
            break;
    }

    // Sorts small pairs of key and position rather than the candidates. The ordinal fills the
    // key's low 26 bits, so below 2^26 requests no two keys are equal and an unstable sort gives a
    // fixed order.
    std::vector<std::pair<quint64, size_t>> order(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        order[i] = {orderKey(candidates[i].rank, d.days[candidates[i].ordinal], candidates[i].ordinal), i};
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<SearchHit> hits;
    hits.reserve(order.size());
    for (const auto& o : order)
        hits.push_back({d.ids[candidates[o.second].ordinal], candidates[o.second].fields});
    return hits;
}

} // namespace search
