// Row sources of a statement: FROM (tables side by side), the joins and
// WHERE, flattened to one record number per source and row.
#include "platform/os/Failure.h"
#include "storage/FieldIndex.h"
#include "sql/SelectRun.h"
#include "storage/SharedWork.h"
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace db {

namespace {

// Room for the rows of a table, as far as a query may hold them.
size_t rowsToReserve(quint32 count) { return std::min<size_t>(count, kMaxRowCells); }

void keepRow(std::vector<qint32>& rows, quint32 i)
{
    if (rows.size() >= kMaxRowCells)
        checkRowCells(rows.size() + 1);
    rows.push_back(qint32(i));
}

// The rows the ranges of a shared scan kept, in their order.
std::vector<qint32> joinedParts(std::vector<std::vector<qint32>>& parts)
{
    if (parts.size() == 1)
        return std::move(parts[0]);
    size_t total = 0;
    for (const auto& p : parts)
        total += p.size();
    checkRowCells(total);
    std::vector<qint32> rows;
    rows.reserve(total);
    for (const auto& p : parts)
        rows.insert(rows.end(), p.begin(), p.end());
    return rows;
}

// The rows not deleted. A big table is read by a few cores: the deletion
// flags lie a record apart, one page of the file each few rows.
std::vector<qint32> liveRows(const TableData& t)
{
    auto parts = inRanges<std::vector<qint32>>(t.count(), size_t(t.count()) * size_t(t.header.recordLength), kSharedScanBytes,
                                               [&](size_t first, size_t last, std::vector<qint32>& rows) {
        rows.reserve(rowsToReserve(quint32(last - first)));
        for (size_t i = first; i < last; ++i)
            if (!t.deleted(quint32(i)))
                keepRow(rows, quint32(i));
    });
    return joinedParts(parts);
}

// Whether `e` names no table of its scope but `source` (outer rows and
// constants aside): a join condition that then pairs every earlier row with
// the same rows of the new table.
bool namesOnly(const Expr& e, int source)
{
    if (e.kind == Expr::Column)
        return e.depth > 0 || e.source == source;
    if (e.kind == Expr::SubQuery || e.kind == Expr::Aggregate)
        return false;
    for (const auto& a : e.args)
        if (a && !namesOnly(*a, source))
            return false;
    return true;
}

bool refersTo(const Expr& e, int source)
{
    if (e.kind == Expr::Column && e.depth == 0 && e.source == source)
        return true;
    if (e.kind == Expr::SubQuery)
        return false;
    for (const auto& a : e.args)
        if (a && refersTo(*a, source))
            return true;
    return false;
}

void conjuncts(const Expr* e, std::vector<const Expr*>& out)
{
    if (e->kind == Expr::And) {
        conjuncts(e->args[0].get(), out);
        conjuncts(e->args[1].get(), out);
    } else {
        out.push_back(e);
    }
}

bool isComparison(Expr::Kind k) { return k == Expr::Eq || k == Expr::Ne || k == Expr::Lt || k == Expr::Le || k == Expr::Gt || k == Expr::Ge; }

// The field a comparison or LIKE tests on the record bytes, or null.
const Expr* testedColumn(const Expr& c)
{
    const Expr* x = c.args[c.raw.flipped ? 1 : 0].get();
    if (c.kind == Expr::Like && c.raw.upper)
        x = x->args[0].get();
    if (x->kind == Expr::Extract)
        x = x->args[0].get();
    return x->kind == Expr::Column ? x : nullptr;
}

// How much a record test costs a row, roughly: a text compared as bytes, a
// date read from its digits, a number parsed, a pattern matched.
int testCost(const Expr& c)
{
    if (c.kind == Expr::Like)
        return 3;
    switch (c.raw.kind) {
    case 'C': return 0;
    case 'D': case 'Y': return 1;
    default: return 2;
    }
}

// A join condition that can never fail: two fields of the same kind compared.
bool safeJoinCondition(const Scope& scope, const Expr* on)
{
    if (!on)
        return true;
    if (on->kind != Expr::Eq || on->args[0]->kind != Expr::Column || on->args[1]->kind != Expr::Column)
        return false;
    auto typeClass = [&](const Expr& c) {
        if (c.depth != 0)
            return 'x';
        const char t = scope.sources[size_t(c.source)].data->header.fields[size_t(c.field)].type;
        return t == 'F' ? 'N' : t;
    };
    const char a = typeClass(*on->args[0]);
    return a != 'x' && a == typeClass(*on->args[1]) && (a == 'N' || a == 'D' || a == 'C');
}

bool rangeCandidates(FieldIndex& index, const TableData& t, int source, const std::vector<const Expr*>& tests,
                     std::vector<quint32>& rows);

// The rows of `t` that its tests (all record tests on source `source`) can
// keep, from the table's kept index: an equality, or the range a date or
// number field is held in. False when no test has an index to answer it.
bool indexCandidates(FieldIndex& index, const TableData& t, int source, const std::vector<const Expr*>& tests,
                     std::vector<quint32>& rows)
{
    // A number (an identifier) usually keeps fewer rows than a text.
    for (const char kind : {'N', 'C'})
        for (const Expr* c : tests) {
            const Expr* col = testedColumn(*c);
            if (c->kind != Expr::Eq || c->raw.kind != kind || !col || col->depth != 0 || col->source != source)
                continue;
            if (kind == 'N' ? index.rowsWith(t, col->field, c->raw.number, rows)
                            : index.rowsWith(t, col->field, c->raw.bytes, rows))
                return true;
        }
    return rangeCandidates(index, t, source, tests, rows);
}

// The rows of `t` within the bounds its tests set on one date or number
// field (the tightest of each side), from the table's kept index.
bool rangeCandidates(FieldIndex& index, const TableData& t, int source, const std::vector<const Expr*>& tests,
                     std::vector<quint32>& rows)
{
    for (const Expr* first : tests) {
        const Expr* field = testedColumn(*first);
        if (!field || field->depth != 0 || field->source != source || first->kind == Expr::Like || first->kind == Expr::Ne
            || (first->raw.kind != 'D' && first->raw.kind != 'N'))
            continue;
        double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
        bool withLow = true, withHigh = true;
        for (const Expr* c : tests) {
            const Expr* col = testedColumn(*c);
            if (!col || col->depth != 0 || col->source != source || col->field != field->field || c->raw.kind != first->raw.kind
                || c->kind == Expr::Like || c->kind == Expr::Ne)
                continue;
            const double v = c->raw.kind == 'D' ? double(c->raw.ymd) : c->raw.number;
            Expr::Kind k = c->kind;
            if (c->raw.flipped)
                k = k == Expr::Lt ? Expr::Gt : k == Expr::Gt ? Expr::Lt : k == Expr::Le ? Expr::Ge : k == Expr::Ge ? Expr::Le : k;
            if (k == Expr::Eq || k == Expr::Ge || k == Expr::Gt)
                if (v > low || (v == low && k == Expr::Gt)) {
                    low = v;
                    withLow = k != Expr::Gt;
                }
            if (k == Expr::Eq || k == Expr::Le || k == Expr::Lt)
                if (v < high || (v == high && k == Expr::Lt)) {
                    high = v;
                    withHigh = k != Expr::Lt;
                }
        }
        if (std::isinf(low) && std::isinf(high))
            continue;
        return index.rowsBetween(t, field->field, low, withLow, high, withHigh, rows);
    }
    return false;
}

// The rows (not deleted) of source `k` of `scope` that `keep(ctx)` passes,
// with the source's record set in `ctx`, in their order: every row, or the
// `candidates` a kept index gave. Tests made on record bytes alone only
// read, so a big table is shared out to a few cores when `shared`: a scan
// is what reading one request costs when no kept index may answer (the
// table was just changed).
template <typename Keep>
std::vector<qint32> scanRows(const Scope& scope, size_t k, const RowCtx* outer, bool shared, const Keep& keep,
                             const std::vector<quint32>* candidates = nullptr)
{
    const TableData& t = *scope.sources[k].data;
    const size_t count = candidates ? candidates->size() : t.count();
    const size_t bytes = count * size_t(t.header.recordLength);
    auto parts = inRanges<std::vector<qint32>>(count, bytes, shared ? kSharedScanBytes : SIZE_MAX,
                                               [&](size_t first, size_t last, std::vector<qint32>& rows) {
        std::vector<const char*> recs(scope.sources.size(), nullptr);
        RowCtx ctx{&scope, recs.data(), outer, nullptr};
        // A WHERE may keep few rows of a big table: the list grows with what it keeps.
        rows.reserve(std::min<size_t>(last - first, 4096));
        for (size_t j = first; j < last; ++j) {
            const quint32 i = candidates ? (*candidates)[j] : quint32(j);
            const char* r = t.record(i);
            if (r[0] == '*')
                continue;
            recs[k] = r;
            if (keep(ctx))
                keepRow(rows, i);
        }
    });
    return joinedParts(parts);
}

// The rows of a join's new table by a number or date key, for a join on
// "field = field" of one kind: equal keys are the condition met, so a row
// found needs no test of its own. The rows of one key keep their order.
class NumberKeys {
public:
    NumberKeys(const TableData& t, const FieldDesc& f, const std::vector<qint32>& rows)
    {
        pairs_.reserve(rows.size());
        double k;
        for (qint32 x : rows)
            if (numberKey(f, t.record(quint32(x)), k))
                pairs_.emplace_back(k, x);
        std::stable_sort(pairs_.begin(), pairs_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        size_t size = 64;
        while (size < pairs_.size() * 2)
            size *= 2;
        slots_.assign(size, UINT32_MAX);
        for (size_t i = 0; i < pairs_.size(); ++i)
            if (i == 0 || pairs_[i].first != pairs_[i - 1].first) {
                size_t at = slot(pairs_[i].first);
                while (slots_[at] != UINT32_MAX)
                    at = (at + 1) & (slots_.size() - 1);
                slots_[at] = quint32(i);
            }
    }
    // Calls `f` with each row whose key is `key`.
    template <typename F>
    void forEach(double key, F&& f) const
    {
        for (size_t at = slot(key); slots_[at] != UINT32_MAX; at = (at + 1) & (slots_.size() - 1)) {
            size_t i = slots_[at];
            if (pairs_[i].first != key)
                continue;
            for (; i < pairs_.size() && pairs_[i].first == key; ++i)
                f(pairs_[i].second);
            return;
        }
    }

private:
    size_t slot(double key) const
    {
        quint64 bits;
        std::memcpy(&bits, &key, sizeof bits);
        bits ^= bits >> 29;
        bits *= 0xBF58476D1CE4E5B9ULL;
        bits ^= bits >> 32;
        return size_t(bits) & (slots_.size() - 1);
    }
    std::vector<std::pair<double, qint32>> pairs_;
    std::vector<quint32> slots_;   // first pair of each key
};

} // namespace

void checkRowCells(size_t cells)
{
    if (cells > kMaxRowCells)
        throw os::Failure(
            QStringLiteral("Interogarea ar cuprinde prea multe randuri (peste %1 de referinte la randuri); "
                           "restrangeti-o printr-o conditie JOIN ... ON sau WHERE.")
                .arg(kMaxRowCells));
}

// Splits a WHERE into its conjuncts and plans each as a test on record
// bytes; true when every one is such a test (none can fail, none is true
// for a blank field unless it is LIKE "%"). `tests` is filled either way.
bool Evaluator::recordTests(const Expr& where, const Scope& scope, const RowCtx* outer, std::vector<const Expr*>& tests)
{
    tests.clear();
    conjuncts(&where, tests);
    std::vector<const char*> none(scope.sources.size(), nullptr);
    RowCtx planning{&scope, none.data(), outer, nullptr};
    bool all = true;
    for (const Expr* c : tests) {
        if (isComparison(c->kind)) {
            if (c->raw.state == Expr::RawTest::Unplanned)
                planCompare(*c, planning);
        } else if (c->kind == Expr::Like) {
            if (c->raw.state == Expr::RawTest::Unplanned)
                planLike(*c, planning);
        } else {
            all = false;
            continue;
        }
        if (c->raw.state != Expr::RawTest::Usable)
            all = false;
    }
    // Record tests neither fail nor depend on one another, so the cheap ones
    // go first: bytes compared with a text decide most rows before a number
    // is read.
    if (all)
        std::stable_sort(tests.begin(), tests.end(), [](const Expr* a, const Expr* b) { return testCost(*a) < testCost(*b); });
    return all;
}

// The row of `ctx` passes every test (all planned as record tests).
bool Evaluator::passes(const std::vector<const Expr*>& tests, const RowCtx& ctx)
{
    for (const Expr* c : tests) {
        int r = c->kind == Expr::Like ? likeRaw(*c, ctx) : compareRaw(*c, ctx);
        if (r < 0)
            r = test(*c, ctx) ? 1 : 0;
        if (r != 1)
            return false;
    }
    return true;
}

// A WHERE whose every conjunct is a test of one field against a constant,
// decided on the record bytes, over joins that cannot fail: each table's
// rows are narrowed by its own tests before the join. Such a test is never
// true for a row an outer join makes up, so the rows it removes could only
// have produced rows the WHERE drops; nothing is evaluated that could fail.
// Returns false (and leaves `filtered` alone) when the statement is not of
// that shape. `tested` tells the sources that have tests of their own: a
// joined row then passes the WHERE when none of them is made up.
bool Evaluator::narrowSources(Select& s, const Scope& scope, const RowCtx* outer, std::vector<std::vector<qint32>>& filtered,
                              std::vector<char>& tested)
{
    if (!s.where)
        return false;
    for (const Join& j : s.joins)
        if (j.type != Join::Cross && !safeJoinCondition(scope, j.on.get()))
            return false;
    std::vector<const Expr*> tests;
    if (!recordTests(*s.where, scope, outer, tests))
        return false;
    const size_t n = scope.sources.size();
    std::vector<std::vector<const Expr*>> bySource(n);
    for (const Expr* c : tests) {
        if (c->kind == Expr::Like && c->raw.allPercent)
            return false;
        const Expr* col = testedColumn(*c);
        if (!col || col->depth != 0)
            return false;
        bySource[size_t(col->source)].push_back(c);
    }
    filtered.assign(n, {});
    tested.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        tested[k] = !bySource[k].empty();
        const TableData& t = *scope.sources[k].data;
        std::vector<qint32>& rows = filtered[k];
        std::vector<quint32> candidates;
        auto keep = [&](const RowCtx& c) { return passes(bySource[k], c); };
        if (bySource[k].empty())
            rows = liveRows(t);
        else if (indexes_ && indexCandidates(*indexes_, t, int(k), bySource[k], candidates))
            rows = scanRows(scope, k, outer, true, keep, &candidates);
        else
            rows = scanRows(scope, k, outer, true, keep);
    }
    return true;
}

// A WHERE holding "field = constant" among its conjuncts (a number, or a
// text the code page holds): the rows with that value, from the table's
// kept index, when one can be trusted.
bool Evaluator::indexedRows(const Expr& where, const Scope& scope, const RowCtx* outer, std::vector<quint32>& rows)
{
    if (!indexes_)
        return false;
    std::vector<const Expr*> tests;
    conjuncts(&where, tests);
    std::vector<const char*> none(1, nullptr);
    RowCtx planning{&scope, none.data(), outer, nullptr};
    for (const Expr* c : tests) {
        if (c->kind != Expr::Eq)
            continue;
        if (c->raw.state == Expr::RawTest::Unplanned)
            planCompare(*c, planning);
        if (c->raw.state != Expr::RawTest::Usable || (c->raw.kind != 'N' && c->raw.kind != 'C'))
            continue;
        const Expr* col = testedColumn(*c);
        if (!col || col->depth != 0)
            continue;
        const TableData& t = *scope.sources[0].data;
        if (c->raw.kind == 'N' ? indexes_->rowsWith(t, col->field, c->raw.number, rows)
                               : indexes_->rowsWith(t, col->field, c->raw.bytes, rows))
            return true;
    }
    return false;
}

// One JOIN: each row so far (`stride` sources wide) with the rows `right` of
// source `si` it meets, and the unmatched rows its kind keeps. `ctx` reads
// the current record of every source from `recs`.
std::vector<qint32> Evaluator::joinRows(const Join& join, int si, const Scope& scope, const std::vector<qint32>& rows,
                                        size_t stride, const std::vector<qint32>& right, std::vector<const char*>& recs,
                                        const RowCtx& ctx)
{
    const size_t n = scope.sources.size();
    auto setRecs = [&](const qint32* row, size_t width) {
        for (size_t i = 0; i < n; ++i)
            recs[i] = (i < width && row[i] >= 0) ? scope.sources[i].data->record(quint32(row[i])) : nullptr;
    };
    const TableData& rt = *scope.sources[size_t(si)].data;
    std::vector<char> rightMatched(rt.count(), 0);
    std::vector<qint32> out;
    // Any join may multiply the rows (CROSS JOIN, an ON that is always true).
    auto pushRow = [&](size_t r, qint32 x) {
        if (out.size() + stride + 1 > kMaxRowCells)
            checkRowCells(out.size() + stride + 1);
        if (r == size_t(-1))
            out.insert(out.end(), stride, -1);
        else
            out.insert(out.end(), rows.begin() + qsizetype(r), rows.begin() + qsizetype(r + stride));
        out.push_back(x);
    };
    // An equality between a column of the new table and an expression of
    // the earlier ones is answered by a hash of the new table.
    const Expr* rightKey = nullptr;
    const Expr* leftKey = nullptr;
    if (join.on && join.on->kind == Expr::Eq) {
        const Expr* a = join.on->args[0].get();
        const Expr* b = join.on->args[1].get();
        if (b->kind == Expr::Column && b->depth == 0 && b->source == si) std::swap(a, b);
        if (a->kind == Expr::Column && a->depth == 0 && a->source == si && !refersTo(*b, si)) {
            rightKey = a;
            leftKey = b;
        }
    }
    // Two fields of numbers, or two of dates: the keys come from the
    // record bytes.
    const FieldDesc* leftField = nullptr;
    std::optional<NumberKeys> byNumber;
    if (fastPaths_ && rightKey && leftKey->kind == Expr::Column && leftKey->depth == 0) {
        const FieldDesc& rf = rt.header.fields[size_t(rightKey->field)];
        const FieldDesc& lf = scope.sources[size_t(leftKey->source)].data->header.fields[size_t(leftKey->field)];
        auto numeric = [](char t) { return t == 'N' || t == 'F'; };
        if ((numeric(rf.type) && numeric(lf.type)) || (rf.type == 'D' && lf.type == 'D')) {
            leftField = &lf;
            byNumber.emplace(rt, rf, right);
        }
    }
    // Otherwise numbers and dates are hashed as numbers (a date by its
    // day), texts by their text; a text never meets a number here.
    QHash<QString, std::vector<qint32>> hash;
    std::unordered_map<double, std::vector<qint32>> numbers;
    const char keyType = rightKey ? rt.header.fields[size_t(rightKey->field)].type : 0;
    const bool numericKey = keyType == 'N' || keyType == 'F' || keyType == 'D';
    auto numberOf = [](const Value& v) { return v.kind == Value::Date ? double(v.day) : v.num; };
    if (rightKey && !byNumber) {
        for (qint32 x : right) {
            const Value v = rt.value(quint32(x), rightKey->field);
            if (v.isNull())
                continue;
            if (numericKey && v.kind != Value::Text)
                numbers[numberOf(v)].push_back(x);
            else
                hash[groupKey({v.kind == Value::Text ? v : Value::ofNumber(numberOf(v))})].push_back(x);
        }
    }
    for (size_t r = 0; r < rows.size(); r += stride) {
        setRecs(&rows[r], stride);
        bool matched = false;
        auto consider = [&](qint32 x) {
            recs[size_t(si)] = rt.record(quint32(x));
            if (join.type == Join::Cross || !join.on || test(*join.on, ctx)) {
                pushRow(r, x);
                rightMatched[size_t(x)] = 1;
                matched = true;
            }
        };
        if (byNumber) {
            const char* left = recs[size_t(leftKey->source)];
            double key;
            if (left && numberKey(*leftField, left, key))
                byNumber->forEach(key, [&](qint32 x) {
                    pushRow(r, x);
                    rightMatched[size_t(x)] = 1;
                    matched = true;
                });
        } else if (rightKey) {
            const Value v = eval(*leftKey, ctx);
            if (v.isNull()) {
            } else if (numericKey && v.kind != Value::Text) {
                auto it = numbers.find(numberOf(v));
                if (it != numbers.end())
                    for (qint32 x : it->second)
                        consider(x);
            } else {
                const QString k = groupKey({v.kind == Value::Text ? v : Value::ofNumber(numberOf(v))});
                auto it = hash.constFind(k);
                if (it != hash.constEnd())
                    for (qint32 x : *it)
                        consider(x);
            }
        } else {
            for (qint32 x : right)
                consider(x);
        }
        if (!matched && (join.type == Join::Left || join.type == Join::Full))
            pushRow(r, -1);
    }
    if (join.type == Join::Right || join.type == Join::Full)
        for (qint32 x : right)
            if (!rightMatched[size_t(x)])
                pushRow(size_t(-1), x);
    return out;
}

std::vector<qint32> Evaluator::rowsWhere(const Expr* where, const Scope& scope, const RowCtx* outer)
{
    if (!where)
        return liveRows(*scope.sources[0].data);
    // A WHERE made of record tests is run test by test, without the
    // values of the general evaluation.
    std::vector<const Expr*> tests;
    const bool direct = recordTests(*where, scope, outer, tests);
    auto keep = [&](const RowCtx& c) { return direct ? passes(tests, c) : test(*where, c); };
    std::vector<quint32> candidates;
    if (indexedRows(*where, scope, outer, candidates)
        || (direct && indexes_ && rangeCandidates(*indexes_, *scope.sources[0].data, 0, tests, candidates)))
        return scanRows(scope, 0, outer, direct, keep, &candidates);
    return scanRows(scope, 0, outer, direct, keep);
}

std::vector<qint32> Evaluator::sourceRows(Select& s, const Scope& scope, const RowCtx* outer)
{
    const size_t n = scope.sources.size();
    if (n == 1)
        return rowsWhere(s.where.get(), scope, outer);
    std::vector<const char*> recs(n, nullptr);
    RowCtx ctx{&scope, recs.data(), outer, nullptr};
    auto setRecs = [&](const qint32* row, size_t width) {
        for (size_t i = 0; i < n; ++i)
            recs[i] = (i < width && row[i] >= 0) ? scope.sources[i].data->record(quint32(row[i])) : nullptr;
    };
    std::vector<std::vector<qint32>> narrowed;
    std::vector<char> tested;
    const bool isNarrowed = narrowSources(s, scope, outer, narrowed, tested);
    auto rowsOf = [&](size_t k) { return isNarrowed ? std::move(narrowed[k]) : liveRows(*scope.sources[k].data); };
    // Tables side by side, and joins whose conditions each name only the
    // table they join (CROSS JOIN, ON 1=1, ON X.N > 0), make a number of rows
    // known before any pair is made: past the bound they are refused then,
    // not after the work.
    const bool productOnly = std::all_of(s.joins.begin(), s.joins.end(), [&](const Join& j) {
        return j.type == Join::Cross || !j.on || namesOnly(*j.on, int(s.from.size() + size_t(&j - s.joins.data())));
    });
    if (productOnly) {
        auto each = [&](size_t k, auto&& f) {
            const TableData& t = *scope.sources[k].data;
            if (isNarrowed) {
                for (qint32 x : narrowed[k])
                    f(quint32(x));
            } else {
                for (quint32 i = 0; i < t.count(); ++i)
                    if (!t.deleted(i))
                        f(i);
            }
        };
        auto live = [&](size_t k) {
            double count = 0;
            each(k, [&](quint32) { ++count; });
            return count;
        };
        double size = live(0);
        for (size_t k = 1; k < s.from.size(); ++k) {
            size *= live(k);
            if (size * double(k + 1) > double(kMaxRowCells))
                checkRowCells(size_t(std::min(size * double(k + 1), 1e18)));
        }
        for (size_t j = 0; j < s.joins.size(); ++j) {
            const Join& join = s.joins[j];
            const size_t si = s.from.size() + j;
            const TableData& rt = *scope.sources[si].data;
            double right = 0, passing = 0;
            std::fill(recs.begin(), recs.end(), nullptr);
            each(si, [&](quint32 x) {
                ++right;
                recs[si] = rt.record(x);
                if (join.type == Join::Cross || !join.on || test(*join.on, ctx))
                    ++passing;
            });
            const double left = size;
            const double unmatchedRight = left > 0 ? right - passing : right;
            size = join.type == Join::Left || join.type == Join::Full ? (passing > 0 ? left * passing : left) : left * passing;
            if (join.type == Join::Right || join.type == Join::Full)
                size += unmatchedRight;
            const double cells = size * double(si + 1);
            if (cells > double(kMaxRowCells))
                checkRowCells(size_t(std::min(cells, 1e18)));
        }
    }
    std::vector<qint32> rows = rowsOf(0);
    size_t stride = 1;
    for (size_t k = 1; k < s.from.size(); ++k) {
        const std::vector<qint32> right = rowsOf(k);
        // A product of tables without a join condition grows fast.
        const double cells = double(rows.size() / stride) * double(right.size()) * double(stride + 1);
        if (cells > double(kMaxRowCells))
            checkRowCells(size_t(std::min(cells, 1e18)));
        std::vector<qint32> out;
        for (size_t r = 0; r < rows.size(); r += stride)
            for (qint32 x : right) {
                out.insert(out.end(), rows.begin() + qsizetype(r), rows.begin() + qsizetype(r + stride));
                out.push_back(x);
            }
        rows.swap(out);
        ++stride;
    }
    for (size_t j = 0; j < s.joins.size(); ++j) {
        const int si = int(s.from.size() + j);
        rows = joinRows(s.joins[j], si, scope, rows, stride, rowsOf(size_t(si)), recs, ctx);
        ++stride;
    }
    if (!s.where)
        return rows;
    std::vector<qint32> kept;
    for (size_t r = 0; r < rows.size(); r += stride) {
        bool pass = true;
        if (isNarrowed) {
            for (size_t k = 0; k < n && pass; ++k)
                pass = !tested[k] || rows[r + k] >= 0;
        } else {
            setRecs(&rows[r], stride);
            pass = test(*s.where, ctx);
        }
        if (pass)
            kept.insert(kept.end(), rows.begin() + qsizetype(r), rows.begin() + qsizetype(r + stride));
    }
    return kept;
}

} // namespace db
