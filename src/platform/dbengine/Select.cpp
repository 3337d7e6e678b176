// Row sources (FROM, JOIN, WHERE) and the SELECT statement.
#include "platform/dbengine/Evaluator.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/TablePath.h"
#include "platform/dbengine/TextCodec.h"
#include <QSet>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <algorithm>
#include <numeric>

namespace db {

namespace {

// Lists the records not marked deleted, in file order. The numbers are signed because the joined
// rows built from them use -1 for "no record".
std::vector<qint32> liveRows(const TableData& t)
{
    std::vector<qint32> v;
    v.reserve(t.count());
    for (quint32 i = 0; i < t.count(); ++i)
        if (!t.deleted(i))
            v.push_back(qint32(i));
    return v;
}

// Tells whether an expression reads a column of the given source of its own statement; a column
// with another depth belongs to an enclosing statement and does not count. The join code asks this
// to know whether a key can be computed before a record of the new table is chosen.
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

// Turns a tuple into one text usable as a hash key. The kind digit keeps the number 5 apart from
// the text "5", the dropped trailing blanks make "AB" and "AB  " the same key, and the closing
// separator keeps ("AB", "C") apart from ("A", "BC").
QString groupKey(const std::vector<Value>& vals)
{
    QString k;
    for (const auto& v : vals) {
        k += QChar(u'0' + v.kind);
        const QString t = valueToText(v);
        k += withoutTrailingBlanks(t);
        k += QChar(0x1F);
    }
    return k;
}

// Mixes the values in order, so (1, 2) and (2, 1) normally differ. The hash tables below compare
// hashes before values, so tuples that count as equal must hash equally: that is why trailing
// blanks are left out here too.
size_t hashTuple(const std::vector<Value>& vals)
{
    size_t h = 1469598103934665603ull;
    for (const auto& v : vals) {
        size_t x;
        switch (v.kind) {
        case Value::Text: x = qHash(withoutTrailingBlanks(v.text)); break;
        case Value::Number: case Value::Bool: x = qHash(v.num); break;
        case Value::Date: x = qHash(v.day); break;
        default: x = 0; break;
        }
        h = (h ^ x) * 1099511628211ull;
    }
    return h;
}

// The first differing value decides. If one tuple is longer, only the common length is compared.
int compareTuples(const std::vector<Value>& a, const std::vector<Value>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int c = compareForSort(a[i], b[i]);
        if (c)
            return c;
    }
    return 0;
}

} // namespace

// Returns the rows left after FROM, JOIN and WHERE as one flat list of record numbers, one per
// source and row. With three sources the entries 4, 7, -1 are one row: record 4 of the first
// table, record 7 of the second and no record of the third. Callers step through the list by the
// number of sources.
std::vector<qint32> Evaluator::sourceRows(Select& s, const Scope& scope, const RowCtx* outer)
{
    const size_t n = scope.sources.size();
    std::vector<const char*> recs(n, nullptr);
    // The context points into recs, so writing a new record pointer there changes the row that
    // expressions read. The vector must not be resized while the context is in use.
    RowCtx ctx{&scope, recs.data(), outer, nullptr};
    const TableData& t0 = *scope.sources[0].data;
    if (n == 1) {
        std::vector<qint32> rows;
        rows.reserve(t0.count());
        for (quint32 i = 0; i < t0.count(); ++i) {
            const char* r = t0.record(i);
            // A '*' in the first byte marks a deleted record; it is skipped before WHERE is
            // evaluated on it.
            if (r[0] == '*')
                continue;
            recs[0] = r;
            if (s.where && !test(*s.where, ctx))
                continue;
            rows.push_back(qint32(i));
        }
        return rows;
    }
    // Sources from width on are set to null, so a join condition sees only the tables joined so
    // far; a -1 left by an outer join becomes null as well.
    auto setRecs = [&](const qint32* row, size_t width) {
        for (size_t i = 0; i < n; ++i)
            recs[i] = (i < width && row[i] >= 0) ? scope.sources[i].data->record(quint32(row[i])) : nullptr;
    };
    std::vector<qint32> rows = liveRows(t0);
    // The number of entries per row in rows; it grows by one with each table added, and every loop
    // over rows must use its current value.
    size_t stride = 1;
    for (size_t k = 1; k < s.from.size(); ++k) {
        // The estimate is computed in doubles so that it cannot overflow. 5000 rows by 4000 give
        // exactly 2e7 and pass; 5000 by 4001 are refused before anything is built.
        const std::vector<qint32> right = liveRows(*scope.sources[k].data);
        // A product of tables without a join condition grows fast; past this
        // it would only exhaust the memory.
        if (double(rows.size() / stride) * double(right.size()) > 2e7)
            throw Error(QStringLiteral("Combinatia tabelelor din FROM ar avea prea multe randuri; legati-le printr-o conditie JOIN ... ON."));
        // Each row so far is repeated once for each record of the new table, so the first table
        // varies slowest: {1, 2} with {8, 9} gives 1,8 1,9 2,8 2,9.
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
        // The joined tables follow the FROM tables in the scope: with two tables in FROM the first
        // join is source 2.
        const int si = int(s.from.size() + j);
        const TableData& rt = *scope.sources[size_t(si)].data;
        const std::vector<qint32> right = liveRows(rt);
        // Indexed by record number, not by position in right, so it needs a place for deleted
        // records too.
        std::vector<char> rightMatched(rt.count(), 0);
        std::vector<qint32> out;
        // Appends one joined row. size_t(-1) for r stands for a missing left side and fills it
        // with -1 entries; an x of -1 stands for a missing record of the new table.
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
            // The condition may be written either way round, so A.ID = B.ID and B.ID = A.ID both
            // end with the new table's column in a.
            if (b->kind == Expr::Column && b->depth == 0 && b->source == si) std::swap(a, b);
            if (a->kind == Expr::Column && a->depth == 0 && a->source == si && !refersTo(*b, si)) {
                rightKey = a;
                leftKey = b;
            }
        }
        QHash<QString, std::vector<qint32>> hash;
        if (rightKey) {
            for (qint32 x : right) {
                // Rows with a NULL key stay out of the hash, so they match nothing and only an
                // outer join can bring them in. Numbers, dates and logical values are all keyed as
                // numbers; the lookup below must convert in the same way or equal keys would miss
                // each other.
                const Value v = rt.value(quint32(x), rightKey->field);
                if (!v.isNull())
                    hash[groupKey({v.kind == Value::Text ? v : Value::ofNumber(v.kind == Value::Date ? double(v.day) : v.num)})].push_back(x);
            }
        }
        for (size_t r = 0; r < rows.size(); r += stride) {
            setRecs(&rows[r], stride);
            bool matched = false;
            // Tests one candidate record. The whole ON condition is evaluated even for records
            // found by the hash, so the hash narrows the search but does not decide a match.
            auto consider = [&](qint32 x) {
                recs[size_t(si)] = rt.record(quint32(x));
                if (join.type == Join::Cross || !join.on || test(*join.on, ctx)) {
                    pushRow(r, x);
                    rightMatched[size_t(x)] = 1;
                    matched = true;
                }
            };
            if (rightKey) {
                // The left key is evaluated once per left row, while the new table has no record
                // set yet; refersTo() was asked for this reason.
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
            // LEFT and FULL keep a row without a partner, with -1 in the new table's place.
            if (!matched && (join.type == Join::Left || join.type == Join::Full))
                pushRow(r, -1);
        }
        // The unmatched records of the new table can be known only after the last left row, so
        // they come at the end, in file order.
        if (join.type == Join::Right || join.type == Join::Full)
            for (qint32 x : right)
                if (!rightMatched[size_t(x)])
                    pushRow(size_t(-1), x);
        rows.swap(out);
        ++stride;
    }
    if (!s.where)
        return rows;
    // With several tables WHERE runs after all the joins, so it also sees the rows an outer join
    // filled up and can drop them or pick them out.
    std::vector<qint32> kept;
    for (size_t r = 0; r < rows.size(); r += stride) {
        setRecs(&rows[r], stride);
        if (test(*s.where, ctx))
            kept.insert(kept.end(), rows.begin() + qsizetype(r), rows.begin() + qsizetype(r + stride));
    }
    return kept;
}

// Works out the name, type and width of an output column from the expression alone, before any row
// is read. A name left empty is filled in by select().
ResultSet::Column Evaluator::describe(const Expr& e, const Scope& scope) const
{
    ResultSet::Column c;
    switch (e.kind) {
    case Expr::Column: {
        const Scope* sc = &scope;
        // Each depth step goes one statement outwards, to the scope in which the column was bound.
        for (int d = 0; d < e.depth && sc; ++d)
            sc = sc->outer;
        const FieldDesc& f = sc->sources[size_t(e.source)].data->header.fields[size_t(e.field)];
        c.name = f.name;
        c.type = f.type;
        c.width = f.width;
        c.decimals = f.decimals;
        return c;
    }
    case Expr::Aggregate:
        // MAX and MIN return one of their argument's values and so keep its type: the MAX of a
        // date column is still a date. The other aggregates are described as numbers with four
        // decimals.
        if (e.name == QLatin1String("COUNT")) { c.type = 'N'; c.width = 10; }
        else if (e.name == QLatin1String("MAX") || e.name == QLatin1String("MIN")) c = describe(*e.args[0], scope);
        else { c.type = 'N'; c.width = 20; c.decimals = 4; }
        c.name = e.name;
        return c;
    case Expr::Cast:
        c.type = e.option.isEmpty() ? 'C' : e.option.at(0).toLatin1();
        c.width = e.castWidth;
        c.decimals = e.castDecimals;
        if (c.type == 'F') { c.width = 20; c.decimals = 4; }
        return c;
    case Expr::Extract: c.type = 'N'; c.width = 4; return c;
    case Expr::Func:
    case Expr::Trim:
        // The text keeps the width of its first argument, so UPPER of a 30-character field is
        // again C 30; 254 is used when the argument gives no width.
        c = describe(*e.args[0], scope);
        c.type = 'C';
        c.decimals = 0;
        if (c.width <= 0) c.width = 254;
        return c;
    case Expr::Concat: c.type = 'C'; c.width = 254; return c;
    case Expr::Literal:
    case Expr::Param:
        // A parameter is described as text whatever is bound to it. A text literal is as wide as
        // its characters, and at least 1, so an empty literal still gives a usable column.
        c.type = e.kind == Expr::Literal && e.literal.kind == Value::Number ? 'N' : (e.kind == Expr::Literal && e.literal.kind == Value::Date ? 'D' : 'C');
        c.width = c.type == 'N' ? 20 : (c.type == 'D' ? 8 : std::max<int>(1, int(e.literal.text.size())));
        return c;
    case Expr::Add: case Expr::Sub: case Expr::Mul: case Expr::Div: case Expr::Neg:
        c.type = 'N'; c.width = 20; c.decimals = 4; return c;
    case Expr::SubQuery:
        // The subquery's first column must be described in the subquery's own scope, which its
        // plan keeps. Until there is such a plan the column passes for a text of 254.
        if (e.sub && !e.sub->items.empty() && e.sub->items[0].expr) {
            auto it = plans_.find(e.sub.get());
            if (it != plans_.end() && !it->second->scope.sources.empty())
                return describe(*e.sub->items[0].expr, it->second->scope);
        }
        c.type = 'C'; c.width = 254; return c;
    default:
        c.type = 'L'; c.width = 1; return c;
    }
}

// Runs one SELECT: names are bound and the output, grouping and sort keys settled first, then
// sourceRows() finds the rows, and one of several paths builds the result. A plain one-table query
// returns copied records, a DISTINCT on text fields works on record bytes, and everything else is
// evaluated value by value. outer and outerCtx give a subquery the names and the current row of
// the statement around it.
std::shared_ptr<ResultSet> Evaluator::select(Select& s, const Scope* outer, const RowCtx* outerCtx)
{
    Scope scope;
    buildScope(s, scope, outer);
    for (auto& j : s.joins)
        if (j.on)
            bind(*j.on, scope);
    if (s.where) {
        bind(*s.where, scope);
        if (hasAggregate(*s.where))
            throw Error(QStringLiteral("Functiile de agregare nu sunt permise in WHERE."));
    }

    // Output columns; * and q.* stand for the fields of their tables.
    struct Out { Expr* expr = nullptr; int source = -1, field = -1; ResultSet::Column meta; };
    std::vector<Out> outs;
    // outs keeps bare pointers to these expressions, so they must live until the last row is
    // evaluated. Growing the vector moves the owning pointers, not the expressions.
    std::vector<ExprPtr> owned;   // column references made for *
    std::vector<Expr*> aggs;
    for (auto& it : s.items) {
        if (it.star) {
            bool any = false;
            for (size_t si = 0; si < scope.sources.size(); ++si) {
                const Source& src = scope.sources[si];
                if (!it.starQualifier.isEmpty() && !src.matches(it.starQualifier))
                    continue;
                any = true;
                for (size_t f = 0; f < src.data->header.fields.size(); ++f) {
                    auto e = std::make_unique<Expr>();
                    e->kind = Expr::Column;
                    e->name = src.data->header.fields[f].name;
                    e->source = int(si);
                    e->field = int(f);
                    Out o;
                    o.expr = e.get();
                    o.source = int(si);
                    o.field = int(f);
                    o.meta = describe(*e, scope);
                    owned.push_back(std::move(e));
                    outs.push_back(o);
                }
            }
            if (!any)
                throw Error(QStringLiteral("Tabela sau aliasul %1 nu apare in instructiune.").arg(it.starQualifier));
            continue;
        }
        bind(*it.expr, scope);
        collectAggregates(*it.expr, aggs);
        Out o;
        o.expr = it.expr.get();
        // Only a plain column of this statement gets a source and field; anything else keeps -1,
        // which later rules out copying raw records.
        if (o.expr->kind == Expr::Column && o.expr->depth == 0) {
            o.source = o.expr->source;
            o.field = o.expr->field;
        }
        o.meta = describe(*o.expr, scope);
        // An alias wins, then a plain column's own name, then the aggregate's name. Other
        // expressions are named by position: in SELECT A, UPPER(B) the second column is EXPR2.
        // Names may repeat, as two COUNT columns do.
        if (!it.alias.isEmpty())
            o.meta.name = it.alias.toUpper();
        else if (o.meta.name.isEmpty() || o.expr->kind != Expr::Column)
            o.meta.name = o.expr->kind == Expr::Aggregate ? o.expr->name : QStringLiteral("EXPR%1").arg(outs.size() + 1);
        outs.push_back(o);
    }
    // GROUP BY may name an output alias.
    std::vector<const Expr*> groupExprs;
    for (auto& g : s.groupBy) {
        const Expr* aliased = nullptr;
        // An alias is looked for only when the name is unqualified, and only among computed items.
        // Such an item was bound with the select list, so it is used as it is; any other name is
        // bound as an ordinary column.
        if (g->kind == Expr::Column && g->qualifier.isEmpty())
            for (auto& it : s.items)
                if (!it.star && !it.alias.isEmpty() && it.expr->kind != Expr::Column
                    && it.alias.compare(g->name, Qt::CaseInsensitive) == 0)
                    aliased = it.expr.get();
        if (aliased) {
            groupExprs.push_back(aliased);
        } else {
            bind(*g, scope);
            groupExprs.push_back(g.get());
        }
    }
    if (s.having) {
        bind(*s.having, scope);
        collectAggregates(*s.having, aggs);
    }
    // ORDER BY: an output column (by name, alias or position) or an expression.
    struct Key { int out = -1; Expr* expr = nullptr; bool desc = false; };
    std::vector<Key> keys;
    for (auto& o : s.orderBy) {
        Key k;
        k.desc = o.desc;
        Expr& e = *o.expr;
        // Positions count from 1: ORDER BY 2 means outs[1], while 0 or a number past the last
        // column is refused.
        if (e.kind == Expr::Literal && e.literal.kind == Value::Number) {
            const qint64 pos = clampedWhole(e.literal.num) - 1;
            if (pos < 0 || pos >= int(outs.size()))
                throw Error(QStringLiteral("ORDER BY %1: coloana nu exista.").arg(formatNumber(e.literal.num)));
            k.out = int(pos);
        } else if (e.kind == Expr::Column && e.qualifier.isEmpty()) {
            // Output names take precedence over table fields, and the first of several equal names
            // is used. A qualified name skips this search and is bound to its table.
            for (size_t i = 0; i < outs.size(); ++i)
                if (outs[i].meta.name.compare(e.name, Qt::CaseInsensitive) == 0) {
                    k.out = int(i);
                    break;
                }
        }
        // A key such as SUM(X) may bring in an aggregate that the select list does not have, so it
        // must be collected before the slots are numbered below.
        if (k.out < 0) {
            bind(e, scope);
            collectAggregates(e, aggs);
            k.expr = &e;
        }
        keys.push_back(k);
    }
    // The slot is the aggregate's place in the list of values computed for each group, which is
    // how an expression finds its result.
    for (size_t i = 0; i < aggs.size(); ++i)
        aggs[i]->aggSlot = int(i);
    // An aggregate without GROUP BY also groups: all the rows then form a single group.
    const bool grouped = !s.groupBy.empty() || !aggs.empty();

    auto rs = std::make_shared<ResultSet>();
    for (const auto& o : outs)
        rs->columns_.push_back(o.meta);

    std::vector<qint32> rows = sourceRows(s, scope, outerCtx);
    const size_t n = scope.sources.size();
    std::vector<const char*> recs(n, nullptr);
    auto setRecs = [&](const qint32* row) {
        for (size_t i = 0; i < n; ++i)
            recs[i] = row[i] >= 0 ? scope.sources[i].data->record(quint32(row[i])) : nullptr;
    };

    // Raw records can stand for the result only when each output column is a stored field of the
    // single table and no rows are merged.
    bool rawEligible = n == 1 && !grouped && !s.distinct;
    for (const auto& o : outs)
        if (o.source != 0 || o.field < 0)
            rawEligible = false;

    const size_t nk = keys.size();
    // Key k of row r is at r * nk + k: with two keys, row 3 has its keys at 6 and 7.
    std::vector<Value> keyVals;   // nk per output row
    // Declared ahead because sortPerm calls it; it is assigned below, before the first sort.
    std::function<std::vector<quint32>(std::vector<quint32>)> sortRows;
    auto sortPerm = [&](size_t count) {
        std::vector<quint32> perm(count);
        std::iota(perm.begin(), perm.end(), 0u);
        if (nk == 0)
            return perm;
        return sortRows(std::move(perm));
    };
    auto sortRowsImpl = [&](std::vector<quint32> perm) {
        // Numbers and dates (the usual keys) sort as plain doubles.
        bool numeric = true;
        // One text among the keys is enough to leave the fast path, as a text has no place in an
        // array of doubles.
        for (quint32 r : perm)
            for (size_t k = 0; k < nk && numeric; ++k)
                if (keyVals[r * nk + k].kind == Value::Text)
                    numeric = false;
        if (numeric) {
            std::vector<double> dk(keyVals.size());
            // NULL becomes minus infinity, so it comes first in ascending order and last in
            // descending order; a date is compared by its day number.
            for (size_t i = 0; i < keyVals.size(); ++i) {
                const Value& v = keyVals[i];
                dk[i] = v.kind == Value::Null ? -std::numeric_limits<double>::infinity() : (v.kind == Value::Date ? double(v.day) : v.num);
            }
            // The sort is stable, so rows with equal keys keep the order in which they were found.
            std::stable_sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
                for (size_t k = 0; k < nk; ++k) {
                    const double x = dk[a * nk + k], y = dk[b * nk + k];
                    if (x != y)
                        return keys[k].desc ? x > y : x < y;
                }
                return false;
            });
            return perm;
        }
        // A single text key (a name, a street) sorts on views of its text.
        bool oneText = nk == 1;
        // With a single key the row number is itself the index into keyVals.
        for (quint32 r : perm)
            if (oneText && keyVals[r].kind != Value::Text && keyVals[r].kind != Value::Null)
                oneText = false;
        if (oneText) {
            // The views refer to the texts in keyVals, which must stay unchanged until the sort
            // ends.
            std::vector<QStringView> views(keyVals.size());
            std::vector<char> nulls(keyVals.size());
            for (size_t i = 0; i < keyVals.size(); ++i) {
                nulls[i] = keyVals[i].isNull();
                if (!nulls[i])
                    views[i] = withoutTrailingBlanks(keyVals[i].text);
            }
            const bool desc = keys[0].desc;
            std::stable_sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
                // NULLs are placed as in the numeric sort: before all texts when ascending, after
                // them when descending. Two NULLs are equal, so neither goes before the other.
                if (nulls[a] || nulls[b])
                    return desc ? (nulls[b] && !nulls[a]) : (nulls[a] && !nulls[b]);
                const int c = views[a].compare(views[b], Qt::CaseSensitive);
                return desc ? c > 0 : c < 0;
            });
            return perm;
        }
        // Several keys with a text among them, or one key of mixed kinds, are compared value by
        // value; the first key that differs decides.
        std::stable_sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
            for (size_t k = 0; k < nk; ++k) {
                const int c = compareForSort(keyVals[a * nk + k], keyVals[b * nk + k]);
                if (c)
                    return keys[k].desc ? c > 0 : c < 0;
            }
            return false;
        });
        return perm;
    };
    sortRows = sortRowsImpl;

    if (rawEligible) {
        // The rows are copied out of the file in their final order, so the
        // result needs neither the file nor its lock once it is built.
        const TableData& t = *scope.sources[0].data;
        std::vector<quint32> order;
        if (nk) {
            keyVals.resize(rows.size() * nk);
            RowCtx ctx{&scope, recs.data(), outerCtx, nullptr};
            // A key that is an output column is read straight from its field. An expression is
            // read through the context, so recs[0] has to point to the row first.
            for (size_t r = 0; r < rows.size(); ++r) {
                recs[0] = t.record(quint32(rows[r]));
                for (size_t k = 0; k < nk; ++k)
                    keyVals[r * nk + k] = keys[k].out >= 0 ? t.value(quint32(rows[r]), outs[size_t(keys[k].out)].field)
                                                           : eval(*keys[k].expr, ctx);
            }
            order = sortPerm(rows.size());
        } else {
            order.resize(rows.size());
            std::iota(order.begin(), order.end(), 0u);
        }
        const size_t width = size_t(t.header.recordLength);
        // The buffer holds whole records, with the leading deletion byte and the fields the query
        // did not name, so the offsets in the table's header stay valid.
        auto buf = allocateRecords(rows.size() * width);
        auto copyRange = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                std::memcpy(buf.get() + i * width, t.record(quint32(rows[order[i]])), width);
        };
        // A big copy (the whole registry) is shared out to the cores: most of
        // its time goes to the kernel clearing fresh pages.
        const size_t bytes = order.size() * width;
        // hardware_concurrency() may answer 0 when the number is unknown, hence the lower bound of
        // 1.
        const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        if (bytes >= (size_t(32) << 20) && cores > 1) {
            std::vector<std::thread> workers;
            // The step is rounded up so that no row is left over: 10 rows on 4 cores give 0-3,
            // 3-6, 6-9 and 9-10. The ranges do not overlap, so the threads write without a lock,
            // and the calling thread copies the first one itself.
            const size_t step = (order.size() + cores - 1) / cores;
            for (unsigned c = 1; c < cores; ++c)
                workers.emplace_back(copyRange, std::min(order.size(), c * step), std::min(order.size(), (c + 1) * step));
            copyRange(0, std::min(order.size(), step));
            for (auto& w : workers)
                w.join();
        } else {
            copyRange(0, order.size());
        }
        // The copy shares ownership of the buffer, so the records live as long as the result. Its
        // record count is that of the selected rows, not the file's.
        auto copy = std::make_shared<TableData>();
        copy->path = t.path;
        copy->header = t.header;
        copy->header.recordCount = quint32(rows.size());
        copy->codec = t.codec;
        copy->base = buf.get();
        copy->owner = buf;
        rs->rawMode_ = true;
        rs->raw_ = copy;
        for (size_t i = 0; i < outs.size(); ++i)
            rs->columns_[i].rawField = outs[i].field;
        // The records are already in their final order, so row i is simply record i.
        rs->recs_.resize(rows.size());
        std::iota(rs->recs_.begin(), rs->recs_.end(), 0u);
        return rs;
    }

    std::vector<std::vector<Value>> outRows;
    // DISTINCT: open-addressing set of the rows kept, by the hash of their values.
    std::vector<quint32> slotTable;
    std::vector<size_t> rowHash;
    // The table size must stay a power of two, because the mask below replaces a division;
    // UINT32_MAX marks a free slot.
    if (s.distinct)
        slotTable.assign(size_t(64), UINT32_MAX);
    // Evaluates the output values for the current row and keeps them. With DISTINCT a row already
    // present is dropped before its sort keys are stored.
    auto produce = [&](const RowCtx& ctx) {
        std::vector<Value> vals;
        vals.reserve(outs.size());
        for (const auto& o : outs)
            vals.push_back(eval(*o.expr, ctx));
        if (s.distinct) {
            const size_t h = hashTuple(vals);
            size_t mask = slotTable.size() - 1;
            size_t at = h & mask;
            // On a collision the next slot is tried, wrapping round at the end. The hash is
            // compared first, so the values are compared only when a match is likely.
            while (slotTable[at] != UINT32_MAX) {
                if (rowHash[slotTable[at]] == h && compareTuples(outRows[slotTable[at]], vals) == 0)
                    return;
                at = (at + 1) & mask;
            }
            slotTable[at] = quint32(outRows.size());
            rowHash.push_back(h);
            // The table doubles once it is more than half full: the 33rd row takes 64 slots to
            // 128. This keeps a free slot for the probing loop to stop at. The stored hashes are
            // placed again, so no value has to be hashed twice.
            if (rowHash.size() * 2 > slotTable.size()) {
                slotTable.assign(slotTable.size() * 2, UINT32_MAX);
                mask = slotTable.size() - 1;
                for (quint32 i = 0; i < rowHash.size(); ++i) {
                    size_t a = rowHash[i] & mask;
                    while (slotTable[a] != UINT32_MAX)
                        a = (a + 1) & mask;
                    slotTable[a] = i;
                }
            }
        }
        // nk keys are added for each row kept and none for a dropped one, which keeps keyVals in
        // step with outRows.
        for (size_t k = 0; k < nk; ++k)
            keyVals.push_back(keys[k].out >= 0 ? vals[size_t(keys[k].out)] : eval(*keys[k].expr, ctx));
        outRows.push_back(std::move(vals));
    };

    // DISTINCT over text fields of one table, plain or upper-cased (the
    // names, streets and land-register lists): duplicates are recognised on
    // keys made from the record bytes, so only distinct values are decoded.
    auto rawTextField = [&](const Expr* e, bool& upper) -> const FieldDesc* {
        // Returns the stored text field behind a plain column or UPPER(column) of the table, and
        // reports through upper which of the two it was. Null means that the values cannot be
        // recognised from the record bytes alone.
        upper = false;
        if (e->kind == Expr::Func && e->name == QLatin1String("UPPER") && e->args.size() == 1) {
            upper = true;
            e = e->args[0].get();
        }
        if (e->kind != Expr::Column || e->depth != 0 || e->source != 0)
            return nullptr;
        const FieldDesc& f = scope.sources[0].data->header.fields[size_t(e->field)];
        return f.type == 'C' ? &f : nullptr;
    };
    bool rawDistinct = s.distinct && !grouped && n == 1;
    std::vector<std::pair<const FieldDesc*, bool>> keyFields;
    for (const auto& o : outs) {
        bool upper = false;
        const FieldDesc* f = rawDistinct ? rawTextField(o.expr, upper) : nullptr;
        if (!f)
            rawDistinct = false;
        keyFields.emplace_back(f, upper);
    }
    // This path evaluates only the output columns, so a sort key that is not one of them needs the
    // general way.
    for (const auto& k : keys)
        if (k.out < 0)
            rawDistinct = false;
    if (rawDistinct) {
        const TableData& t = *scope.sources[0].data;
        // The key of a row: per column its length and its bytes; an
        // upper-cased column gives the UTF-8 of its upper case (plain ASCII
        // needs no decoding for that).
        auto makeKey = [&](const char* rec, std::string& key) {
            key.clear();
            for (const auto& [f, upper] : keyFields) {
                const char* p = rec + f->offset;
                qsizetype m = trimBlankWords(p, f->width);
                while (m > 0 && (p[m - 1] == ' ' || p[m - 1] == '\0'))
                    --m;
                // The length's four bytes are reserved now and filled in at the end, since an
                // upper-cased text may be longer than the original. An offset is kept instead of a
                // pointer, because appending may move the string's buffer.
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
                        // Upper-casing beyond ASCII needs real characters, so the bytes are
                        // decoded first. Both branches give UTF-8, so a text has one key form
                        // whichever branch made it.
                        const QByteArray u = t.codec->decode(p, m).toUpper().toUtf8();
                        key.append(u.constData(), size_t(u.size()));
                    }
                }
                // The length in front keeps columns apart: "AB" with "C" gives 2, AB, 1, C, while
                // "A" with "BC" gives 1, A, 2, BC.
                const quint32 len = quint32(key.size() - at - 4);
                std::memcpy(&key[at], &len, 4);
            }
        };
        // The distinct keys met so far, in the order first met: the set is
        // sized up front and the keys live in one buffer, so adding a row
        // allocates nothing.
        struct KeySet {
            // Key k lies in keys from at[k] up to at[k + 1]; at starts with a 0, so it has one
            // entry more than there are keys. kept holds record numbers of the table, not
            // positions in rows.
            std::vector<quint32> kept;   // a row of each key
            std::string keys;
            std::vector<size_t> at{0};
            std::vector<size_t> hash;
            std::vector<quint32> table;
            explicit KeySet(size_t rows)
            {
                // The size is a power of two and at least twice the rows, so 100 rows get 256
                // slots. Even if all the keys differ the table is at most half full, and it never
                // has to grow.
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
                    // The hash and the length are compared before the bytes, which avoids most
                    // needless comparisons.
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
        auto scan = [&](size_t from, size_t to, KeySet& set) {
            std::string key;
            for (size_t r = from; r < to; ++r) {
                makeKey(t.record(quint32(rows[r])), key);
                set.add(quint32(rows[r]), key.data(), key.size(), qHashBits(key.data(), key.size()));
            }
        };
        // A big table is scanned by two cores, the second set then merged
        // into the first in row order, so each key keeps its first row.
        KeySet found(rows.size());
        const size_t half = rows.size() / 2;
        std::unique_ptr<KeySet> second;
        std::thread helper;
        if (rows.size() >= 20000 && std::thread::hardware_concurrency() > 1) {
            // The second set needs room for its own half only, while found was sized for all the
            // rows because it receives both halves.
            second = std::make_unique<KeySet>(rows.size() - half);
            // If the system gives no thread, the second set is dropped and the scan below covers
            // all the rows, so the result is the same, only slower.
            try {
                helper = std::thread(scan, half, rows.size(), std::ref(*second));
            } catch (const std::system_error&) {
                second.reset();
            }
        }
        scan(0, second ? half : rows.size(), found);
        if (second) {
            helper.join();
            // Merging starts only after the helper has finished. The stored hashes are used again,
            // and a key already met in the first half is ignored, which leaves the earlier record
            // in place.
            for (size_t k = 0; k < second->kept.size(); ++k)
                found.add(second->kept[k], second->keys.data() + second->at[k], second->at[k + 1] - second->at[k], second->hash[k]);
        }
        const std::vector<quint32>& kept = found.kept;
        const std::string& keptKeys = found.keys;
        const std::vector<size_t>& keptAt = found.at;
        // One column ordered by itself whose kept values are all printable
        // ASCII: the byte order of the keys is the order of the texts, so the
        // values are sorted and kept as bytes and decoded only when read.
        const FieldDesc* only = outs.size() == 1 && nk == 1 && keys[0].out == 0 ? keyFields[0].first : nullptr;
        if (only) {
            static const QByteArray printable = [] {
                QByteArray b;
                for (char c = 0x20; c < 0x7F; ++c)
                    b += c;
                return b;
            }();
            // The table's code page must give each printable ASCII byte back as the same
            // character; otherwise sorting the bytes would not sort the texts.
            if (t.codec->decode(printable.constData(), printable.size()) != QLatin1String(printable))
                only = nullptr;
            // Walks the length-prefixed keys: the loop header steps over the four length bytes and
            // the end of the body over the text. A single byte outside 0x20 to 0x7E sends the
            // query to the decoding path.
            for (size_t i = 0; only && i < keptKeys.size(); i += 4) {
                quint32 len;
                std::memcpy(&len, keptKeys.data() + i, 4);
                for (size_t j = i + 4; j < i + 4 + len && only; ++j)
                    if (keptKeys[j] < 0x20 || keptKeys[j] > 0x7E)
                        only = nullptr;
                i += len;
            }
        }
        if (only) {
            std::vector<quint32> order(kept.size());
            std::iota(order.begin(), order.end(), 0u);
            auto bytes = [&](quint32 k) { return std::string_view(keptKeys.data() + keptAt[k] + 4, keptAt[k + 1] - keptAt[k] - 4); };
            const bool desc = keys[0].desc;
            // A stable sort is not needed, since the keys are distinct and no two can compare
            // equal.
            std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return desc ? bytes(b) < bytes(a) : bytes(a) < bytes(b); });
            auto out = std::make_shared<TableData>();
            out->path = t.path;
            out->header = t.header;
            // The new records have just this field, placed after the one-byte deletion mark, so a
            // field 30 wide makes records of 31 bytes.
            FieldDesc f = *only;
            f.offset = 1;
            out->header.fields = {f};
            out->header.recordLength = 1 + f.width;
            out->header.recordCount = quint32(kept.size());
            out->codec = t.codec;
            const size_t width = size_t(out->header.recordLength);
            auto buf = allocateRecords(kept.size() * width);
            // Blanks fill the deletion byte, which marks the record as live, and pad each value to
            // the field's width.
            std::memset(buf.get(), ' ', kept.size() * width);
            for (size_t i = 0; i < order.size(); ++i) {
                const std::string_view v = bytes(order[i]);
                std::memcpy(buf.get() + i * width + 1, v.data(), v.size());
            }
            out->base = buf.get();
            out->owner = buf;
            rs->rawMode_ = true;
            rs->raw_ = out;
            // The field's number refers to the one-field header built here, not to the original
            // table.
            rs->columns_[0].rawField = 0;
            rs->recs_.resize(kept.size());
            std::iota(rs->recs_.begin(), rs->recs_.end(), 0u);
            return rs;
        }
        RowCtx ctx{&scope, recs.data(), outerCtx, nullptr};
        // Only one record per distinct key is evaluated; its sort keys are copied from the values
        // just made, since each key is an output column here.
        for (quint32 rec : kept) {
            recs[0] = t.record(rec);
            std::vector<Value> vals;
            vals.reserve(outs.size());
            for (const auto& o : outs)
                vals.push_back(eval(*o.expr, ctx));
            for (size_t k = 0; k < nk; ++k)
                keyVals.push_back(vals[size_t(keys[k].out)]);
            outRows.push_back(std::move(vals));
        }
    } else if (!grouped) {
        RowCtx ctx{&scope, recs.data(), outerCtx, nullptr};
        // Each row takes n entries, one per source.
        for (size_t r = 0; r < rows.size(); r += n) {
            setRecs(&rows[r]);
            produce(ctx);
        }
    } else {
        // Group the rows by their GROUP BY values (a hash of them), order the
        // groups by those values, then fold the aggregates group by group.
        const size_t count = rows.size() / n;
        RowCtx ctx{&scope, recs.data(), outerCtx, nullptr};
        std::vector<std::vector<Value>> groupVals;   // per group
        std::vector<size_t> groupHash;
        // The group number of each row: first in the order the groups were met, later replaced by
        // the group's rank in sorted order.
        std::vector<quint32> gid(count, 0);
        std::vector<quint32> slotOf(64, UINT32_MAX);
        std::vector<Value> scratch;
        // Without GROUP BY the loop does not run and all rows keep group 0.
        for (size_t i = 0; i < count && !s.groupBy.empty(); ++i) {
            setRecs(&rows[i * n]);
            scratch.clear();
            for (const Expr* g : groupExprs)
                scratch.push_back(eval(*g, ctx));
            const size_t h = hashTuple(scratch);
            size_t mask = slotOf.size() - 1;
            size_t at = h & mask;
            // The search stops at the row's group or at a free slot, and a free slot means a new
            // group.
            while (slotOf[at] != UINT32_MAX && !(groupHash[slotOf[at]] == h && compareTuples(groupVals[slotOf[at]], scratch) == 0))
                at = (at + 1) & mask;
            if (slotOf[at] == UINT32_MAX) {
                slotOf[at] = quint32(groupVals.size());
                groupVals.push_back(scratch);
                groupHash.push_back(h);
                // As with DISTINCT, the table doubles above half full and the groups are placed
                // again from their stored hashes.
                if (groupVals.size() * 2 > slotOf.size()) {
                    slotOf.assign(slotOf.size() * 2, UINT32_MAX);
                    mask = slotOf.size() - 1;
                    for (quint32 g = 0; g < groupHash.size(); ++g) {
                        size_t a = groupHash[g] & mask;
                        while (slotOf[a] != UINT32_MAX)
                            a = (a + 1) & mask;
                        slotOf[a] = g;
                    }
                }
                gid[i] = quint32(groupVals.size() - 1);
            } else {
                gid[i] = slotOf[at];
            }
        }
        std::vector<quint32> groupOrder(groupVals.size());
        std::iota(groupOrder.begin(), groupOrder.end(), 0u);
        std::sort(groupOrder.begin(), groupOrder.end(), [&](quint32 a, quint32 b) { return compareTuples(groupVals[a], groupVals[b]) < 0; });
        // Inverts the sorted order so that a group number leads to its rank. If B was met before
        // A, groupOrder is 1, 0 and rank is 1, 0: the rows of B change from group 0 to group 1.
        std::vector<quint32> rank(groupVals.size());
        for (quint32 r = 0; r < groupOrder.size(); ++r)
            rank[groupOrder[r]] = r;
        for (size_t i = 0; i < count; ++i)
            gid[i] = groupVals.empty() ? 0 : rank[gid[i]];
        // Rows of a group stay in their stored order.
        std::vector<size_t> perm(count);
        std::iota(perm.begin(), perm.end(), size_t(0));
        // Brings the rows of a group together so that one pass can fold them; the sort has to be
        // stable for the stored order to hold within a group.
        if (!s.groupBy.empty())
            std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) { return gid[a] < gid[b]; });
        size_t g0 = 0;
        // Without GROUP BY the single group covers all rows, even when there are none: the body
        // still runs once, so COUNT gives 0 and SUM gives NULL.
        const bool single = s.groupBy.empty();
        do {
            size_t g1 = g0;
            if (single)
                g1 = count;
            else
                while (g1 < count && gid[perm[g1]] == gid[perm[g0]])
                    ++g1;
            // These start afresh for each group, one entry per aggregate slot.
            std::vector<Value> av(aggs.size());
            std::vector<double> sums(aggs.size(), 0);
            std::vector<qint64> counts(aggs.size(), 0);
            std::vector<QSet<QString>> seen(aggs.size());
            for (size_t i = g0; i < g1; ++i) {
                setRecs(&rows[perm[i] * n]);
                for (size_t a = 0; a < aggs.size(); ++a) {
                    const Expr& ag = *aggs[a];
                    const Value v = eval(*ag.args[0], ctx);
                    // NULLs are left out of every aggregate, COUNT included.
                    if (v.isNull())
                        continue;
                    // For a DISTINCT aggregate only the first of equal values goes on, so
                    // COUNT(DISTINCT X) over 5, 5 and 7 gives 2.
                    if (ag.distinct) {
                        const QString key = groupKey({v});
                        if (seen[a].contains(key))
                            continue;
                        seen[a].insert(key);
                    }
                    ++counts[a];
                    if (ag.name == QLatin1String("MAX")) {
                        if (av[a].isNull() || compareForSort(v, av[a]) > 0) av[a] = v;
                    } else if (ag.name == QLatin1String("MIN")) {
                        if (av[a].isNull() || compareForSort(v, av[a]) < 0) av[a] = v;
                    } else if (ag.name == QLatin1String("SUM") || ag.name == QLatin1String("AVG")) {
                        double d = 0;
                        // Other kinds are added up through their text; one that is not a number
                        // stops the statement instead of counting as 0.
                        if (v.kind == Value::Number) d = v.num;
                        else if (!parseNumberText(valueToText(v), d))
                            throw Error(QStringLiteral("%1: \"%2\" nu este un numar.").arg(ag.name, valueToText(v)));
                        sums[a] += d;
                    }
                }
            }
            // MAX and MIN already hold their result, or NULL if no value was met. For 10, NULL and
            // 20, SUM is 30 and AVG is 30 / 2 = 15, because only the values that are not NULL were
            // counted.
            for (size_t a = 0; a < aggs.size(); ++a) {
                const QString& nm = aggs[a]->name;
                if (nm == QLatin1String("COUNT")) av[a] = Value::ofNumber(double(counts[a]));
                else if (nm == QLatin1String("SUM")) av[a] = counts[a] ? Value::ofNumber(sums[a]) : Value();
                else if (nm == QLatin1String("AVG")) av[a] = counts[a] ? Value::ofNumber(sums[a] / double(counts[a])) : Value();
            }
            // Columns outside an aggregate are read from the group's first row in stored order; a
            // group without rows has null records.
            if (g1 > g0)
                setRecs(&rows[perm[g0] * n]);
            else
                std::fill(recs.begin(), recs.end(), nullptr);
            // This context carries the finished aggregates, so HAVING, the output columns and the
            // sort keys all read the same values.
            RowCtx gctx{&scope, recs.data(), outerCtx, &av};
            if (!s.having || test(*s.having, gctx))
                produce(gctx);
            g0 = g1;
        } while (g0 < count);
    }

    std::vector<quint32> order;
    if (s.distinct && nk == 0) {
        // Without ORDER BY the distinct rows come sorted by all their columns.
        order.resize(outRows.size());
        std::iota(order.begin(), order.end(), 0u);
        // The rows are all different here, so the sort need not be stable.
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return compareTuples(outRows[a], outRows[b]) < 0; });
    } else {
        // Without sort keys this keeps the order in which the rows were made, which for GROUP BY
        // is the order of the group values.
        order = sortPerm(outRows.size());
    }
    rs->rows_.reserve(order.size());
    // Each row number occurs once in order, so the values can be moved out instead of copied.
    for (quint32 i : order)
        rs->rows_.push_back(std::move(outRows[i]));
    return rs;
}

} // namespace db
