// Row sources of a statement: FROM (tables side by side), the joins and
// WHERE, flattened to one record number per source and row.
#include "platform/dbengine/Error.h"
#include "platform/dbengine/SelectRun.h"
#include <QHash>

namespace db {

namespace {

// Collects the record numbers of the rows not marked deleted, in stored order. The joins work on
// these numbers instead of on copies of the records.
std::vector<qint32> liveRows(const TableData& t)
{
    std::vector<qint32> v;
    v.reserve(t.count());
    for (quint32 i = 0; i < t.count(); ++i)
        if (!t.deleted(i))
            v.push_back(qint32(i));
    return v;
}

// Tells whether a column of the given source is read at this statement's own level. A column with
// another depth belongs to an enclosing statement and does not count, even when its source number
// is the same.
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

} // namespace

// The result is one flat list with one number for each source of a row, in the order of
// scope.sources; -1 means that the source has no record in that row. With two sources, {0, 3, 1,
// -1} is two rows: records 0 and 3, then record 1 without a partner.
std::vector<qint32> Evaluator::sourceRows(Select& s, const Scope& scope, const RowCtx* outer)
{
    const size_t n = scope.sources.size();
    std::vector<const char*> recs(n, nullptr);
    // ctx points into recs, so writing an entry of recs changes the row that test and eval see.
    // recs must keep its size from here on.
    RowCtx ctx{&scope, recs.data(), outer, nullptr};
    const TableData& t0 = *scope.sources[0].data;
    // A single table needs no combining: it is scanned and filtered in one pass, and the rows
    // refused by WHERE are never stored.
    if (n == 1) {
        std::vector<qint32> rows;
        rows.reserve(t0.count());
        for (quint32 i = 0; i < t0.count(); ++i) {
            const char* r = t0.record(i);
            if (r[0] == '*')
                continue;
            recs[0] = r;
            if (s.where && !test(*s.where, ctx))
                continue;
            rows.push_back(qint32(i));
        }
        return rows;
    }
    // Writes all n entries, not just the first `width`, so a source not joined yet is null instead
    // of keeping the record of an earlier row.
    auto setRecs = [&](const qint32* row, size_t width) {
        for (size_t i = 0; i < n; ++i)
            recs[i] = (i < width && row[i] >= 0) ? scope.sources[i].data->record(quint32(row[i])) : nullptr;
    };
    std::vector<qint32> rows = liveRows(t0);
    size_t stride = 1;
    // Each step puts every live row of the next table beside every row so far. Rows {0, 1} and
    // right {5, 7} give {0,5, 0,7, 1,5, 1,7}, and stride goes from 1 to 2.
    for (size_t k = 1; k < s.from.size(); ++k) {
        const std::vector<qint32> right = liveRows(*scope.sources[k].data);
        // A product of tables without a join condition grows fast; past this
        // it would only exhaust the memory.
        if (double(rows.size() / stride) * double(right.size()) > 2e7)
            throw Error(QStringLiteral("Combinatia tabelelor din FROM ar avea prea multe randuri; legati-le printr-o conditie JOIN ... ON."));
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
        const Join& join = s.joins[j];
        const int si = int(s.from.size() + j);
        const TableData& rt = *scope.sources[size_t(si)].data;
        const std::vector<qint32> right = liveRows(rt);
        // Indexed by record number, not by position in `right`, so it has room for the deleted
        // records too.
        std::vector<char> rightMatched(rt.count(), 0);
        std::vector<qint32> out;
        // r is the offset of an earlier row in `rows`, or size_t(-1) for none, which writes -1 for
        // each earlier source. x is the record of the new table, or -1.
        auto pushRow = [&](size_t r, qint32 x) {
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
            // The new table's column may stand on either side of the equality; the swap brings it
            // to `a`. If `b` reads the new table as well, no key is set and every pair is tested
            // below.
            if (b->kind == Expr::Column && b->depth == 0 && b->source == si) std::swap(a, b);
            if (a->kind == Expr::Column && a->depth == 0 && a->source == si && !refersTo(*b, si)) {
                rightKey = a;
                leftKey = b;
            }
        }
        QHash<QString, std::vector<qint32>> hash;
        if (rightKey) {
            for (qint32 x : right) {
                const Value v = rt.value(quint32(x), rightKey->field);
                // Nulls stay out of the hash, so they match nothing. Dates and booleans are keyed
                // as numbers, and the lookup below must build its key in the same way.
                if (!v.isNull())
                    hash[groupKey({v.kind == Value::Text ? v : Value::ofNumber(v.kind == Value::Date ? double(v.day) : v.num)})].push_back(x);
            }
        }
        for (size_t r = 0; r < rows.size(); r += stride) {
            setRecs(&rows[r], stride);
            bool matched = false;
            // A hash hit is only a candidate: the ON condition is still tested in full before the
            // pair is kept.
            auto consider = [&](qint32 x) {
                recs[size_t(si)] = rt.record(quint32(x));
                if (join.type == Join::Cross || !join.on || test(*join.on, ctx)) {
                    pushRow(r, x);
                    rightMatched[size_t(x)] = 1;
                    matched = true;
                }
            };
            if (rightKey) {
                const Value v = eval(*leftKey, ctx);
                if (!v.isNull()) {
                    const QString k = groupKey({v.kind == Value::Text ? v : Value::ofNumber(v.kind == Value::Date ? double(v.day) : v.num)});
                    auto it = hash.constFind(k);
                    if (it != hash.constEnd())
                        for (qint32 x : *it)
                            consider(x);
                }
            } else {
                for (qint32 x : right)
                    consider(x);
            }
            // A left row without a partner is kept once. A null key ends here too, since it
            // skipped the lookup.
            if (!matched && (join.type == Join::Left || join.type == Join::Full))
                pushRow(r, -1);
        }
        // These rows can be told only after all left rows have been tried, so they come last, in
        // stored order.
        if (join.type == Join::Right || join.type == Join::Full)
            for (qint32 x : right)
                if (!rightMatched[size_t(x)])
                    pushRow(size_t(-1), x);
        // The rows are now one number wider, so the swap and the new stride belong together.
        rows.swap(out);
        ++stride;
    }
    if (!s.where)
        return rows;
    // WHERE runs after all the joins, so it also sees the rows filled up with -1, whose records
    // are null.
    std::vector<qint32> kept;
    for (size_t r = 0; r < rows.size(); r += stride) {
        setRecs(&rows[r], stride);
        if (test(*s.where, ctx))
            kept.insert(kept.end(), rows.begin() + qsizetype(r), rows.begin() + qsizetype(r + stride));
    }
    return kept;
}

} // namespace db
