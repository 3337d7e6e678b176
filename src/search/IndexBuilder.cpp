/*
 * Turns the searched columns of four tables into an inverted index: each word with the requests it
 * occurs in and the fields that hold it there. Builder reads the requests first, because their
 * sorted ids give the ordinals that the later passes look up. A pass cuts its rows into contiguous
 * shares, and each share's Emitter numbers words in its own table and collects packed 64-bit keys.
 * finish() then brings the shares under one numbering, groups the keys by word and writes the
 * entries as variable-length gaps. A Builder serves one build, since finish() moves its data out.
 */
#include "search/IndexBuilder.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/os/Failure.h"
#include "requests/RegimeText.h"
#include "search/SearchFields.h"
#include "search/TextFold.h"

#include <QDate>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <algorithm>
#include <functional>
#include <numeric>
#include <unordered_map>

namespace search {

namespace {

// Ordinals and field bits share the low half of a 64-bit entry with the word.
constexpr int kBitBits = 6;
// 6 bits for the field leave 26 for the ordinal, so ordinals stay below 67,108,864.
constexpr quint64 kMaxRequests = quint64(1) << (32 - kBitBits);

// The words met so far, each once, numbered in the order met.
class WordTable {
public:
    // Slot 0 means empty, so a slot holds the word's number plus one. The slot count must stay a
    // power of two for `& mask` to work as a modulo.
    WordTable() : slots_(1u << 16, 0) {}

    // Gives the number of `w`, adding it when new. Probing is linear and ends because the table is
    // never left more than half full.
    quint32 intern(std::string_view w)
    {
        const size_t h = std::hash<std::string_view>{}(w);
        size_t mask = slots_.size() - 1;
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            const quint32 slot = slots_[s];
            if (slot == 0) {
                const quint32 id = quint32(hashes_.size());
                text_.insert(text_.end(), w.begin(), w.end());
                start_.push_back(quint32(text_.size()));
                hashes_.push_back(h);
                slots_[s] = id + 1;
                // 65,536 slots double at the 32,769th word. `s` and `mask` are stale after
                // growing, so nothing may use them past this point.
                if (hashes_.size() * 2 > slots_.size())
                    grow();
                return id;
            }
            // The full hashes are compared first, so the text is read only when they agree.
            if (hashes_[slot - 1] == h && word(slot - 1) == w)
                return slot - 1;
        }
    }
    size_t size() const { return hashes_.size(); }
    // The view points into text_ and is valid only until intern() adds another word to this same
    // table.
    std::string_view word(quint32 id) const
    {
        return {text_.data() + start_[id], size_t(start_[id + 1] - start_[id])};
    }

private:
    // Places the numbers again from the kept hashes. The words are known to differ, so no text is
    // compared.
    void grow()
    {
        std::vector<quint32> bigger(slots_.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (quint32 id = 0; id < hashes_.size(); ++id) {
            size_t s = hashes_[id] & mask;
            while (bigger[s])
                s = (s + 1) & mask;
            bigger[s] = id + 1;
        }
        slots_.swap(bigger);
    }
    std::vector<char> text_;
    // One element longer than hashes_: the leading 0 is where the first word starts, and each word
    // ends where the next begins.
    std::vector<quint32> start_{0};
    std::vector<size_t> hashes_;
    std::vector<quint32> slots_;
};

// One statement's rows, read by column number.
struct Read {
    db::Query query;
    std::shared_ptr<const db::ResultSet> rows;

    Read(const QString& table, const QStringList& columns)
    {
        query.sql = {QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")),
                     QStringLiteral("FROM ") + quotedTable(table)};
        query.open();
        rows = query.resultSet();
    }
    int count() const { return rows->rowCount(); }
    db::Value value(int row, int column) const { return rows->value(row, column); }
};

// The searched columns of `table`, with their bits.
struct Column {
    QString name;
    // The field's position in searchFields() over all tables, so fields of different tables never
    // share a bit in one field set.
    int bit;
};
std::vector<Column> searchedColumns(columns::Table table)
{
    std::vector<Column> out;
    const auto all = searchFields();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].table == table && int(i) != yearField())
            out.push_back({QLatin1String(all[i].name), int(i)});
    return out;
}

// The fixed columns come first, so searched column c is read at c + 2 in readRequests() and c + 1
// in readRows().
QStringList names(const QStringList& first, const std::vector<Column>& cols)
{
    QStringList out = first;
    for (const Column& c : cols)
        out << c.name;
    return out;
}

// A field's value as the text searched; a number as written, none for 0
// (a certificate or permit without its number yet).
QString searchedText(const db::Value& v)
{
    if (v.kind == db::Value::Number)
        return v.num == 0 ? QString() : db::formatNumber(v.num);
    if (v.kind == db::Value::Text) {
        const QStringView t = db::withoutTrailingBlanks(v.text);
        // The blanks are dropped only for this comparison; any other text is returned as stored.
        return t == QLatin1String("0") ? QString() : v.text;
    }
    return QString();
}

// The words of one share of the rows, numbered in a table of its own; the
// shares are merged once every pass has run.
struct Emitter {
    WordTable words;
    // Word number in bits 32 to 63, ordinal in 6 to 31, field bit in 0 to 5. Word 3 in request 10,
    // field 2, is 3 << 32 | 642. The word number has meaning only within this emitter until
    // mergeShares().
    std::vector<quint64> keys;
    std::vector<Token> tokens;

    void emitText(QStringView text, quint32 ordinal, int bit)
    {
        if (text.isEmpty())
            return;
        tokenize(text, tokens);
        const quint64 low = (quint64(ordinal) << kBitBits) | quint64(bit);
        // A word repeated in one field gives equal keys, which finish() folds into one bit.
        for (const Token& t : tokens)
            keys.push_back((quint64(words.intern(t.folded)) << 32) | low);
    }
};

// Fewer rows than this are not worth a thread.
constexpr size_t kRowsPerThread = 16384;

class Builder {
public:
    Builder()
    {
        // hardware_concurrency() may return 0, which still gives one emitter.
        const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        emitters_.resize(cores);
    }

    // The last three passes could run in any order, since finish() sorts each word's entries, but
    // all of them need the ids that readRequests() fills.
    IndexData build(const TablePaths& tables)
    {
        readRequests(tables.cereri);
        readRows(tables.aut, columns::Table::Aut);
        readRows(tables.urb, columns::Table::Urb);
        readRegime(tables.regim);
        return finish();
    }

private:
    // Runs work(emitter, first, last) over [0, count) in contiguous shares,
    // one emitter each, on as many threads as the shares.
    template <typename Work>
    void inShares(size_t count, const Work& work)
    {
        // 40,000 rows make two shares, 0 to 19,999 and 20,000 to 39,999. Fewer than 16,384 rows,
        // even none, make one share.
        const size_t shares = std::clamp<size_t>(count / kRowsPerThread, 1, emitters_.size());
        std::vector<std::thread> threads;
        std::exception_ptr failed;
        std::mutex failing;
        for (size_t k = 0; k < shares; ++k) {
            const size_t first = count * k / shares, last = count * (k + 1) / shares;
            // The share's number and bounds are captured by value, because the loop moves on while
            // the thread runs.
            const auto run = [&, k, first, last] {
                try {
                    work(emitters_[k], first, last);
                } catch (...) {
                    // An exception leaving a thread's function would end the program, so it is
                    // carried to the caller. When several shares fail, the last one stored is
                    // rethrown.
                    std::lock_guard<std::mutex> g(failing);
                    failed = std::current_exception();
                }
            };
            // The last share runs on the calling thread, so a small table starts no thread at all.
            if (k + 1 == shares)
                run();
            else
                threads.emplace_back(run);
        }
        // All threads are joined before rethrowing, because they use this call's locals by
        // reference.
        for (std::thread& t : threads)
            t.join();
        if (failed)
            std::rethrow_exception(failed);
    }

    // Binary search, so data_.ids must be complete and ascending. An unknown id gives quint32(-1),
    // which kMaxRequests keeps from being a real ordinal; a repeated id gives its first ordinal.
    quint32 ordinalOf(qint64 id) const
    {
        const auto it = std::lower_bound(data_.ids.begin(), data_.ids.end(), id);
        return it != data_.ids.end() && *it == id ? quint32(it - data_.ids.begin()) : quint32(-1);
    }

    void readRequests(const QString& path)
    {
        const std::vector<Column> cols = searchedColumns(columns::Table::Cereri);
        Read r(path, names({QStringLiteral("IDCERERE"), QStringLiteral("DATACERE")}, cols));
        const int n = r.count();
        if (quint64(n) >= kMaxRequests)
            throw os::Failure(QStringLiteral("Cautarea nu poate cuprinde %1 cereri.").arg(n));
        std::vector<std::pair<qint64, int>> byId(static_cast<size_t>(n));
        for (int row = 0; row < n; ++row)
            byId[size_t(row)] = {db::clampedWhole(r.value(row, 0).num), row};
        // A request's ordinal is its place in this order. Stable, so rows with the same id keep
        // their table order, each with an ordinal of its own.
        std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Sized before the threads start, so each share writes only its own elements and needs no
        // lock.
        data_.ids.resize(size_t(n));
        data_.days.resize(size_t(n));
        data_.years.resize(size_t(n));
        inShares(size_t(n), [&](Emitter& e, size_t first, size_t last) {
            e.keys.reserve(e.keys.size() + (last - first) * 24);
            for (size_t ord = first; ord < last; ++ord) {
                const int row = byId[ord].second;
                data_.ids[ord] = byId[ord].first;
                const db::Value day = r.value(row, 1);
                // A request without a date keeps day 0 and year 0 from the resize.
                if (day.kind == db::Value::Date) {
                    data_.days[ord] = qint32(day.day);
                    data_.years[ord] = quint16(std::clamp(QDate::fromJulianDay(day.day).year(), 0, 65535));
                }
                for (size_t c = 0; c < cols.size(); ++c)
                    e.emitText(searchedText(r.value(row, int(c) + 2)), quint32(ord), cols[c].bit);
            }
        });
    }

    // AUT and URB: one row per request; a row of no listed request is left out.
    void readRows(const QString& path, columns::Table table)
    {
        const std::vector<Column> cols = searchedColumns(table);
        Read r(path, names({QStringLiteral("IDCERERE")}, cols));
        // The shares only read data_.ids here, so ordinalOf() needs no lock.
        inShares(size_t(r.count()), [&](Emitter& e, size_t first, size_t last) {
            for (size_t row = first; row < last; ++row) {
                const quint32 ord = ordinalOf(db::clampedWhole(r.value(int(row), 0).num));
                if (ord == quint32(-1))
                    continue;
                for (size_t c = 0; c < cols.size(); ++c)
                    e.emitText(searchedText(r.value(int(row), int(c) + 1)), ord, cols[c].bit);
            }
        });
    }

    // The regime texts whole, their chunks joined as they were cut, so a
    // word cut between two lines is found.
    void readRegime(const QString& path)
    {
        const std::vector<Column> kinds = searchedColumns(columns::Table::Regim);
        Read r(path, {QStringLiteral("IDCERERE"), QStringLiteral("DENUM"), QStringLiteral("NRLINIE"),
                      QStringLiteral("LINIE")});
        // (ordinal, kind, line number) packed so that they sort as a tuple, and the row.
        std::vector<std::pair<quint64, int>> lines(size_t(r.count()));
        std::atomic<size_t> kept{0};
        inShares(size_t(r.count()), [&](Emitter&, size_t first, size_t last) {
            for (size_t row = first; row < last; ++row) {
                const quint32 ord = ordinalOf(db::clampedWhole(r.value(int(row), 0).num));
                const QString denum = r.value(int(row), 1).text;
                const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                               [&](const Column& k) { return k.name == denum; });
                if (ord == quint32(-1) || kind == kinds.end()) {
                    // All ones sorts after every line kept, so cutting the vector to `kept` after
                    // the sort removes exactly these rows.
                    lines[row] = {~quint64(0), int(row)};
                    continue;
                }
                const quint64 number = quint64(std::clamp<qint64>(db::clampedWhole(r.value(int(row), 2).num), 0,
                                                                  (qint64(1) << 32) - 1));
                // The kind has two bits, so there may be at most four kinds. Ordinal 5, kind 1
                // gives 21 in the upper half: 21 >> 2 is 5 and 21 & 3 is 1.
                lines[row] = {(quint64(ord) << 34) | (quint64(kind - kinds.begin()) << 32) | number, int(row)};
                ++kept;
            }
        });
        // Lines with equal numbers fall back to row order, the second part of the pair.
        if (!std::is_sorted(lines.begin(), lines.end()))
            std::sort(lines.begin(), lines.end());
        lines.resize(kept);
        // One text per run of lines of the same request and kind.
        std::vector<size_t> texts;
        for (size_t i = 0; i < lines.size(); ++i)
            if (i == 0 || (lines[i].first >> 32) != (lines[i - 1].first >> 32))
                texts.push_back(i);
        // The closing bound lets the last text read texts[t + 1]. With no lines it is the only
        // element, and the count below is 0.
        texts.push_back(lines.size());
        // Shares are cut by text, not by line, so no text is split between two threads.
        inShares(texts.size() - 1, [&](Emitter& e, size_t first, size_t last) {
            QStringList chunks;
            for (size_t t = first; t < last; ++t) {
                const size_t from = texts[t], to = texts[t + 1];
                const quint32 ord = quint32(lines[from].first >> 34);
                const int bit = kinds[size_t((lines[from].first >> 32) & 3)].bit;
                // A text of one line has the words of that line.
                if (to - from == 1) {
                    e.emitText(r.value(lines[from].second, 3).text, ord, bit);
                    continue;
                }
                chunks.clear();
                for (size_t l = from; l < to; ++l)
                    chunks << r.value(lines[l].second, 3).text;
                e.emitText(requests::joinRegimeChunks(chunks), ord, bit);
            }
        });
    }

    // The words of every share in one table, and every entry with its word's number there.
    std::vector<quint64> mergeShares()
    {
        size_t total = 0;
        for (const Emitter& e : emitters_)
            total += e.keys.size();
        std::vector<quint64> keys;
        keys.reserve(total);
        for (Emitter& e : emitters_) {
            // From the share's word numbers to the common ones, so each word is hashed once per
            // share and not once per key.
            std::vector<quint32> global(e.words.size());
            for (quint32 id = 0; id < e.words.size(); ++id)
                global[id] = words_.intern(e.words.word(id));
            for (quint64 k : e.keys)
                keys.push_back((quint64(global[size_t(k >> 32)]) << 32) | (k & 0xFFFFFFFFu));
            // Frees this share's keys and words before the next share is merged, to hold down the
            // peak of memory.
            e = Emitter();
        }
        return keys;
    }

    IndexData finish()
    {
        std::vector<quint64> keys = mergeShares();
        // Each word's entries together (a counting sort by word), then in
        // ordinal order: the passes over the four tables each gave their own.
        const size_t wordCount = words_.size();
        // Counted one place to the right, so the sums give each word's first entry: two words with
        // 2 and 3 entries go from {0, 2, 3} to {0, 2, 5}.
        std::vector<quint32> start(wordCount + 1, 0);
        for (quint64 k : keys)
            ++start[size_t(k >> 32) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<quint32> low(keys.size());
        {
            // Running write positions, a copy because `start` is still needed as the bounds of
            // each word.
            std::vector<quint32> at(start.begin(), start.end() - 1);
            for (quint64 k : keys)
                low[at[size_t(k >> 32)]++] = quint32(k);
        }
        // Swapped with an empty vector because clear() would keep the memory.
        std::vector<quint64>().swap(keys);
        // The gaps written below need ascending ordinals. Sorting the packed value orders by
        // ordinal, then by field bit.
        for (size_t w = 0; w < wordCount; ++w)
            if (!std::is_sorted(low.begin() + start[w], low.begin() + start[w + 1]))
                std::sort(low.begin() + start[w], low.begin() + start[w + 1]);

        std::vector<quint32> order(wordCount);
        std::iota(order.begin(), order.end(), 0u);
        // Words are written in byte order. words_ no longer changes, so the views stay valid while
        // sorting.
        std::sort(order.begin(), order.end(), [this](quint32 a, quint32 b) { return words_.word(a) < words_.word(b); });

        // From a field set to its number in data_.fieldSets, where each distinct set is stored
        // once.
        std::unordered_map<quint64, quint32> setNumbers;
        data_.wordStart.reserve(wordCount + 1);
        data_.entryStart.reserve(wordCount + 1);
        data_.wordStart.push_back(0);
        data_.entryStart.push_back(0);
        data_.entries.reserve(low.size() + low.size() / 2);
        for (quint32 id : order) {
            const std::string_view w = words_.word(id);
            data_.words.insert(data_.words.end(), w.begin(), w.end());
            data_.wordStart.push_back(quint32(data_.words.size()));
            // Starting at -1 makes the first gap equal the first ordinal.
            qint64 previous = -1;
            quint64 previousFields = 0;
            for (quint32 e = start[id]; e < start[id + 1];) {
                const quint32 ord = low[e] >> kBitBits;
                quint64 fields = 0;
                // Gathers all entries of one request into one field set; this inner loop is what
                // advances `e`.
                for (; e < start[id + 1] && (low[e] >> kBitBits) == ord; ++e)
                    fields |= quint64(1) << (low[e] & ((1u << kBitBits) - 1));
                const bool newFields = previous < 0 || fields != previousFields;
                // The gap to the previous ordinal less one, with the low bit set when a field set
                // number follows. Requests 3, 4 and 9 with the same fields give 7, the set number,
                // 0, 8. A reader must carry the field set over from the entry before.
                IndexData::writeVarint(data_.entries, (quint64(qint64(ord) - previous - 1) << 1) | (newFields ? 1 : 0));
                if (newFields) {
                    const auto [it, added] = setNumbers.try_emplace(fields, quint32(data_.fieldSets.size()));
                    if (added)
                        data_.fieldSets.push_back(fields);
                    IndexData::writeVarint(data_.entries, it->second);
                }
                previous = ord;
                previousFields = fields;
            }
            // Offsets are in bytes, as an entry's length varies.
            data_.entryStart.push_back(quint32(data_.entries.size()));
        }
        data_.entries.shrink_to_fit();
        data_.words.shrink_to_fit();
        return std::move(data_);
    }

    IndexData data_;
    WordTable words_;
    // Never resized after the constructor, as running shares hold references to its elements.
    std::vector<Emitter> emitters_;
};

} // namespace

// Counts reserved capacity rather than elements in use, so the slack of growing vectors is
// included.
size_t IndexData::bytes() const
{
    return ids.capacity() * sizeof(qint64) + days.capacity() * sizeof(qint32) + years.capacity() * sizeof(quint16)
         + words.capacity() + wordStart.capacity() * 4 + entryStart.capacity() * 4 + entries.capacity()
         + fieldSets.capacity() * 8;
}

IndexData buildIndex(const TablePaths& tables) { return Builder().build(tables); }

} // namespace search
