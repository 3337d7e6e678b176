// The fast paths of SELECT for the program's big one-table queries: the
// registry list copied as record bytes, and the distinct text lists
// (names, streets, land registers) found on record bytes.
#include "sql/SelectRun.h"
#include "storage/SharedWork.h"
#include "storage/TextCodec.h"
#include <QHash>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace db {

namespace {

// The distinct keys met so far, in the order first met: the set is sized
// up front and the keys live in one buffer, so adding a row allocates
// nothing.
struct KeySet {
    std::vector<quint32> kept;   // a row of each key
    std::string keys;
    std::vector<size_t> at{0};
    std::vector<size_t> hash;
    std::vector<quint32> table;
    explicit KeySet(size_t rows)
    {
        size_t size = 64;
        while (size < rows * 2)
            size *= 2;
        table.assign(size, UINT32_MAX);
    }
    void add(quint32 row, const char* key, size_t len, size_t h)
    {
        const size_t mask = table.size() - 1;
        size_t i = h & mask;
        while (table[i] != UINT32_MAX) {
            const quint32 k = table[i];
            if (hash[k] == h && at[k + 1] - at[k] == len && std::memcmp(keys.data() + at[k], key, len) == 0)
                return;
            i = (i + 1) & mask;
        }
        table[i] = quint32(kept.size());
        kept.push_back(row);
        keys.append(key, len);
        at.push_back(keys.size());
        hash.push_back(h);
    }
};

// The key of a row for DISTINCT: per column its length and its bytes; an
// upper-cased column gives the UTF-8 of its upper case (plain ASCII needs no
// decoding for that).
void distinctKey(const std::vector<std::pair<const FieldDesc*, bool>>& fields, const TextCodec& codec, const char* rec,
                 std::string& key)
{
    key.clear();
    for (const auto& [f, upper] : fields) {
        const char* p = rec + f->offset;
        qsizetype m = trimBlankWords(p, f->width);
        while (m > 0 && (p[m - 1] == ' ' || p[m - 1] == '\0'))
            --m;
        const size_t at = key.size();
        key.append(4, '\0');
        if (!upper) {
            key.append(p, size_t(m));
        } else {
            bool ascii = true;
            for (qsizetype i = 0; i < m && ascii; ++i)
                ascii = static_cast<unsigned char>(p[i]) < 0x80;
            if (ascii) {
                key.resize(at + 4 + size_t(m));
                char* d = &key[at + 4];
                for (qsizetype i = 0; i < m; ++i)
                    d[i] = (p[i] >= 'a' && p[i] <= 'z') ? char(p[i] - 32) : p[i];
            } else {
                const QByteArray u = codec.decode(p, m).toUpper().toUtf8();
                key.append(u.constData(), size_t(u.size()));
            }
        }
        const quint32 len = quint32(key.size() - at - 4);
        std::memcpy(&key[at], &len, 4);
    }
}

// Whether the code page reads printable ASCII as itself and every key (of
// one column) holds only such bytes: then the byte order of the keys is the
// order of their texts.
bool printableKeys(const TextCodec& codec, const std::string& keys)
{
    static const QByteArray printable = [] {
        QByteArray b;
        for (char c = 0x20; c < 0x7F; ++c)
            b += c;
        return b;
    }();
    if (codec.decode(printable.constData(), printable.size()) != QLatin1String(printable))
        return false;
    for (size_t i = 0; i < keys.size(); i += 4) {
        quint32 len;
        std::memcpy(&len, keys.data() + i, 4);
        for (size_t j = i + 4; j < i + 4 + len; ++j)
            if (keys[j] < 0x20 || keys[j] > 0x7E)
                return false;
        i += len;
    }
    return true;
}

} // namespace

// Plain fields of one table, neither grouped nor distinct: the result can
// keep the records themselves.
bool SelectRun::copiesRecords() const
{
    if (recs_.size() != 1 || grouped_ || s_.distinct)
        return false;
    // Memo texts live in another file: they are read while it is open.
    const DbfHeader& h = scope_.sources[0].data->header;
    for (const auto& o : outs_)
        if (o.source != 0 || o.field < 0 || h.fields[size_t(o.field)].type == 'M')
            return false;
    return true;
}

// The rows are copied out of the file in their final order, so the result
// needs neither the file nor its lock once it is built.
std::shared_ptr<ResultSet> SelectRun::copyRecords()
{
    const TableData& t = *scope_.sources[0].data;
    const std::vector<quint32> order = sourceRowOrder();
    if (ev_.keepsViews()) {
        rs_->rawMode_ = true;
        rs_->raw_ = scope_.sources[0].data;
        for (size_t i = 0; i < outs_.size(); ++i)
            rs_->columns_[i].rawField = outs_[i].field;
        rs_->recs_.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            rs_->recs_[i] = quint32(rows_[order[i]]);
        return rs_;
    }
    // A few fields of a wide table (the act numbers of every request) are
    // copied alone, into records of their own layout: the rest of each
    // record would only be copied to be carried.
    std::vector<int> kept;   // fields of `t`, each once, in the order first named
    std::vector<int> keptAs(t.header.fields.size(), -1);
    size_t keptWidth = 1;
    for (const auto& o : outs_)
        if (keptAs[size_t(o.field)] < 0) {
            keptAs[size_t(o.field)] = int(kept.size());
            kept.push_back(o.field);
            keptWidth += size_t(t.header.fields[size_t(o.field)].width);
        }
    const bool narrow = keptWidth * 2 <= size_t(t.header.recordLength);
    auto copy = std::make_shared<TableData>();
    copy->path = t.path;
    copy->header = t.header;
    if (narrow) {
        copy->header.fields.clear();
        int offset = 1;
        for (int f : kept) {
            FieldDesc d = t.header.fields[size_t(f)];
            d.offset = offset;
            offset += d.width;
            copy->header.fields.push_back(d);
        }
        copy->header.recordLength = offset;
    }
    const size_t width = size_t(copy->header.recordLength);
    auto buf = allocateRecords(rows_.size() * width);
    // A big copy (the whole registry) is shared out to the cores: most of
    // its time goes to the kernel clearing fresh pages.
    inRanges<char>(order.size(), order.size() * width, size_t(32) << 20, [&](size_t from, size_t to, char&) {
        for (size_t i = from; i < to; ++i) {
            const char* rec = t.record(quint32(rows_[order[i]]));
            char* into = buf.get() + i * width;
            if (!narrow) {
                std::memcpy(into, rec, width);
                continue;
            }
            into[0] = rec[0];
            for (size_t k = 0; k < kept.size(); ++k) {
                const FieldDesc& to = copy->header.fields[k];
                std::memcpy(into + to.offset, rec + t.header.fields[size_t(kept[k])].offset, size_t(to.width));
            }
        }
    });
    copy->header.recordCount = quint32(rows_.size());
    copy->codec = t.codec;
    copy->base = buf.get();
    copy->owner = buf;
    rs_->rawMode_ = true;
    rs_->raw_ = copy;
    for (size_t i = 0; i < outs_.size(); ++i)
        rs_->columns_[i].rawField = narrow ? keptAs[size_t(outs_[i].field)] : outs_[i].field;
    rs_->recs_.resize(rows_.size());
    std::iota(rs_->recs_.begin(), rs_->recs_.end(), 0u);
    return rs_;
}

// DISTINCT over text fields of one table, plain or upper-cased, ordered by
// output columns only: duplicates are recognised on keys made from the
// record bytes, so only distinct values are decoded.
bool SelectRun::distinctOnRecordBytes()
{
    if (!s_.distinct || grouped_ || recs_.size() != 1)
        return false;
    for (const auto& k : keys_)
        if (k.out < 0)
            return false;
    keyFields_.clear();
    for (const auto& o : outs_) {
        const Expr* e = o.expr;
        bool upper = false;
        if (e->kind == Expr::Func && e->name == QLatin1String("UPPER") && e->args.size() == 1) {
            upper = true;
            e = e->args[0].get();
        }
        if (e->kind != Expr::Column || e->depth != 0 || e->source != 0)
            return false;
        const FieldDesc& f = scope_.sources[0].data->header.fields[size_t(e->field)];
        if (f.type != 'C')
            return false;
        keyFields_.emplace_back(&f, upper);
    }
    return true;
}

// Returns the finished result when the distinct values can stay record
// bytes (one ASCII column ordered by itself); otherwise projects one row of
// each distinct key and returns null.
std::shared_ptr<ResultSet> SelectRun::distinctTexts()
{
    const TableData& t = *scope_.sources[0].data;
    const size_t nk = keys_.size();
    auto scan = [&](size_t from, size_t to, KeySet& set) {
        std::string key;
        for (size_t r = from; r < to; ++r) {
            distinctKey(keyFields_, *t.codec, t.record(quint32(rows_[r])), key);
            set.add(quint32(rows_[r]), key.data(), key.size(), qHashBits(key.data(), key.size()));
        }
    };
    // A big table is scanned by a few cores, each into a set of its own.
    auto sets = inRanges<std::unique_ptr<KeySet>>(rows_.size(), rows_.size() * size_t(t.header.recordLength), kSharedScanBytes,
                                                  [&](size_t from, size_t to, std::unique_ptr<KeySet>& set) {
        set = std::make_unique<KeySet>(from == 0 ? rows_.size() : to - from);
        scan(from, to, *set);
    });
    // One column ordered by itself whose values are all printable ASCII:
    // the byte order of the keys is the order of the texts, so the values
    // are sorted and kept as bytes and decoded only when read. Each core
    // sorts the keys it met, and the sorted runs are merged, a key met by
    // several cores once.
    const FieldDesc* only = outs_.size() == 1 && nk == 1 && keys_[0].out == 0 ? keyFields_[0].first : nullptr;
    const bool desc = only && keys_[0].desc;
    const auto before = [desc](std::string_view a, std::string_view b) { return desc ? b < a : a < b; };
    std::vector<std::string_view> values;
    if (only) {
        std::vector<std::vector<std::string_view>> runs(sets.size());
        std::vector<char> printable(sets.size(), 0);
        inRanges<char>(sets.size(), 1, 0, [&](size_t from, size_t to, char&) {
            for (size_t p = from; p < to; ++p) {
                const KeySet& set = *sets[p];
                printable[p] = printableKeys(*t.codec, set.keys);
                if (!printable[p])
                    continue;
                runs[p].reserve(set.kept.size());
                for (size_t k = 0; k < set.kept.size(); ++k)
                    runs[p].emplace_back(set.keys.data() + set.at[k] + 4, set.at[k + 1] - set.at[k] - 4);
                std::sort(runs[p].begin(), runs[p].end(), before);
            }
        });
        if (std::all_of(printable.begin(), printable.end(), [](char c) { return c != 0; })) {
            size_t total = 0;
            for (const auto& run : runs)
                total += run.size();
            values.reserve(total);
            std::vector<size_t> at(runs.size(), 0);
            for (;;) {
                size_t best = runs.size();
                for (size_t p = 0; p < runs.size(); ++p)
                    if (at[p] < runs[p].size() && (best == runs.size() || before(runs[p][at[p]], runs[best][at[best]])))
                        best = p;
                if (best == runs.size())
                    break;
                const std::string_view v = runs[best][at[best]++];
                if (values.empty() || values.back() != v)
                    values.push_back(v);
            }
        } else {
            only = nullptr;
        }
    }
    if (!only) {
        // The later sets are merged into the first (sized for every row) in
        // row order, so each key keeps its first row.
        KeySet& found = *sets[0];
        for (size_t p = 1; p < sets.size(); ++p) {
            const KeySet& later = *sets[p];
            for (size_t k = 0; k < later.kept.size(); ++k)
                found.add(later.kept[k], later.keys.data() + later.at[k], later.at[k + 1] - later.at[k], later.hash[k]);
        }
        RowCtx ctx{&scope_, recs_.data(), outerCtx_, nullptr};
        for (quint32 rec : found.kept) {
            recs_[0] = t.record(rec);
            std::vector<Value> vals;
            vals.reserve(outs_.size());
            for (const auto& o : outs_)
                vals.push_back(ev_.eval(*o.expr, ctx));
            for (size_t k = 0; k < nk; ++k)
                keyVals_.push_back(vals[size_t(keys_[k].out)]);
            outRows_.push_back(std::move(vals));
        }
        return nullptr;
    }
    auto out = std::make_shared<TableData>();
    out->path = t.path;
    out->header = t.header;
    FieldDesc f = *only;
    f.offset = 1;
    out->header.fields = {f};
    out->header.recordLength = 1 + f.width;
    out->header.recordCount = quint32(values.size());
    out->codec = t.codec;
    const size_t width = size_t(out->header.recordLength);
    auto buf = allocateRecords(values.size() * width);
    std::memset(buf.get(), ' ', values.size() * width);
    for (size_t i = 0; i < values.size(); ++i)
        std::memcpy(buf.get() + i * width + 1, values[i].data(), values[i].size());
    out->base = buf.get();
    out->owner = buf;
    rs_->rawMode_ = true;
    rs_->raw_ = out;
    rs_->columns_[0].rawField = 0;
    rs_->recs_.resize(values.size());
    std::iota(rs_->recs_.begin(), rs_->recs_.end(), 0u);
    return rs_;
}

} // namespace db
