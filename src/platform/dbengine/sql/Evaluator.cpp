/*
 * Resolves the names in a parsed statement to fields of opened tables, then computes its
 * expressions for one row at a time, an empty Value standing for NULL. Scopes are built first,
 * then bind writes depth, source and field into each column, and eval relies on those numbers
 * without searching again. A RowCtx links a row to the rows of the enclosing selects, so a
 * sub-select reaches outer columns by following the outer pointers. Plans for sub-selects and
 * opened tables are kept in the evaluator and shared by all the rows it evaluates. Comparisons and
 * LIKE try the record bytes first and fall back to decoded values.
 */
#include "sql/Evaluator.h"
#include "platform/dbengine/Engine.h"
#include "sql/Executor.h"
#include "sql/Lexer.h"
#include "platform/os/Failure.h"
#include "storage/TableFile.h"
#include "platform/dbengine/TablePath.h"
#include "storage/TextCodec.h"
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace db {

// An alias hides the table's own name: with FROM clients c, the qualifier c matches and clients
// does not. Case is ignored either way.
bool Source::matches(const QString& q) const
{
    if (!alias.isEmpty())
        return alias.compare(q, Qt::CaseInsensitive) == 0;
    return baseName.compare(q, Qt::CaseInsensitive) == 0;
}

// Without an engine there are no indexes or packs, yet the fast byte paths stay on; only an engine
// can turn them off.
Evaluator::Evaluator(const QVariantList& params, Engine* engine, quint32 rowLimit)
    : params_(params), rowLimit_(rowLimit), indexes_(engine ? engine->indexes() : nullptr),
      packs_(engine ? engine->packs() : nullptr),
      fastPaths_(!engine || engine->fastPaths())
{
    // The parameters are converted once here, in order, so that eval can fetch them by paramIndex
    // for every row without touching a QVariant.
    paramValues_.reserve(size_t(params.size()));
    for (const QVariant& p : params)
        paramValues_.push_back(valueFromVariant(p));
}

// Gives one cache key to different spellings of the same file. canonicalFilePath is empty for a
// file that does not exist, so the absolute path stands in for it.
static QString canonical(const QString& path)
{
    const QString resolved = resolveTablePath(path);
    const QString c = QFileInfo(resolved).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(resolved).absoluteFilePath() : c;
}

// Opens each file once and then serves it from tables_, so a table named twice in a statement, or
// again in a sub-select, reads the same data.
std::shared_ptr<const TableData> Evaluator::table(const QString& path)
{
    const QString key = canonical(path);
    auto it = tables_.find(key);
    if (it != tables_.end())
        return it->second;
    auto t = viewTable(path, rowLimit_);
    tables_[key] = t;
    return t;
}

// Stores data the caller already holds under the key table() looks up, so later references to that
// path get this object instead of a fresh view.
void Evaluator::pin(const std::shared_ptr<const TableData>& data) { tables_[canonical(data->path)] = data; }

// Empties the cache only; plans_ and the scopes inside it are left alone. The next table() call
// for a path opens it again.
void Evaluator::releaseTables() { tables_.clear(); }

// Appends to the scope, so it must come in empty. It keeps a pointer to the outer scope, which
// therefore has to outlive it.
void Evaluator::buildScope(Select& s, Scope& scope, const Scope* outer)
{
    scope.outer = outer;
    auto add = [&](const TableRef& r) {
        Source src;
        src.data = table(r.path);
        src.alias = r.alias;
        src.baseName = QFileInfo(resolveTablePath(r.path)).completeBaseName();
        scope.sources.push_back(std::move(src));
    };
    // FROM tables come first and joined ones after, in written order. That position is the source
    // number in bound columns and the index into a row's recs: in FROM a JOIN b, a is 0 and b is
    // 1.
    for (const auto& r : s.from)
        add(r);
    for (const auto& j : s.joins)
        add(j.table);
}

static QString sourceList(const Scope& scope)
{
    QStringList names;
    for (const auto& s : scope.sources)
        names << QStringLiteral("\"%1\"").arg(tableDisplayName(s.data->path));
    return names.join(QStringLiteral(", "));
}

// Writes its results into the expression itself, so it must run before the first eval. A
// sub-select gets a scope of its own rather than being walked as ordinary arguments.
void Evaluator::bind(Expr& e, const Scope& scope)
{
    switch (e.kind) {
    case Expr::Column:
        bindColumn(e, scope);
        return;
    case Expr::Func:
        checkCall(e);
        for (auto& a : e.args)
            bind(*a, scope);
        return;
    case Expr::SubQuery:
        bindSubQuery(e, scope);
        return;
    default:
        // An argument slot may be null, as with a TRIM that names no characters, so each one is
        // tested before the descent.
        for (auto& a : e.args)
            if (a)
                bind(*a, scope);
        return;
    }
}

// Searches from the innermost scope outwards and stops at the first that has the field, so an
// inner name hides an outer one. depth counts the scopes stepped over, and eval takes the same
// number of steps through RowCtx::outer.
void Evaluator::bindColumn(Expr& e, const Scope& scope)
{
    int depth = 0;
    for (const Scope* sc = &scope; sc; sc = sc->outer, ++depth) {
        int foundSource = -1, foundField = -1;
        for (size_t i = 0; i < sc->sources.size(); ++i) {
            const Source& src = sc->sources[i];
            if (!e.qualifier.isEmpty() && !src.matches(e.qualifier))
                continue;
            const int f = src.data->header.fieldIndex(e.name);
            if (f < 0)
                continue;
            // Two tables of one scope that both have the field make the name ambiguous. The same
            // name in an outer scope does not, because the search ends before reaching it.
            if (foundSource >= 0)
                throw os::Failure(QStringLiteral("Campul %1 este ambiguu: exista in mai multe tabele (%2).")
                                      .arg(e.name.toUpper(), sourceList(*sc)));
            foundSource = int(i);
            foundField = f;
        }
        if (foundSource >= 0) {
            e.depth = depth;
            e.source = foundSource;
            e.field = foundField;
            return;
        }
        // A qualifier that names a table of this scope ends the search here. Going on outwards
        // could silently bind the field to an outer table with the same name.
        if (!e.qualifier.isEmpty()) {
            bool qualifierHere = false;
            for (const auto& src : sc->sources)
                if (src.matches(e.qualifier))
                    qualifierHere = true;
            if (qualifierHere) {
                for (const auto& src : sc->sources)
                    if (src.matches(e.qualifier))
                        throw os::Failure(QStringLiteral("Campul %1 nu exista in tabela \"%2\".")
                                              .arg(e.name.toUpper(), tableDisplayName(src.data->path)));
            }
        }
    }
    if (!e.qualifier.isEmpty()) {
        bool known = false;
        for (const Scope* sc = &scope; sc; sc = sc->outer)
            for (const auto& src : sc->sources)
                if (src.matches(e.qualifier))
                    known = true;
        if (!known)
            throw os::Failure(QStringLiteral("Tabela sau aliasul %1 (la campul %2) nu apare in instructiune.")
                                  .arg(e.qualifier, e.name.toUpper()));
    }
    // A statement with no tables gets its own message, since sourceList would have nothing to
    // name.
    if (scope.sources.empty() && !scope.outer)
        throw os::Failure(QStringLiteral("Campul %1 nu poate fi folosit aici: instructiunea nu citeste nicio tabela.").arg(e.name.toUpper()));
    throw os::Failure(QStringLiteral("Campul %1 nu exista in tabela %2.").arg(e.name.toUpper(), sourceList(scope)));
}

// Prepares the plan that evalSubQuery and subQueryColumn later use for every outer row. The plan's
// scope points to the enclosing one, which must stay alive and in place as long as the plan is
// used.
void Evaluator::bindSubQuery(Expr& e, const Scope& scope)
{
    SubPlan& p = plan(e.sub.get());
    if (!p.scope.sources.empty())
        return;   // bound already
    Select& s = *e.sub;
    // The tables have to be in the scope before anything is bound, and nested sub-selects take
    // this scope as their outer one.
    buildScope(s, p.scope, &scope);
    for (auto& it : s.items) {
        // The value of a sub-select is read from its first item alone, so a star, which may stand
        // for several fields, is refused.
        if (it.star)
            throw os::Failure(QStringLiteral("O subinterogare trebuie sa aleaga un singur camp."));
        bind(*it.expr, p.scope);
        collectAggregates(*it.expr, p.aggs);
    }
    for (auto& j : s.joins)
        if (j.on)
            bind(*j.on, p.scope);
    if (s.where)
        bind(*s.where, p.scope);
    for (auto& g : s.groupBy)
        bind(*g, p.scope);
    if (s.having) {
        bind(*s.having, p.scope);
        collectAggregates(*s.having, p.aggs);
    }
    for (auto& o : s.orderBy)
        bind(*o.expr, p.scope);
    // The slot is the aggregate's position in p.aggs. evalSubQuery fills its result vector in that
    // same order, and eval reads it back by aggSlot.
    for (size_t i = 0; i < p.aggs.size(); ++i)
        p.aggs[i]->aggSlot = int(i);
    p.grouped = !s.groupBy.empty();
    // Has to come after the binding, because it tells inner columns from outer ones by the depth
    // that bindColumn sets.
    findCorrelation(p, s);
}

// A conjunct inner.col = an expression of the outer rows only.
void Evaluator::findCorrelation(SubPlan& p, const Select& s)
{
    // The lookup built from this key replaces the row search for a single table, so joined and
    // grouped sub-selects are left without one.
    if (p.scope.sources.size() != 1 || p.grouped || !s.where)
        return;
    std::vector<const Expr*> conj;
    // Only conditions joined by AND at the top may serve: each must hold for every accepted row,
    // so looking rows up by one of them loses none. An equality under OR gives no such promise and
    // stays whole inside its conjunct.
    std::function<void(const Expr*)> split = [&](const Expr* x) {
        if (x->kind == Expr::And) { split(x->args[0].get()); split(x->args[1].get()); }
        else conj.push_back(x);
    };
    split(s.where.get());
    // True when the value may depend on the sub-select's own row. Nested sub-selects and
    // aggregates count as such without a closer look. A literal or parameter does not, so col = 5
    // can give a key too.
    std::function<bool(const Expr*)> local = [&](const Expr* x) -> bool {
        if (x->kind == Expr::Column && x->depth == 0) return true;
        if (x->kind == Expr::SubQuery || x->kind == Expr::Aggregate) return true;
        for (const auto& a : x->args)
            if (a && local(a.get())) return true;
        return false;
    };
    for (const Expr* c : conj) {
        if (c->kind != Expr::Eq)
            continue;
        const Expr* a = c->args[0].get();
        const Expr* b = c->args[1].get();
        // Puts the inner column in a whichever way round it was written: o.id = i.id becomes i.id
        // against o.id. When both sides are inner columns, local(b) rejects the pair.
        if (b->kind == Expr::Column && b->depth == 0) std::swap(a, b);
        if (a->kind == Expr::Column && a->depth == 0 && !local(b)) {
            p.innerKey = a;
            p.outerKey = b;
            break;
        }
    }
}

// The functions this SQL knows, with the arguments each takes; the rest of
// the engine (the describing of output columns, the evaluation) relies on
// a bound call having them.
void Evaluator::checkCall(const Expr& e)
{
    // Names are compared with their case. evalTextFunction handles the same three and reads their
    // arguments by position without counting them, so a function added here needs its branch there
    // as well.
    const QString& f = e.name;
    const size_t n = e.args.size();
    if (f == QLatin1String("UPPER") || f == QLatin1String("LOWER")) {
        if (n != 1)
            throw os::Failure(QStringLiteral("Functia %1 cere un singur argument, nu %2.").arg(f).arg(n));
        return;
    }
    if (f == QLatin1String("SUBSTRING")) {
        if (n < 2 || n > 3)
            throw os::Failure(QStringLiteral("Functia SUBSTRING cere textul, pozitia si, daca e cazul, lungimea."));
        return;
    }
    throw os::Failure(QStringLiteral("Functia %1 nu este cunoscuta.").arg(f));
}

// Does not look inside an aggregate once found, nor into a sub-select, whose aggregates belong to
// its own plan and are numbered there.
void Evaluator::collectAggregates(Expr& e, std::vector<Expr*>& out)
{
    if (e.kind == Expr::Aggregate) {
        out.push_back(&e);
        return;
    }
    if (e.kind == Expr::SubQuery)
        return;
    for (auto& a : e.args)
        if (a)
            collectAggregates(*a, out);
}

// Takes the same walk as collectAggregates, so both agree that an aggregate inside a sub-select
// does not count for the outer select.
bool Evaluator::hasAggregate(const Expr& e)
{
    if (e.kind == Expr::Aggregate)
        return true;
    if (e.kind == Expr::SubQuery)
        return false;
    for (const auto& a : e.args)
        if (a && hasAggregate(*a))
            return true;
    return false;
}

// Creates the plan on first request, keyed by the address of the Select, which must not move. Each
// plan sits behind a unique_ptr, so a reference to it stays valid while binding a nested
// sub-select adds further plans.
Evaluator::SubPlan& Evaluator::plan(const Select* s)
{
    auto& p = plans_[s];
    if (!p)
        p = std::make_unique<SubPlan>();
    return *p;
}

// ---- comparison, LIKE ------------------------------------------------------

static bool asNumber(const Value& v, double& out)
{
    // A Bool counts as its stored number and a text counts if it reads as one. Dates and NULL are
    // refused, which leaves the caller to decide whether that is an error.
    if (v.kind == Value::Number || v.kind == Value::Bool) { out = v.num; return true; }
    if (v.kind == Value::Text) return parseNumberText(v.text, out);
    return false;
}

// Returns -1, 0 or 1, and -2 when either side is NULL. Callers must test for -2 before looking at
// the sign, or NULL would pass for "less".
int compareValues(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return -2;
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.kind == b.kind) {
        switch (a.kind) {
        case Value::Text: {
            // Trailing blanks do not count, so "ab" equals "ab  ", but case does. The result is
            // brought down to -1, 0 or 1 so that it can never be taken for the -2 of NULL.
            const int c = withoutTrailingBlanks(a.text).compare(withoutTrailingBlanks(b.text), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case Value::Date: return cmp(a.day, b.day);
        default: return cmp(a.num, b.num);
        }
    }
    // Either side may be the date; the other must be a text that reads as one. Anything else is an
    // error rather than "not equal".
    if (a.kind == Value::Date || b.kind == Value::Date) {
        const Value& d = a.kind == Value::Date ? a : b;
        const Value& o = a.kind == Value::Date ? b : a;
        if (o.kind != Value::Text)
            throw os::Failure(QStringLiteral("O data nu poate fi comparata cu un numar."));
        const QDate od = parseDateText(o.text);
        if (!od.isValid())
            throw os::Failure(QStringLiteral("\"%1\" nu este o data (se asteapta zz.ll.aaaa).").arg(o.text));
        const int c = cmp(d.day, od.toJulianDay());
        // c compares the date with the text, so it changes sign when the date was on the right.
        // For the text 01.02.2024 against the date 05.02.2024, c is 1 and the result -1.
        return a.kind == Value::Date ? c : -c;
    }
    double x, y;
    // Numbers are tried before texts: "10" against 9 gives 1 here, whereas as texts "10" would
    // sort before "9".
    if (asNumber(a, x) && asNumber(b, y))
        return cmp(x, y);
    // A number against a text that is no number: compare their texts.
    const QString ta = valueToText(a), tb = valueToText(b);
    const int c = withoutTrailingBlanks(ta).compare(withoutTrailingBlanks(tb), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

static bool likeAt(const QChar* v, qsizetype vn, const QChar* p, qsizetype pn)
{
    // Iterative match with one backtrack point per "%", linear in practice.
    qsizetype vi = 0, pi = 0, starP = -1, starV = 0;
    while (vi < vn) {
        if (pi < pn && (p[pi] == QLatin1Char('_') || (p[pi] != QLatin1Char('%') && p[pi] == v[vi]))) {
            ++vi;
            ++pi;
        } else if (pi < pn && p[pi] == QLatin1Char('%')) {
            starP = pi++;
            starV = vi;
        } else if (starP >= 0) {
            // Lets the last "%" take one more character and retries what follows it. With "abcbd"
            // LIKE "a%bd", the first b matches but c is not d; the "%" then grows to "b", to "bc",
            // and the final "bd" matches.
            pi = starP + 1;
            vi = ++starV;
        } else {
            return false;
        }
    }
    // The value is used up, so the rest of the pattern can match only if it is made of "%", which
    // accepts nothing at all.
    while (pi < pn && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == pn;
}

bool likeMatch(const QString& value, const QString& pattern)
{
    // Trailing blanks are dropped from pattern and value alike, so the padding of a field never
    // decides a match. Leading blanks do count.
    qsizetype pn = pattern.size();
    while (pn > 0 && pattern.at(pn - 1) == QLatin1Char(' '))
        --pn;
    qsizetype vn = value.size();
    while (vn > 0 && value.at(vn - 1) == QLatin1Char(' '))
        --vn;
    const QStringView p(pattern.constData(), pn);
    const QStringView v(value.constData(), vn);
    // The shapes the program uses: "%x%", "x%", plain text.
    if (!p.contains(QLatin1Char('_'))) {
        // The number of "%" is checked as well as their places: "%a%b%" also begins and ends with
        // one, but has a third inside and must go to likeAt.
        const qsizetype pct = p.count(QLatin1Char('%'));
        if (pct == 0)
            return v == p;
        if (pct == 1 && p.endsWith(QLatin1Char('%')))
            return v.startsWith(p.left(pn - 1));
        if (pct == 2 && pn >= 2 && p.startsWith(QLatin1Char('%')) && p.endsWith(QLatin1Char('%')))
            return v.contains(p.mid(1, pn - 2));
    }
    return likeAt(v.data(), vn, p.data(), pn);
}

// ---- evaluation -------------------------------------------------------------

static Value truth(int c, Expr::Kind k)
{
    // A comparison with NULL is neither true nor false, so it yields NULL for every operator, Ne
    // included.
    if (c == -2)
        return {};
    switch (k) {
    case Expr::Eq: return Value::ofBool(c == 0);
    case Expr::Ne: return Value::ofBool(c != 0);
    case Expr::Lt: return Value::ofBool(c < 0);
    case Expr::Le: return Value::ofBool(c <= 0);
    case Expr::Gt: return Value::ofBool(c > 0);
    case Expr::Ge: return Value::ofBool(c >= 0);
    default: return {};
    }
}

// Turns a caller's parameter into the kinds the evaluator works with. A date with a time keeps
// only its day.
Value valueFromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return Value::ofDate(v.toDate());
    case QMetaType::QDateTime: return Value::ofDate(v.toDateTime().date());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        // All numbers become doubles, so whole numbers are exact up to 2^53 and larger 64-bit ones
        // may be rounded.
        return Value::ofNumber(v.toDouble());
    case QMetaType::Bool: return Value::ofBool(v.toBool());
    default: {
        Value t = Value::ofText(v.toString());
        // An empty text becomes NULL, so a comparison with an empty parameter gives NULL and not a
        // match.
        return t.text.isEmpty() ? Value() : t;
    }
    }
}

// Hands each kind of expression to its group. It expects bound columns, and a ctx whose chain of
// outer rows mirrors the scopes used in bind.
Value Evaluator::eval(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Literal: return e.literal;
    case Expr::Param:
        if (e.paramIndex >= params_.size())
            throw os::Failure(
                QStringLiteral("Instructiunea are mai multe semne \"?\" decat valori (%1).").arg(params_.size()));
        return paramValues_[size_t(e.paramIndex)];
    case Expr::Column: {
        const RowCtx* c = &ctx;
        for (int d = 0; d < e.depth && c; ++d)
            c = c->outer;
        // A context without records reads every column as NULL. The same goes for a single null
        // record, the row an outer join makes up.
        if (!c || !c->recs)
            return {};
        const char* rec = c->recs[e.source];
        if (!rec)
            return {};
        return c->scope->sources[size_t(e.source)].data->valueOf(rec, e.field);
    }
    // Any value that is not NULL would do: an aggregate over a star then counts each row.
    case Expr::Star: return Value::ofNumber(1);
    case Expr::Neg: case Expr::Add: case Expr::Sub: case Expr::Mul: case Expr::Div: case Expr::Concat:
        return evalArithmetic(e, ctx);
    case Expr::Not: case Expr::And: case Expr::Or:
        return evalLogical(e, ctx);
    case Expr::Eq: case Expr::Ne: case Expr::Lt: case Expr::Le: case Expr::Gt: case Expr::Ge:
    case Expr::IsNull: case Expr::Between: case Expr::InList:
        return evalComparison(e, ctx);
    case Expr::Like:
        return evalLike(e, ctx);
    case Expr::Func: case Expr::Trim:
        return evalTextFunction(e, ctx);
    case Expr::Cast:
        return evalCast(e, ctx);
    case Expr::Extract:
        return evalExtract(e, ctx);
    case Expr::Aggregate:
        // Aggregate values exist only once the rows have been gone through, so a context without
        // them, such as that of a WHERE, makes the call an error.
        if (!ctx.aggs)
            throw os::Failure(QStringLiteral("Functia %1 nu este permisa aici.").arg(e.name));
        return (*ctx.aggs)[size_t(e.aggSlot)];
    case Expr::SubQuery:
        return evalSubQuery(e, ctx);
    }
    return {};
}

// Signs, the four operations (also on dates) and ||.
Value Evaluator::evalArithmetic(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Neg: {
        const Value v = eval(*e.args[0], ctx);
        double d;
        if (v.isNull()) return {};
        if (!asNumber(v, d))
            throw os::Failure(QStringLiteral("\"%1\" nu este un numar.").arg(valueToText(v)));
        return Value::ofNumber(-d);
    }
    case Expr::Add: case Expr::Sub: case Expr::Mul: case Expr::Div: {
        const Value a = eval(*e.args[0], ctx);
        const Value b = eval(*e.args[1], ctx);
        if (a.isNull() || b.isNull()) return {};
        // Two texts are joined even when both look like numbers: "1" + "2" gives "12". This has to
        // stand before the numeric branch, which would make it 3.
        if (e.kind == Expr::Add && a.kind == Value::Text && b.kind == Value::Text)
            return Value::ofText(a.text + b.text);
        if (a.kind == Value::Date || b.kind == Value::Date) {
            double n;
            if (e.kind == Expr::Sub && a.kind == Value::Date && b.kind == Value::Date)
                return Value::ofNumber(double(a.day - b.day));
            // A number can be added on either side of a date, but only subtracted from it; a
            // number minus a date falls through to the error below.
            if (e.kind == Expr::Add && a.kind == Value::Date && asNumber(b, n)) return Value::ofDate(a.day + clampedWhole(n));
            if (e.kind == Expr::Add && b.kind == Value::Date && asNumber(a, n)) return Value::ofDate(b.day + clampedWhole(n));
            if (e.kind == Expr::Sub && a.kind == Value::Date && asNumber(b, n)) return Value::ofDate(a.day - clampedWhole(n));
            throw os::Failure(QStringLiteral("Operatie nepermisa cu o data."));
        }
        double x, y;
        if (!asNumber(a, x))
            throw os::Failure(QStringLiteral("\"%1\" nu este un numar.").arg(valueToText(a)));
        if (!asNumber(b, y))
            throw os::Failure(QStringLiteral("\"%1\" nu este un numar.").arg(valueToText(b)));
        switch (e.kind) {
        case Expr::Add: return Value::ofNumber(x + y);
        case Expr::Sub: return Value::ofNumber(x - y);
        case Expr::Mul: return Value::ofNumber(x * y);
        default:
            if (y == 0)
                throw os::Failure(QStringLiteral("Impartire la zero."));
            return Value::ofNumber(x / y);
        }
    }
    case Expr::Concat: {
        const Value a = eval(*e.args[0], ctx);
        const Value b = eval(*e.args[1], ctx);
        // Unlike the arithmetic operators, || gives NULL only when both sides are NULL, so a blank
        // field does not wipe out the text next to it.
        if (a.isNull() && b.isNull()) return {};
        return Value::ofText(valueToText(a) + valueToText(b));
    }
    default: return {};
    }
}

// NOT, AND and OR with NULL as unknown.
Value Evaluator::evalLogical(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Not: {
        const Value v = eval(*e.args[0], ctx);
        if (v.isNull()) return {};
        return Value::ofBool(!v.truth());
    }
    case Expr::And: {
        const Value a = eval(*e.args[0], ctx);
        // A false left side settles the matter, and the right side is not evaluated, so an error
        // it might raise does not appear.
        if (!a.isNull() && !a.truth()) return Value::ofBool(false);
        const Value b = eval(*e.args[1], ctx);
        // False wins over unknown: NULL AND false is false, while NULL AND true is NULL. The false
        // test must therefore come before the NULL test.
        if (!b.isNull() && !b.truth()) return Value::ofBool(false);
        if (a.isNull() || b.isNull()) return {};
        return Value::ofBool(true);
    }
    case Expr::Or: {
        const Value a = eval(*e.args[0], ctx);
        // A true side decides whatever the other one is, so true OR NULL is true while false OR
        // NULL is NULL. The right side is skipped when the left is true.
        if (a.truth()) return Value::ofBool(true);
        const Value b = eval(*e.args[1], ctx);
        if (b.truth()) return Value::ofBool(true);
        if (a.isNull() || b.isNull()) return {};
        return Value::ofBool(false);
    }
    default: return {};
    }
}

// Comparisons (on the record bytes where they can be decided there), IS NULL,
// BETWEEN and IN.
Value Evaluator::evalComparison(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Eq: case Expr::Ne: case Expr::Lt: case Expr::Le: case Expr::Gt: case Expr::Ge:
        // The state starts as Unplanned, and the first call to compareRaw settles it for the
        // statement. Its answers are 1 for true, 0 for false, 2 for NULL and -1 for "not decided
        // here", which falls through to the general comparison.
        if (e.raw.state != Expr::RawTest::General) {
            const int r = compareRaw(e, ctx);
            if (r == 2) return {};
            if (r >= 0) return Value::ofBool(r == 1);
        }
        return truth(compareValues(eval(*e.args[0], ctx), eval(*e.args[1], ctx)), e.kind);
    case Expr::IsNull: {
        const Value v = eval(*e.args[0], ctx);
        // The one test here that never gives NULL; negated turns it into IS NOT NULL.
        return Value::ofBool(v.isNull() != e.negated);
    }
    case Expr::Between: {
        const Value v = eval(*e.args[0], ctx);
        const int lo = compareValues(v, eval(*e.args[1], ctx));
        const int hi = compareValues(v, eval(*e.args[2], ctx));
        if (lo == -2 || hi == -2) return {};
        // Both ends belong to the range: for 5 BETWEEN 5 AND 9, lo is 0 and hi is -1, which makes
        // it true.
        return Value::ofBool((lo >= 0 && hi <= 0) != e.negated);
    }
    case Expr::InList: {
        const Value v = eval(*e.args[0], ctx);
        if (v.isNull()) return {};
        std::vector<Value> candidates;
        // A single sub-select supplies the whole list, its rows worked out for the current outer
        // row. Otherwise each listed expression is a candidate.
        if (e.args.size() == 2 && e.args[1]->kind == Expr::SubQuery) {
            candidates = subQueryColumn(*e.args[1], ctx);
        } else {
            for (size_t i = 1; i < e.args.size(); ++i)
                candidates.push_back(eval(*e.args[i], ctx));
        }
        bool sawNull = false;
        for (const auto& c : candidates) {
            const int r = compareValues(v, c);
            if (r == 0) return Value::ofBool(!e.negated);
            if (r == -2) sawNull = true;
        }
        // An unmatched value stays unknown if the list held a NULL, because that NULL might have
        // been equal: 3 NOT IN (1, NULL) is NULL, not true. A real match returns earlier, wherever
        // the NULL stood.
        if (sawNull) return {};
        return Value::ofBool(e.negated);
    }
    default: return {};
    }
}

// LIKE, on the record bytes where it can be decided there.
Value Evaluator::evalLike(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Like: {
        // Uses the same answers as compareRaw. A row can get -1 even under a usable plan, for
        // instance UPPER over a field with non-ASCII bytes, and is then decided on the decoded
        // text below.
        if (e.raw.state != Expr::RawTest::General) {
            const int r = likeRaw(e, ctx);
            if (r == 2) return {};
            if (r >= 0) return Value::ofBool(r == 1);
        }
        const Value v = eval(*e.args[0], ctx);
        const Value p = eval(*e.args[1], ctx);
        if (v.isNull() || p.isNull()) {
            // A blank field matches only the pattern made of "%" alone.
            if (!p.isNull() && v.isNull() && !p.text.isEmpty() && p.text.count(QLatin1Char('%')) == p.text.size())
                return Value::ofBool(!e.negated);
            return {};
        }
        // Both sides are turned into text first, so numbers and dates can be matched by the way
        // they are written. Case counts.
        const bool m = likeMatch(valueToText(v), valueToText(p));
        return Value::ofBool(m != e.negated);
    }
    default: return {};
    }
}

// UPPER, LOWER, SUBSTRING and TRIM.
Value Evaluator::evalTextFunction(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Func: {
        const QString& f = e.name;
        if (f == QLatin1String("UPPER") || f == QLatin1String("LOWER")) {
            const Value v = eval(*e.args[0], ctx);
            if (v.isNull()) return {};
            return Value::ofText(f == QLatin1String("UPPER") ? valueToText(v).toUpper() : valueToText(v).toLower());
        }
        if (f == QLatin1String("SUBSTRING")) {
            const Value v = eval(*e.args[0], ctx);
            const Value from = eval(*e.args[1], ctx);
            if (v.isNull() || from.isNull()) return {};
            // A length of -1 stands for "to the end" and stays so when the third argument is
            // absent.
            double start = 1, len = -1;
            asNumber(from, start);
            if (e.args.size() > 2) {
                const Value l = eval(*e.args[2], ctx);
                if (l.isNull()) return {};
                asNumber(l, len);
            }
            const QString t = valueToText(v);
            // SQL counts characters from 1 and QString from 0, so position 3 becomes 2. Position 0
            // or a negative one is raised to the start of the text, and the length is not
            // shortened for it.
            const qsizetype s0 = std::max<qsizetype>(0, qsizetype(clampedWhole(start)) - 1);
            return Value::ofText(len < 0 ? t.mid(s0) : t.mid(s0, qsizetype(clampedWhole(std::max(0.0, len)))));
        }
        throw os::Failure(QStringLiteral("Functia %1 nu este cunoscuta.").arg(f));
    }
    case Expr::Trim: {
        const Value v = eval(*e.args[0], ctx);
        if (v.isNull()) return {};
        QString chars = QStringLiteral(" ");
        // The characters form a set, not a word: trimming "ab" from "baXab" leaves "X". Without
        // them, or when they are NULL or empty, blanks are trimmed.
        if (e.args[1]) {
            const Value c = eval(*e.args[1], ctx);
            chars = c.isNull() ? QStringLiteral(" ") : valueToText(c);
            if (chars.isEmpty()) chars = QStringLiteral(" ");
        }
        const QString t = valueToText(v);
        qsizetype b = 0, n = t.size();
        // Anything but TRAILING trims the front and anything but LEADING trims the end, so an
        // unstated option does both. Testing n > b keeps a text made wholly of trimmed characters
        // from being passed twice.
        if (e.option != QLatin1String("TRAILING"))
            while (b < n && chars.contains(t.at(b))) ++b;
        if (e.option != QLatin1String("LEADING"))
            while (n > b && chars.contains(t.at(n - 1))) --n;
        Value r = Value::ofText(t.mid(b, n - b));
        // A text trimmed away completely becomes NULL, as a blank field reads.
        return r.text.isEmpty() ? Value() : r;
    }
    default: return {};
    }
}

Value Evaluator::evalCast(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Cast: {
        const Value v = eval(*e.args[0], ctx);
        if (v.isNull()) return {};
        // The first letter of the option picks the target type; with no option the cast is to
        // text.
        const char type = e.option.isEmpty() ? 'C' : e.option.at(0).toLatin1();
        switch (type) {
        case 'N': case 'F': {
            double d;
            // A text that is no number (a permit number such as "12/A") casts to a blank.
            if (!asNumber(v, d)) return {};
            // N without decimals cuts towards zero and does not round: 12.9 becomes 12 and -12.9
            // becomes -12. An F keeps its fraction.
            if (type == 'N' && e.castDecimals == 0) d = std::trunc(d);
            return Value::ofNumber(d);
        }
        case 'D': {
            if (v.kind == Value::Date) return v;
            const QDate d = parseDateText(valueToText(v));
            // A text that is no date casts to NULL, where comparing it with a date would raise an
            // error.
            return d.isValid() ? Value::ofDate(d) : Value();
        }
        case 'L': return Value::ofBool(v.truth() || valueToText(v).startsWith(QLatin1Char('T'), Qt::CaseInsensitive));
        default: {
            QString t = valueToText(v);
            // Only a positive width shortens the text; zero leaves it whole.
            if (e.castWidth > 0) t.truncate(e.castWidth);
            return Value::ofText(t);
        }
        }
    }
    default: return {};
    }
}

// EXTRACT(YEAR|MONTH|DAY FROM ...); a date field is read from its digits.
Value Evaluator::evalExtract(const Expr& e, const RowCtx& ctx)
{
    switch (e.kind) {
    case Expr::Extract: {
        if (e.args[0]->kind == Expr::Column) {
            // A date field: its parts are read from the record's digits.
            const FieldDesc* f = nullptr;
            const char* rec = recordOf(*e.args[0], ctx, f);
            // recordOf can name the field and still return no record, for a row made up by an
            // outer join. Testing f first keeps such rows here, where they give NULL.
            if (f && f->type == 'D') {
                int ymd;
                if (!rec || !recordDate(rec + f->offset, ymd)) return {};
                // The date is one number, year * 10000 + month * 100 + day: 20240315 gives 2024,
                // then 202403 % 100 = 3, then 15.
                if (e.option == QLatin1String("YEAR")) return Value::ofNumber(ymd / 10000);
                if (e.option == QLatin1String("MONTH")) return Value::ofNumber(ymd / 100 % 100);
                return Value::ofNumber(ymd % 100);
            }
        }
        const Value v = eval(*e.args[0], ctx);
        if (v.isNull()) return {};
        QDate d;
        if (v.kind == Value::Date) d = QDate::fromJulianDay(v.day);
        else d = parseDateText(valueToText(v));
        // NULL has already returned, so what reaches this point is a value that reads as no date,
        // and that is an error rather than a NULL.
        if (!d.isValid())
            throw os::Failure(QStringLiteral("EXTRACT cere o data, nu \"%1\".").arg(valueToText(v)));
        if (e.option == QLatin1String("YEAR")) return Value::ofNumber(d.year());
        if (e.option == QLatin1String("MONTH")) return Value::ofNumber(d.month());
        return Value::ofNumber(d.day());
    }
    default: return {};
    }
}

// Builds the lookup key used by evalSubQuery. Both the stored and the outer value are shaped by
// the inner field's type, so the text "7" and the number 7 get the same key for a numeric field.
// The leading letter keeps a real key from being empty, since empty means "no key".
static QString indexKey(const Value& v, char type)
{
    if (v.isNull())
        return {};
    if (type == 'N' || type == 'F') {
        double d;
        if (!asNumber(v, d)) return {};
        return QLatin1Char('n') + formatNumber(d);
    }
    if (type == 'D') {
        if (v.kind == Value::Date) return QLatin1Char('d') + QString::number(v.day);
        const QDate d = parseDateText(valueToText(v));
        return d.isValid() ? QLatin1Char('d') + QString::number(d.toJulianDay()) : QString();
    }
    if (type == 'C' && v.kind == Value::Text)
        return QLatin1Char('t') + withoutTrailingBlanks(v.text).toString();
    return {};
}

// Rows of a one-table sub-select that pass its WHERE for the current outer row.
std::vector<Value> Evaluator::subQueryColumn(const Expr& e, const RowCtx& ctx)
{
    // The sub-select must have been bound: its plan supplies the scope, and only the first item is
    // evaluated.
    SubPlan& p = plan(e.sub.get());
    const Select& s = *e.sub;
    std::vector<Value> out;
    std::vector<qint32> rows = sourceRows(const_cast<Select&>(s), p.scope, &ctx);
    const size_t stride = p.scope.sources.size();
    std::vector<const char*> recs(stride);
    // rows is a flat list with one entry per table for each joined row, so two tables and three
    // rows make six entries. A negative entry marks a table without a row, which becomes a null
    // record and reads as NULL.
    for (size_t r = 0; r < rows.size(); r += stride) {
        for (size_t i = 0; i < stride; ++i)
            recs[i] = rows[r + i] < 0 ? nullptr : p.scope.sources[i].data->record(quint32(rows[r + i]));
        // Passing &ctx as the outer row is what lets columns of depth 1 and more reach the row
        // being tested outside.
        RowCtx c{&p.scope, recs.data(), &ctx, nullptr};
        out.push_back(eval(*s.items[0].expr, c));
    }
    return out;
}

// Finds the rows for the current outer row, through the key lookup when findCorrelation set one
// and by a search otherwise, then reduces them to a single value.
Value Evaluator::evalSubQuery(const Expr& e, const RowCtx& ctx)
{
    SubPlan& p = plan(e.sub.get());
    Select& s = *e.sub;
    if (s.items.size() != 1)
        throw os::Failure(QStringLiteral("O subinterogare trebuie sa aleaga un singur camp."));
    std::vector<qint32> rows;
    const size_t stride = p.scope.sources.size();
    if (p.innerKey) {
        const Source& src = p.scope.sources[0];
        const FieldDesc& fd = src.data->header.fields[size_t(p.innerKey->field)];
        // Built at the first outer row and kept for the rest, so the inner table is read through
        // once rather than once per outer row. Deleted rows and rows without a key are left out;
        // the latter could not equal anything.
        if (!p.indexBuilt) {
            for (quint32 i = 0; i < src.data->count(); ++i) {
                if (src.data->deleted(i)) continue;
                const QString k = indexKey(src.data->value(i, p.innerKey->field), fd.type);
                if (!k.isEmpty()) p.index[k].push_back(i);
            }
            p.indexBuilt = true;
        }
        // The outer key was bound from inside the sub-select, so its columns have a depth of at
        // least 1. This context without records supplies that first step, and the next one lands
        // on ctx.
        RowCtx keyCtx{&p.scope, nullptr, &ctx, nullptr};
        const QString k = indexKey(eval(*p.outerKey, keyCtx), fd.type);
        auto it = p.index.constFind(k);
        if (!k.isEmpty() && it != p.index.constEnd()) {
            for (quint32 rec : *it) {
                const char* r = src.data->record(rec);
                // The address of one pointer serves as the whole recs array, which holds only
                // because a key is set for one-table sub-selects alone.
                RowCtx c{&p.scope, &r, &ctx, nullptr};
                // The key only narrows the rows down. The whole WHERE is tested again, since its
                // other conditions have not been looked at yet.
                if (test(*s.where, c))
                    rows.push_back(qint32(rec));
            }
        }
    } else {
        rows = sourceRows(s, p.scope, &ctx);
    }
    std::vector<const char*> recs(stride);
    // Every context it returns points to the same recs buffer, so it is valid only until the next
    // call.
    auto ctxFor = [&](size_t r) {
        for (size_t i = 0; i < stride; ++i)
            recs[i] = rows[r + i] < 0 ? nullptr : p.scope.sources[i].data->record(quint32(rows[r + i]));
        return RowCtx{&p.scope, recs.data(), &ctx, nullptr};
    };
    // Aggregates without GROUP BY always give one result, even from no rows, so this must come
    // before the test for empty rows.
    if (!p.aggs.empty() && !p.grouped) {
        std::vector<Value> aggs(p.aggs.size());
        std::vector<double> sums(p.aggs.size(), 0);
        std::vector<qint64> counts(p.aggs.size(), 0);
        for (size_t r = 0; r < rows.size(); r += stride) {
            const RowCtx c = ctxFor(r);
            for (size_t a = 0; a < p.aggs.size(); ++a) {
                const Expr& ag = *p.aggs[a];
                const Value v = eval(*ag.args[0], c);
                // NULL values are left out of every aggregate, which makes the count that of the
                // non-NULL values.
                if (v.isNull()) continue;
                ++counts[a];
                double d;
                if (asNumber(v, d)) sums[a] += d;
                // The first value is taken as it is and later ones only if strictly larger or
                // smaller, so among equals the earliest stays.
                if (ag.name == QLatin1String("MAX")) { if (aggs[a].isNull() || compareForSort(v, aggs[a]) > 0) aggs[a] = v; }
                else if (ag.name == QLatin1String("MIN")) { if (aggs[a].isNull() || compareForSort(v, aggs[a]) < 0) aggs[a] = v; }
            }
        }
        // COUNT over no values is 0, while SUM and AVG are NULL, which also avoids dividing by
        // zero. MAX and MIN need nothing here, having been kept in aggs all along. For 4, NULL and
        // 8 the results are COUNT 2, SUM 12 and AVG 6.
        for (size_t a = 0; a < p.aggs.size(); ++a) {
            const QString& n = p.aggs[a]->name;
            if (n == QLatin1String("COUNT")) aggs[a] = Value::ofNumber(double(counts[a]));
            else if (n == QLatin1String("SUM")) aggs[a] = counts[a] ? Value::ofNumber(sums[a]) : Value();
            else if (n == QLatin1String("AVG")) aggs[a] = counts[a] ? Value::ofNumber(sums[a] / double(counts[a])) : Value();
        }
        RowCtx c{&p.scope, nullptr, &ctx, &aggs};
        // The item may wrap the aggregate, as in MAX(x) + 1, so it is evaluated as a whole. No
        // single row stands behind it, so every record is null and a bare inner column reads as
        // NULL.
        std::vector<const char*> none(stride, nullptr);
        c.recs = none.data();
        return eval(*s.items[0].expr, c);
    }
    // No matching row makes the sub-select NULL, not an error, and so a comparison with it is
    // unknown.
    if (rows.empty())
        return {};
    // More than one row: the first one in stored order answers.
    const RowCtx c = ctxFor(0);
    return eval(*s.items[0].expr, c);
}

} // namespace db
