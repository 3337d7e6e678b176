// The SELECT statement: the description of its columns and its phases.
#include "platform/os/Failure.h"
#include "sql/SelectRun.h"
#include "storage/SharedWork.h"
#include "storage/TextCodec.h"
#include <QSet>
#include <algorithm>
#include <limits>
#include <numeric>

namespace db {

// Runs a SELECT in two phases: binding resolves tables, outputs, grouping and sort keys against
// one scope, then execution reads the chosen rows and builds the result. The source rows are row
// numbers laid flat in rows_, one per table, and setRecords turns one such row into the record
// pointers of recs_ that evaluation reads. One-table queries may leave through a record-copying or
// record-byte path. The others pass through project, which appends to outRows_ and keyVals_ in
// step, and finish puts those rows in order.
QString groupKey(const std::vector<Value>& vals)
{
    QString k;
    for (const auto& v : vals) {
        // The kind goes in front so that the number 1 and the text "1" give different keys, and
        // the 0x1F after each value keeps ("A","B") apart from ("AB",""). Trailing blanks do not
        // count: "AB  " and "AB" share a key.
        k += QChar(u'0' + v.kind);
        const QString t = valueToText(v);
        k += withoutTrailingBlanks(t);
        k += QChar(0x1F);
    }
    return k;
}

// Texts are hashed without their trailing blanks, so two that differ only there meet in the same
// probe chain. A collision does no harm, because both users of the hash also compare the tuples
// themselves.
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

// The first differing value decides. Tuples that agree over the shorter length compare equal, so
// both must come from the same list of expressions.
int compareTuples(const std::vector<Value>& a, const std::vector<Value>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int c = compareForSort(a[i], b[i]);
        if (c)
            return c;
    }
    return 0;
}

// Expects a bound expression, since source and field serve as indexes without a check. Composite
// expressions are described from their arguments by recursion.
ResultSet::Column Evaluator::describe(const Expr& e, const Scope& scope) const
{
    ResultSet::Column c;
    switch (e.kind) {
    case Expr::Column: {
        // Depth counts the queries to step outward: 0 stays in the given scope, 1 names a field of
        // the enclosing query.
        const Scope* sc = &scope;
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
        // MAX and MIN return one of their argument's values and so take over its type and width;
        // COUNT and the remaining aggregates get fixed numeric shapes. The argument's name, copied
        // along, is replaced by the function's below.
        if (e.name == QLatin1String("COUNT")) { c.type = 'N'; c.width = 10; }
        else if (e.name == QLatin1String("MAX") || e.name == QLatin1String("MIN")) c = describe(*e.args[0], scope);
        else { c.type = 'N'; c.width = 20; c.decimals = 4; }
        c.name = e.name;
        return c;
    case Expr::Cast:
        c.type = e.option.isEmpty() ? 'C' : e.option.at(0).toLatin1();
        c.width = e.castWidth;
        c.decimals = e.castDecimals;
        // An 'F' cast takes this fixed shape whatever width and decimals were written in the cast.
        if (c.type == 'F') { c.width = 20; c.decimals = 4; }
        return c;
    case Expr::Extract: c.type = 'N'; c.width = 4; return c;
    case Expr::Func:
    case Expr::Trim:
        // The width comes from the first argument, so UPPER of a 30-wide field stays 30 wide; 254
        // stands in when the argument has no width. The type becomes text even for a numeric
        // argument.
        c = describe(*e.args[0], scope);
        c.type = 'C';
        c.decimals = 0;
        if (c.width <= 0) c.width = 254;
        return c;
    case Expr::Concat: c.type = 'C'; c.width = 254; return c;
    case Expr::Literal:
    case Expr::Param:
        // A parameter is described as text here whatever it will hold. A text literal is as wide
        // as its text, but at least 1, so an empty one still makes a usable column.
        c.type = e.kind == Expr::Literal && e.literal.kind == Value::Number ? 'N' : (e.kind == Expr::Literal && e.literal.kind == Value::Date ? 'D' : 'C');
        c.width = c.type == 'N' ? 20 : (c.type == 'D' ? 8 : std::max<int>(1, int(e.literal.text.size())));
        return c;
    case Expr::Add: case Expr::Sub: case Expr::Mul: case Expr::Div: case Expr::Neg:
        c.type = 'N'; c.width = 20; c.decimals = 4; return c;
    case Expr::SubQuery:
        // A subquery is described by its first output, which can only be read in the subquery's
        // own scope. Until a plan with sources exists for it, the wide text below is the answer.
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

std::shared_ptr<ResultSet> Evaluator::select(Select& s, const Scope* outer, const RowCtx* outerCtx)
{
    return SelectRun(*this, s, outer, outerCtx).run();
}

SelectRun::SelectRun(Evaluator& ev, Select& s, const Scope* outer, const RowCtx* outerCtx)
    : ev_(ev), s_(s), outer_(outer), outerCtx_(outerCtx)
{
}

std::shared_ptr<ResultSet> SelectRun::run()
{
    prepare();
    return produce();
}

// The order of the steps matters. ORDER BY looks names and positions up in outs_, and outputs,
// HAVING and ORDER BY each add to aggs_, so the slots are numbered only once that list is
// complete. A slot is the aggregate's index in the values folded for each group.
void SelectRun::prepare()
{
    bindSources();
    bindOutputs();
    bindGroupBy();
    bindHaving();
    bindOrderBy();
    for (size_t i = 0; i < aggs_.size(); ++i)
        aggs_[i]->aggSlot = int(i);
    // An aggregate alone is enough: SELECT MAX(X) without GROUP BY treats the whole table as one
    // group.
    grouped_ = !s_.groupBy.empty() || !aggs_.empty();

    rs_ = std::make_shared<ResultSet>();
    for (const auto& o : outs_)
        rs_->columns_.push_back(o.meta);
}

std::shared_ptr<ResultSet> SelectRun::produce()
{
    rows_ = ev_.sourceRows(s_, scope_, outerCtx_);
    // Sized before the paths are tested, because they take the number of tables from recs_.size().
    recs_.assign(scope_.sources.size(), nullptr);

    if (ev_.fastPaths() && copiesRecords())
        return copyRecords();
    // The table size must stay a power of two, since a hash is turned into a slot by masking with
    // size - 1.
    if (s_.distinct)
        distinctSlots_.assign(size_t(64), UINT32_MAX);
    // A null from distinctTexts is no failure: it has then filled outRows_ and keyVals_ itself,
    // and finish only has to order them.
    if (ev_.fastPaths() && distinctOnRecordBytes()) {
        if (auto list = distinctTexts())
            return list;
    } else if (!grouped_) {
        projectRows();
    } else {
        groupAndAggregate();
    }
    return finish();
}

// ---- binding ------------------------------------------------------------------

// FROM and JOIN: the tables and their conditions; WHERE.
void SelectRun::bindSources()
{
    ev_.buildScope(s_, scope_, outer_);
    for (auto& j : s_.joins)
        if (j.on)
            ev_.bind(*j.on, scope_);
    if (s_.where) {
        // WHERE picks single rows before any group exists, so an aggregate there has no value to
        // give. The check also covers aggregates nested deeper in the condition.
        ev_.bind(*s_.where, scope_);
        if (Evaluator::hasAggregate(*s_.where))
            throw os::Failure(QStringLiteral("Functiile de agregare nu sunt permise in WHERE."));
    }
}

// The output columns; * and q.* stand for the fields of their tables.
void SelectRun::bindOutputs()
{
    for (auto& it : s_.items) {
        if (it.star) {
            expandStar(it);
            continue;
        }
        ev_.bind(*it.expr, scope_);
        Evaluator::collectAggregates(*it.expr, aggs_);
        Output o;
        o.expr = it.expr.get();
        // Only a plain field of this query's own tables records where it is stored. Record copying
        // and the count of invalid dates depend on these two indexes.
        if (o.expr->kind == Expr::Column && o.expr->depth == 0) {
            o.source = o.expr->source;
            o.field = o.expr->field;
        }
        o.meta = ev_.describe(*o.expr, scope_);
        // An alias wins, a plain field keeps its own name and an aggregate takes the function's.
        // Anything else is numbered by its place among the expanded columns: with two columns
        // already in outs_, an unnamed A + B becomes EXPR3.
        if (!it.alias.isEmpty())
            o.meta.name = it.alias.toUpper();
        else if (o.meta.name.isEmpty() || o.expr->kind != Expr::Column)
            o.meta.name = o.expr->kind == Expr::Aggregate ? o.expr->name : QStringLiteral("EXPR%1").arg(outs_.size() + 1);
        outs_.push_back(o);
    }
}

void SelectRun::expandStar(const SelectItem& item)
{
    bool any = false;
    for (size_t si = 0; si < scope_.sources.size(); ++si) {
        const Source& src = scope_.sources[si];
        if (!item.starQualifier.isEmpty() && !src.matches(item.starQualifier))
            continue;
        any = true;
        for (size_t f = 0; f < src.data->header.fields.size(); ++f) {
            // These expressions are made already bound, with source and field set by hand, so they
            // skip bind.
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Column;
            e->name = src.data->header.fields[f].name;
            e->source = int(si);
            e->field = int(f);
            Output o;
            o.expr = e.get();
            o.source = int(si);
            o.field = int(f);
            o.meta = ev_.describe(*e, scope_);
            // Output keeps only a raw pointer, so owned_ must hold the expression as long as the
            // run uses outs_. Moving the unique_ptr leaves the expression at the same address.
            owned_.push_back(std::move(e));
            outs_.push_back(o);
        }
    }
    if (!any)
        throw os::Failure(QStringLiteral("Tabela sau aliasul %1 nu apare in instructiune.").arg(item.starQualifier));
}

// GROUP BY may name an output alias.
void SelectRun::bindGroupBy()
{
    for (auto& g : s_.groupBy) {
        // Only an alias of a computed output counts, and it takes precedence over a table field of
        // the same name. Its expression was bound with the outputs, so it is used as it is; if
        // several aliases match, the last one is taken.
        const Expr* aliased = nullptr;
        if (g->kind == Expr::Column && g->qualifier.isEmpty())
            for (auto& it : s_.items)
                if (!it.star && !it.alias.isEmpty() && it.expr->kind != Expr::Column
                    && it.alias.compare(g->name, Qt::CaseInsensitive) == 0)
                    aliased = it.expr.get();
        if (aliased) {
            groupExprs_.push_back(aliased);
        } else {
            ev_.bind(*g, scope_);
            groupExprs_.push_back(g.get());
        }
    }
}

void SelectRun::bindHaving()
{
    if (s_.having) {
        ev_.bind(*s_.having, scope_);
        // An aggregate named only in HAVING must be folded too, though no output shows it.
        Evaluator::collectAggregates(*s_.having, aggs_);
    }
}

// ORDER BY: an output column (by name, alias or position) or an expression.
void SelectRun::bindOrderBy()
{
    for (auto& o : s_.orderBy) {
        SortKey k;
        k.desc = o.desc;
        Expr& e = *o.expr;
        if (e.kind == Expr::Literal && e.literal.kind == Value::Number) {
            // Positions count from 1 over the expanded columns: ORDER BY 2 gives index 1, while
            // ORDER BY 0 gives -1 and is refused.
            const qint64 pos = clampedWhole(e.literal.num) - 1;
            if (pos < 0 || pos >= int(outs_.size()))
                throw os::Failure(QStringLiteral("ORDER BY %1: coloana nu exista.").arg(formatNumber(e.literal.num)));
            k.out = int(pos);
        } else if (e.kind == Expr::Column && e.qualifier.isEmpty()) {
            // The first output of that name wins. A qualified name skips this search and is bound
            // as an expression below.
            for (size_t i = 0; i < outs_.size(); ++i)
                if (outs_[i].meta.name.compare(e.name, Qt::CaseInsensitive) == 0) {
                    k.out = int(i);
                    break;
                }
        }
        // An aggregate found here joins aggs_ and so makes the query a grouped one, even if no
        // output holds an aggregate.
        if (k.out < 0) {
            ev_.bind(e, scope_);
            Evaluator::collectAggregates(e, aggs_);
            k.expr = &e;
        }
        keys_.push_back(k);
    }
}

// ---- execution ----------------------------------------------------------------

void SelectRun::setRecords(const qint32* row)
{
    // A negative row number means that this table has no record in the joined row; its pointer
    // becomes null.
    for (size_t i = 0; i < recs_.size(); ++i)
        recs_[i] = row[i] >= 0 ? scope_.sources[i].data->record(quint32(row[i])) : nullptr;
}

void SelectRun::projectRows()
{
    const size_t n = recs_.size();
    // One context serves the whole loop because it points into recs_, which setRecords overwrites
    // in place. With two tables, rows_ of 5, 2, 5, 7 holds the joined rows (5, 2) and (5, 7).
    RowCtx ctx{&scope_, recs_.data(), outerCtx_, nullptr};
    for (size_t r = 0; r < rows_.size(); r += n) {
        setRecords(&rows_[r]);
        project(ctx);
    }
}

// Groups the rows by their GROUP BY values (a hash of them), folds the
// aggregates of every group, then gives the groups in the order of their values.
void SelectRun::groupAndAggregate()
{
    const size_t n = recs_.size();
    const size_t count = rows_.size() / n;
    RowCtx ctx{&scope_, recs_.data(), outerCtx_, nullptr};
    std::vector<std::vector<Value>> groupVals;   // per group
    std::vector<size_t> groupHash;
    std::vector<quint32> gid(count, 0);
    // An open-addressing table of group numbers, with UINT32_MAX for a free slot. It is kept at
    // most half full, so the probing below always reaches a match or a free slot.
    std::vector<quint32> slotOf(64, UINT32_MAX);
    std::vector<Value> scratch;
    for (size_t i = 0; i < count && !s_.groupBy.empty(); ++i) {
        setRecords(&rows_[i * n]);
        scratch.clear();
        for (const Expr* g : groupExprs_)
            scratch.push_back(ev_.eval(*g, ctx));
        const size_t h = hashTuple(scratch);
        size_t mask = slotOf.size() - 1;
        size_t at = h & mask;
        while (slotOf[at] != UINT32_MAX && !(groupHash[slotOf[at]] == h && compareTuples(groupVals[slotOf[at]], scratch) == 0))
            at = (at + 1) & mask;
        if (slotOf[at] == UINT32_MAX) {
            slotOf[at] = quint32(groupVals.size());
            groupVals.push_back(scratch);
            groupHash.push_back(h);
            // The 33rd group makes 66 > 64, and the table grows to 128 slots. The groups are known
            // to differ, so they are entered again by their stored hashes without comparing
            // values.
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
            // Growing has moved the slots, so `at` may no longer point to this group; the number
            // comes from the end of groupVals instead.
            gid[i] = quint32(groupVals.size() - 1);
        } else {
            gid[i] = slotOf[at];
        }
    }
    // Only group numbers are sorted. The groups stay where they are, because gid refers to them by
    // number.
    std::vector<quint32> groupOrder(groupVals.size());
    std::iota(groupOrder.begin(), groupOrder.end(), 0u);
    std::sort(groupOrder.begin(), groupOrder.end(), [&](quint32 a, quint32 b) { return compareTuples(groupVals[a], groupVals[b]) < 0; });
    const bool single = s_.groupBy.empty();
    // No rows make no groups; only a query without GROUP BY still answers
    // one row (MAX of nothing).
    if (!single && count == 0)
        return;
    const size_t groups = single ? 1 : groupVals.size();
    // The aggregates are folded in one pass in the stored order of the rows,
    // which is also the order of the rows within each group; the records
    // are read one after the other instead of group by group.
    struct Fold {
        std::vector<Value> values;
        std::vector<double> sums;
        std::vector<qint64> counts;
        std::vector<QSet<QString>> seen;
        size_t first = SIZE_MAX;   // the group's first row
    };
    std::vector<Fold> folds(groups);
    for (Fold& f : folds) {
        f.values.resize(aggs_.size());
        f.sums.assign(aggs_.size(), 0);
        f.counts.assign(aggs_.size(), 0);
        f.seen.resize(aggs_.size());
    }
    const bool byParts = single && n == 1 && foldsByParts();
    if (byParts) {
        foldByParts(folds[0].values, folds[0].counts);
        // The row loop is skipped on this path, so the first row, which supplies the plain fields
        // shown beside the aggregates, is set here.
        folds[0].first = count > 0 ? 0 : SIZE_MAX;
    }
    for (size_t i = 0; i < count && !byParts; ++i) {
        Fold& f = folds[single ? 0 : gid[i]];
        if (f.first == SIZE_MAX)
            f.first = i;
        // Without aggregates a group needs only its first row, so no record is loaded for the
        // others.
        if (aggs_.empty())
            continue;
        setRecords(&rows_[i * n]);
        for (size_t a = 0; a < aggs_.size(); ++a) {
            const Expr& ag = *aggs_[a];
            const Value v = ev_.eval(*ag.args[0], ctx);
            // Nulls take no part in any aggregate: of 10, null and 20, COUNT gives 2, SUM 30 and
            // AVG 15.
            if (v.isNull())
                continue;
            if (ag.distinct) {
                // Each group keeps one set of keys per aggregate. Through groupKey, values that
                // differ only in trailing blanks count once.
                const QString key = groupKey({v});
                if (f.seen[a].contains(key))
                    continue;
                f.seen[a].insert(key);
            }
            ++f.counts[a];
            Value& av = f.values[a];
            if (ag.name == QLatin1String("MAX")) {
                // The comparison is strict, so among equal values the earliest row's is kept;
                // foldByParts follows the same rule.
                if (av.isNull() || compareForSort(v, av) > 0) av = v;
            } else if (ag.name == QLatin1String("MIN")) {
                if (av.isNull() || compareForSort(v, av) < 0) av = v;
            } else if (ag.name == QLatin1String("SUM") || ag.name == QLatin1String("AVG")) {
                double d = 0;
                // Text that reads as a number is added too; text that does not ends the whole
                // query with an error.
                if (v.kind == Value::Number) d = v.num;
                else if (!parseNumberText(valueToText(v), d))
                    throw os::Failure(QStringLiteral("%1: \"%2\" nu este un numar.").arg(ag.name, valueToText(v)));
                f.sums[a] += d;
            }
        }
    }
    for (size_t k = 0; k < groups; ++k) {
        Fold& f = folds[single ? 0 : groupOrder[k]];
        for (size_t a = 0; a < aggs_.size(); ++a) {
            const QString& nm = aggs_[a]->name;
            // MAX and MIN already stand in f.values. Over no values COUNT gives 0, while SUM and
            // AVG give null, which also avoids dividing by zero.
            if (nm == QLatin1String("COUNT")) f.values[a] = Value::ofNumber(double(f.counts[a]));
            else if (nm == QLatin1String("SUM")) f.values[a] = f.counts[a] ? Value::ofNumber(f.sums[a]) : Value();
            else if (nm == QLatin1String("AVG")) f.values[a] = f.counts[a] ? Value::ofNumber(f.sums[a] / double(f.counts[a])) : Value();
        }
        // A plain field beside an aggregate shows the value of the group's first row. The single
        // group of an empty table has no such row, so its record pointers are null.
        if (f.first != SIZE_MAX)
            setRecords(&rows_[f.first * n]);
        else
            std::fill(recs_.begin(), recs_.end(), nullptr);
        RowCtx gctx{&scope_, recs_.data(), outerCtx_, &f.values};
        if (!s_.having || ev_.test(*s_.having, gctx))
            project(gctx);
    }
}


// Counts and extremes of plain fields of one table, without DISTINCT: what
// the program asks of a whole table (COUNT(*), MAX(IDCERERE)). Sums are
// left to the one pass, whose order of additions fixes their rounding.
bool SelectRun::foldsByParts() const
{
    if (!ev_.fastPaths() || aggs_.empty())
        return false;
    const DbfHeader& h = scope_.sources[0].data->header;
    for (const Expr* ag : aggs_) {
        if (ag->distinct || ag->args.size() != 1)
            return false;
        if (ag->name != QLatin1String("COUNT") && ag->name != QLatin1String("MAX") && ag->name != QLatin1String("MIN"))
            return false;
        const Expr& arg = *ag->args[0];
        if (arg.kind == Expr::Star && ag->name == QLatin1String("COUNT"))
            continue;
        // A memo field is left to the one pass, because its text does not lie in the record that
        // the parts decode.
        if (arg.kind != Expr::Column || arg.depth != 0 || arg.source != 0 || h.fields[size_t(arg.field)].type == 'M')
            return false;
    }
    return true;
}

// The fold of foldsByParts over the rows of the one table, by a few cores
// for a big table, each over a run of rows; the runs are merged in their
// order, so a tie keeps the earliest row's value, as one pass does. The
// fields are decoded straight from the records, which only read.
void SelectRun::foldByParts(std::vector<Value>& values, std::vector<qint64>& counts) const
{
    const TableData& t = *scope_.sources[0].data;
    struct Part {
        std::vector<Value> values;
        std::vector<qint64> counts;
    };
    const size_t na = aggs_.size();
    std::vector<int> wants(na, 0);   // 1 the greatest, -1 the least, 0 a count
    for (size_t a = 0; a < na; ++a)
        wants[a] = aggs_[a]->name == QLatin1String("MAX") ? 1 : aggs_[a]->name == QLatin1String("MIN") ? -1 : 0;
    const auto keep = [&](Value& kept, const Value& v, size_t a) {
        // The sign turns one test into both: for MIN, a smaller v compares below 0, and times -1
        // that is above 0. A tie gives 0 and leaves the kept value alone.
        if (wants[a] != 0 && (kept.isNull() || compareForSort(v, kept) * wants[a] > 0))
            kept = v;
    };
    auto parts = inRanges<Part>(rows_.size(), rows_.size() * size_t(t.header.recordLength), kSharedScanBytes,
                                [&](size_t from, size_t to, Part& p) {
        p.values.resize(na);
        p.counts.assign(na, 0);
        for (size_t a = 0; a < na; ++a) {
            const Expr& arg = *aggs_[a]->args[0];
            if (arg.kind == Expr::Star) {
                // COUNT(*) needs no record: the length of the run is its count, and runs of 400
                // and 600 rows add up to 1000.
                p.counts[a] = qint64(to - from);
                continue;
            }
            for (size_t i = from; i < to; ++i) {
                const Value v = t.valueOf(t.record(quint32(rows_[i])), arg.field);
                if (v.isNull())
                    continue;
                ++p.counts[a];
                keep(p.values[a], v, a);
            }
        }
    });
    values.assign(na, Value());
    counts.assign(na, 0);
    for (const Part& p : parts)
        for (size_t a = 0; a < na; ++a) {
            counts[a] += p.counts[a];
            // A run that met only nulls has no extreme to offer and must not take part in the
            // comparison.
            if (!p.values[a].isNull())
                keep(values[a], p.values[a], a);
        }
}

// The limit is on values, not rows: 1000 rows of 5 columns count as 5000. project calls this
// before storing each row, so a result that is too large stops while it is being built.
void checkResultValues(size_t values)
{
    if (values > kMaxResultValues)
        throw os::Failure(
            QStringLiteral(
                "Rezultatul interogarii ar avea prea multe valori (peste %1); restrangeti-l printr-o conditie WHERE.")
                .arg(kMaxResultValues));
}

// The output values of the current row (or group), unless DISTINCT has
// seen them already, and its sort keys.
void SelectRun::project(const RowCtx& ctx)
{
    std::vector<Value> vals;
    vals.reserve(outs_.size());
    for (const auto& o : outs_) {
        vals.push_back(ev_.eval(*o.expr, ctx));
        // The value reads as null though the record holds something that is no date; such fields
        // are counted for the result. This comes before the DISTINCT test, so dropped duplicates
        // are counted as well.
        if (vals.back().isNull() && o.source >= 0 && recs_[size_t(o.source)]
            && storedNoDate(scope_.sources[size_t(o.source)].data->header.fields[size_t(o.field)], recs_[size_t(o.source)]))
            ++rs_->invalidDates_;
    }
    if (s_.distinct && !firstOccurrence(vals))
        return;
    checkResultValues((outRows_.size() + 1) * std::max<size_t>(vals.size(), 1));
    // Keys lie flat, with key k of row r at r * keys + k, which sortOrder relies on. They are
    // copied before vals is moved away below.
    for (const auto& k : keys_)
        keyVals_.push_back(k.out >= 0 ? vals[size_t(k.out)] : ev_.eval(*k.expr, ctx));
    outRows_.push_back(std::move(vals));
}

// DISTINCT: true when no row kept so far has these values (the row about to
// be kept is then entered into the set).
bool SelectRun::firstOccurrence(const std::vector<Value>& vals)
{
    const size_t h = hashTuple(vals);
    size_t mask = distinctSlots_.size() - 1;
    size_t at = h & mask;
    while (distinctSlots_[at] != UINT32_MAX) {
        if (distinctHashes_[distinctSlots_[at]] == h && compareTuples(outRows_[distinctSlots_[at]], vals) == 0)
            return false;
        at = (at + 1) & mask;
    }
    // This is the index the row will get when project appends it, so nothing may be added to
    // outRows_ in between. distinctHashes_ runs parallel to outRows_ in the same way.
    distinctSlots_[at] = quint32(outRows_.size());
    distinctHashes_.push_back(h);
    if (distinctHashes_.size() * 2 > distinctSlots_.size()) {
        distinctSlots_.assign(distinctSlots_.size() * 2, UINT32_MAX);
        mask = distinctSlots_.size() - 1;
        for (quint32 i = 0; i < distinctHashes_.size(); ++i) {
            size_t a = distinctHashes_[i] & mask;
            while (distinctSlots_[a] != UINT32_MAX)
                a = (a + 1) & mask;
            distinctSlots_[a] = i;
        }
    }
    return true;
}

// ORDER BY: the order of `count` rows by their sort keys, stable.
std::vector<quint32> SelectRun::sortOrder(size_t count) const
{
    std::vector<quint32> perm(count);
    std::iota(perm.begin(), perm.end(), 0u);
    const size_t nk = keys_.size();
    if (nk == 0)
        return perm;
    // Numbers and dates (the usual keys) sort as plain doubles.
    bool numeric = true;
    // One text among the keys of any row rules out the sort on doubles.
    for (quint32 r : perm)
        for (size_t k = 0; k < nk && numeric; ++k)
            if (keyVals_[r * nk + k].kind == Value::Text)
                numeric = false;
    if (numeric) {
        std::vector<double> dk(keyVals_.size());
        for (size_t i = 0; i < keyVals_.size(); ++i) {
            const Value& v = keyVals_[i];
            // Minus infinity puts nulls first in ascending order and last in descending order, as
            // the single-text sort below also does.
            dk[i] = v.kind == Value::Null ? -std::numeric_limits<double>::infinity() : (v.kind == Value::Date ? double(v.day) : v.num);
        }
        stableSortInRanges(perm, [&](quint32 a, quint32 b) {
            for (size_t k = 0; k < nk; ++k) {
                const double x = dk[a * nk + k], y = dk[b * nk + k];
                if (x != y)
                    return keys_[k].desc ? x > y : x < y;
            }
            // Equal keys must answer false: the sort is stable and then leaves the rows in the
            // order they came.
            return false;
        });
        return perm;
    }
    // A single text key (a name, a street) sorts on views of its text.
    bool oneText = nk == 1;
    // Nulls may stand among the texts, but a number or date mixed in needs the general comparison
    // at the end.
    for (quint32 r : perm)
        if (oneText && keyVals_[r].kind != Value::Text && keyVals_[r].kind != Value::Null)
            oneText = false;
    if (oneText) {
        // The views point into the texts of keyVals_, which must stay unchanged until the sort is
        // over.
        std::vector<QStringView> views(keyVals_.size());
        std::vector<char> nulls(keyVals_.size());
        for (size_t i = 0; i < keyVals_.size(); ++i) {
            nulls[i] = keyVals_[i].isNull();
            if (!nulls[i])
                views[i] = withoutTrailingBlanks(keyVals_[i].text);
        }
        const bool desc = keys_[0].desc;
        stableSortInRanges(perm, [&](quint32 a, quint32 b) {
            if (nulls[a] || nulls[b])
                return desc ? (nulls[b] && !nulls[a]) : (nulls[a] && !nulls[b]);
            const int c = views[a].compare(views[b], Qt::CaseSensitive);
            return desc ? c > 0 : c < 0;
        });
        return perm;
    }
    stableSortInRanges(perm, [&](quint32 a, quint32 b) {
        for (size_t k = 0; k < nk; ++k) {
            const int c = compareForSort(keyVals_[a * nk + k], keyVals_[b * nk + k]);
            if (c)
                return keys_[k].desc ? c > 0 : c < 0;
        }
        return false;
    });
    return perm;
}

// ORDER BY over the source rows themselves, for results that keep no
// output values: the order of the rows of rows_.
std::vector<quint32> SelectRun::sourceRowOrder()
{
    const size_t n = recs_.size(), count = rows_.size() / n, nk = keys_.size();
    if (nk == 0) {
        std::vector<quint32> order(count);
        std::iota(order.begin(), order.end(), 0u);
        return order;
    }
    // Sized in advance because the keys are written by index, possibly by several cores at once.
    keyVals_.resize(count * nk);
    std::vector<const Expr*> keyExprs(nk);
    bool plainFields = n == 1 && ev_.fastPaths();
    for (size_t k = 0; k < nk; ++k) {
        // No output values are kept on this path, so a key that names an output evaluates that
        // output's expression again.
        keyExprs[k] = keys_[k].out >= 0 ? outs_[size_t(keys_[k].out)].expr : keys_[k].expr;
        const Expr& e = *keyExprs[k];
        plainFields = plainFields && e.kind == Expr::Column && e.depth == 0 && e.source == 0
                   && scope_.sources[0].data->header.fields[size_t(e.field)].type != 'M';
    }
    if (plainFields) {
        // Fields of one table are decoded straight from the records, which
        // only read: a big table's by a few cores.
        const TableData& t = *scope_.sources[0].data;
        // Each range writes only the keys of its own rows, so the cores need no lock. The char
        // stands for a partial result that is not used.
        inRanges<char>(count, count * size_t(t.header.recordLength), kSharedScanBytes, [&](size_t from, size_t to, char&) {
            for (size_t r = from; r < to; ++r) {
                const char* rec = t.record(quint32(rows_[r]));
                for (size_t k = 0; k < nk; ++k)
                    keyVals_[r * nk + k] = t.valueOf(rec, keyExprs[k]->field);
            }
        });
        return sortOrder(count);
    }
    RowCtx ctx{&scope_, recs_.data(), outerCtx_, nullptr};
    for (size_t r = 0; r < count; ++r) {
        setRecords(&rows_[r * n]);
        for (size_t k = 0; k < nk; ++k)
            keyVals_[r * nk + k] = ev_.eval(*keyExprs[k], ctx);
    }
    return sortOrder(count);
}

// The rows in their final order: by ORDER BY, or, for DISTINCT without
// ORDER BY, sorted by all their columns.
std::shared_ptr<ResultSet> SelectRun::finish()
{
    std::vector<quint32> order;
    if (s_.distinct && keys_.empty()) {
        order.resize(outRows_.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return compareTuples(outRows_[a], outRows_[b]) < 0; });
    } else {
        order = sortOrder(outRows_.size());
    }
    rs_->rows_.reserve(order.size());
    // The order names each row exactly once, so the values can be moved out instead of copied.
    for (quint32 i : order)
        rs_->rows_.push_back(std::move(outRows_[i]));
    return rs_;
}

} // namespace db
