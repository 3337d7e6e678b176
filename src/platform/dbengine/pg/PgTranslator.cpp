/*
 * Turns one parsed statement of the engine into one PostgreSQL statement with numbered parameters,
 * or throws os::Failure where the server would not give the same result. Translator::statement()
 * picks the builder for the kind of statement, and the builders share expr(), which returns SQL
 * together with the kind of its value; callers use that kind to choose casts, trimming and
 * collation. Names are resolved through a chain of Scopes against PgSchema. Constants go into
 * params_ as they are met and leave a $n in the SQL, so the text and the parameters belong
 * together and a Translator serves a single statement.
 */
#include "pg/PgTranslator.h"
#include "pg/PgSchema.h"
#include "sql/Evaluator.h"
#include "sql/Executor.h"
#include "platform/os/Failure.h"
#include <QLocale>
#include <cmath>
#include <optional>

namespace db {

namespace {

// Lower case first, because quoting makes the server match a name exactly and the catalog's names
// are looked up here in lower case.
QString q(const QString& identifier) { return PgConnection::quoteIdentifier(identifier.toLower()); }

// A translated expression: its SQL and its kind as the engine would compute
// it (C text, N number, D date, L truth, 0 a NULL constant).
struct Out {
    QString sql;
    char type = 0;
    bool trimmed = false; // known to end in no blank (a stored text and what is made of one)
};

struct Source {
    QString alias; // as written in SQL (lower case)
    QString written; // the engine's alias or file base name, for qualifiers
    const PgTable* table = nullptr;
};

// The tables one query can name. A subquery links to the scope of the query around it, which is
// how a correlated column is found. `outer` points at a local of the calling select(), update() or
// remove(), so a Scope must not outlive that call.
struct Scope {
    std::vector<Source> sources;
    const Scope* outer = nullptr;
};

class Translator {
public:
    Translator(const QVariantList& params, PgSchema& schema) : schema_(schema)
    {
        // Converted once, in the order of the caller's list; Expr::paramIndex indexes this vector
        // directly.
        for (const QVariant& v : params)
            values_.push_back(valueFromVariant(v));
    }

    PgStatement statement(const Statement& s)
    {
        PgStatement out;
        // The changesLayout flag marks the statements after which the cached catalog no longer
        // matches the server. Nothing here calls PgSchema::forget(); that is left to whoever runs
        // the statement.
        switch (s.kind) {
        case Statement::SelectStmt:
            out.sql = select(*s.select, nullptr, &out.columns);
            out.select = true;
            break;
        case Statement::Insert:
            out.sql = insert(s);
            break;
        case Statement::Update:
            out.sql = update(s);
            break;
        case Statement::Delete:
            out.sql = remove(s);
            break;
        case Statement::Create:
            out.sql = create(s);
            out.changesLayout = true;
            break;
        case Statement::Alter:
            out.sql = alter(s);
            out.changesLayout = true;
            break;
        case Statement::Drop:
            // DROP and ALTER go through existing(), so a missing table is reported here with the
            // schema's name and nothing is sent.
            out.sql = QStringLiteral("DROP TABLE ") + schema_.qualified(existing(s.table)->name);
            out.changesLayout = true;
            break;
        }
        // Moved out last, since building the SQL is what fills params_.
        out.params = std::move(params_);
        return out;
    }

private:
    // Refuses the statement instead of sending SQL whose result could differ. `pos` counts from 0
    // and is shown to the user counted from 1. Being noreturn, it may end a switch case or a
    // function that has to return a value.
    [[noreturn]] static void untranslatable(const QString& what, int pos)
    {
        throw os::Failure(QStringLiteral("Instructiunea nu poate fi trimisa serverului PostgreSQL: %1 (la pozitia %2) "
                                         "nu are o traducere cu acelasi rezultat.")
                              .arg(what)
                              .arg(pos + 1));
    }

    const PgTable* existing(const TableRef& ref)
    {
        // The result points into the schema's map and is used only while this statement is being
        // translated.
        const PgTable* t = schema_.table(pgTableName(ref.path));
        if (!t)
            throw os::Failure(
                QStringLiteral("Tabela %1 nu exista in schema %2 a serverului.").arg(ref.path, schema_.name()));
        return t;
    }

    static const char* pgType(char type)
    {
        switch (type) {
        case 'N':
            return "numeric";
        case 'D':
            return "date";
        case 'L':
            return "boolean";
        default:
            return "text";
        }
    }

    // ---- constants -----------------------------------------------------------

    std::optional<Value> constant(const Expr& e) const
    {
        // Gives the value of an expression known before the server sees it: a literal, a
        // parameter, or a minus before one of these that is a number or reads as one. The minus
        // folds recursively, so -(-5) is 5 and -'3' is the number -3. For everything else the
        // result is empty and the caller goes on to expr().
        if (e.kind == Expr::Literal)
            return e.literal;
        if (e.kind == Expr::Param) {
            if (e.paramIndex >= int(values_.size()))
                throw os::Failure(
                    QStringLiteral("Instructiunea are mai multe semne \"?\" decat valori (%1).").arg(values_.size()));
            return values_[size_t(e.paramIndex)];
        }
        if (e.kind == Expr::Neg) {
            const auto v = constant(*e.args[0]);
            double d;
            if (v && v->kind == Value::Number)
                return Value::ofNumber(-v->num);
            if (v && v->kind == Value::Text && parseNumberText(v->text, d))
                return Value::ofNumber(-d);
        }
        return std::nullopt;
    }

    // Adds the value to params_ and returns its placeholder. The push comes first, so size() is
    // already the 1-based number: a first constant 12.5 gives the text "12.5" and "$1::numeric". A
    // NULL is written in place and takes no number. `type` decides which member of the value is
    // read, so the caller must have converted the value to that kind beforehand.
    QString bind(const Value& v, char type)
    {
        // The cast fixes the type of the parameter; otherwise the server would infer it from the
        // surrounding expression.
        const char* cast = pgType(type);
        if (v.isNull())
            return QStringLiteral("NULL::%1").arg(QLatin1String(cast));
        QByteArray text;
        switch (type) {
        case 'N':
            // The shortest digits that read back as the same double, so 0.1 is sent as 0.1 and not
            // with the noise of its binary form.
            text = QString::number(v.num, 'g', QLocale::FloatingPointShortest).toUtf8();
            break;
        case 'D':
            // The ISO form is read the same way whatever date style the server session has.
            text = QDate::fromJulianDay(v.day).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            break;
        case 'L':
            text = v.truth() ? "true" : "false";
            break;
        default:
            text = v.text.toUtf8();
            break;
        }
        params_.push_back(text);
        return QStringLiteral("$%1::%2").arg(params_.size()).arg(QLatin1String(cast));
    }

    // 0 stands for NULL, which has no kind of its own and takes that of the other operand.
    static char kindOf(const Value& v)
    {
        switch (v.kind) {
        case Value::Text:
            return 'C';
        case Value::Number:
            return 'N';
        case Value::Date:
            return 'D';
        case Value::Bool:
            return 'L';
        default:
            return 0;
        }
    }

    // A constant compared with an expression of `type`, converted as the
    // engine's comparison converts it.
    QString comparedConstant(const Value& v, char type, int pos)
    {
        // A NULL is given the type of the other side, so the server can resolve the operator and
        // the comparison comes out as unknown.
        if (v.isNull())
            return bind(v, type);
        switch (type) {
        case 'D':
            if (v.kind == Value::Date)
                return bind(v, 'D');
            if (v.kind == Value::Text) {
                // A date is often written as text in the engine's statements: '01.02.2024'
                // compared with a date field is bound as 2024-02-01. A text that is no valid date
                // stops the statement here.
                const QDate d = parseDateText(v.text);
                if (!d.isValid())
                    throw os::Failure(QStringLiteral("\"%1\" nu este o data (se asteapta zz.ll.aaaa).").arg(v.text));
                return bind(Value::ofDate(d), 'D');
            }
            throw os::Failure(QStringLiteral("O data nu poate fi comparata cu un numar."));
        case 'N': {
            double d;
            if (v.kind == Value::Number || v.kind == Value::Bool)
                return bind(v, 'N');
            // A text that reads as a number is compared as a number, so a numeric field = '12'
            // binds 12. Other text has no counterpart on the server and is refused.
            if (v.kind == Value::Text && parseNumberText(v.text, d))
                return bind(Value::ofNumber(d), 'N');
            if (v.kind == Value::Date)
                throw os::Failure(QStringLiteral("O data nu poate fi comparata cu un numar."));
            untranslatable(QStringLiteral("comparatia unui numar cu textul \"%1\"").arg(v.text), pos);
        }
        case 'C':
            // Trailing blanks go from the constant because comparable() and inList() take them
            // from the other side too: 'AB  ' is bound as 'AB' and matches a stored 'AB'.
            if (v.kind == Value::Text)
                return bind(Value::ofText(withoutTrailingBlanks(v.text).toString()), 'C');
            if (v.kind == Value::Date)
                untranslatable(QStringLiteral("comparatia unui text cu o data"), pos);
            untranslatable(QStringLiteral("comparatia unui text cu un numar"), pos);
        default:
            untranslatable(QStringLiteral("comparatia unei valori logice"), pos);
        }
    }

    // ---- expressions -----------------------------------------------------------

    Out column(const Expr& e, const Scope& scope)
    {
        // Searches from the innermost query outwards, and within a query in the order of its
        // tables; the first table with the field wins, so an unqualified name found in two tables
        // is not ambiguous. The result is written with its alias, which keeps the server from
        // resolving it differently. qualifierSeen only chooses the error: an unknown table or
        // alias, or a known one without the field.
        bool qualifierSeen = false;
        for (const Scope* s = &scope; s; s = s->outer) {
            for (const Source& src : s->sources) {
                if (!e.qualifier.isEmpty()) {
                    if (src.written.compare(e.qualifier, Qt::CaseInsensitive) != 0)
                        continue;
                    qualifierSeen = true;
                }
                const int i = src.table->find(e.name);
                if (i >= 0) {
                    const PgColumn& c = src.table->columns[size_t(i)];
                    // Marked as trimmed because storedConstant() and stored() cut trailing blanks
                    // before a text is written.
                    return {q(src.alias) + QLatin1Char('.') + q(c.name), c.type, true};
                }
            }
        }
        if (!e.qualifier.isEmpty() && !qualifierSeen)
            throw os::Failure(QStringLiteral("Tabela sau aliasul %1 nu apare in instructiune.").arg(e.qualifier));
        throw os::Failure(QStringLiteral("Campul %1 nu exista in tabelele instructiunii.").arg(e.name));
    }

    Out expr(const Expr& e, const Scope& scope)
    {
        // Constants come first, so literals and parameters never reach the switch below. A NULL is
        // typed as text in the SQL but keeps kind 0 in the result, which lets callers such as
        // condition() and arithmetic() replace it with a NULL of the type they need.
        if (const auto v = constant(e)) {
            const char k = kindOf(*v);
            return {bind(*v, k ? k : 'C'), k, v->kind != Value::Text || !v->text.endsWith(QLatin1Char(' '))};
        }
        switch (e.kind) {
        case Expr::Column:
            return column(e, scope);
        case Expr::Neg: {
            const Out a = expr(*e.args[0], scope);
            if (a.type != 'N')
                untranslatable(QStringLiteral("semnul minus al unei valori care nu e numar"), e.pos);
            return {QStringLiteral("(-%1)").arg(a.sql), 'N', true};
        }
        case Expr::Not:
            return {QStringLiteral("(NOT %1)").arg(condition(*e.args[0], scope)), 'L', true};
        case Expr::And:
        case Expr::Or:
            // C++ does not say which of the two conditions is translated first, so the parameter
            // numbers may not rise from left to right. That does no harm: each $n is tied to its
            // place in params_, not to its place in the text.
            return {QStringLiteral("(%1 %2 %3)")
                        .arg(condition(*e.args[0], scope), QLatin1String(e.kind == Expr::And ? "AND" : "OR"),
                             condition(*e.args[1], scope)),
                    'L', true};
        case Expr::Eq:
        case Expr::Ne:
        case Expr::Lt:
        case Expr::Le:
        case Expr::Gt:
        case Expr::Ge:
            return {comparison(e.kind, *e.args[0], *e.args[1], scope, e.pos), 'L', true};
        case Expr::Add:
        case Expr::Sub:
        case Expr::Mul:
        case Expr::Div:
            return arithmetic(e, scope);
        case Expr::Concat: {
            // A NULL on one side counts as empty text, where the server's || alone would make the
            // whole result NULL: NULL with 'AB' gives 'AB'. Only two NULLs give NULL. The operands
            // are repeated in the SQL, and a repeated $n refers to the same parameter.
            const QString a = asText(*e.args[0], scope), b = asText(*e.args[1], scope);
            return {QStringLiteral(
                        "(CASE WHEN %1 IS NULL AND %2 IS NULL THEN NULL ELSE COALESCE(%1, '') || COALESCE(%2, '') END)")
                        .arg(a, b),
                    'C', false};
        }
        case Expr::Like:
            return {like(e, scope), 'L', true};
        case Expr::IsNull:
            return {QStringLiteral("(%1 IS %2NULL)")
                        .arg(expr(*e.args[0], scope).sql, QLatin1String(e.negated ? "NOT " : "")),
                    'L', true};
        case Expr::Between: {
            // Each bound is compared separately, so each constant is converted by the kind of the
            // tested value. The CASE matters for an unknown bound: with x = 3, x NOT BETWEEN 5 AND
            // NULL as a plain NOT (FALSE AND NULL) would be TRUE and keep the row, while here it
            // is NULL and drops it.
            const QString lo = comparison(Expr::Ge, *e.args[0], *e.args[1], scope, e.pos);
            const QString hi = comparison(Expr::Le, *e.args[0], *e.args[2], scope, e.pos);
            // NULL when either bound is unknown, as the engine has it.
            return {QStringLiteral("(CASE WHEN %1 IS NULL OR %2 IS NULL THEN NULL ELSE %3(%1 AND %2) END)")
                        .arg(lo, hi, QLatin1String(e.negated ? "NOT " : "")),
                    'L', true};
        }
        case Expr::InList:
            return {inList(e, scope), 'L', true};
        case Expr::Func:
            return function(e, scope);
        case Expr::Aggregate:
            return aggregate(e, scope);
        case Expr::Cast:
            return cast(e, scope);
        case Expr::Extract: {
            const Out a = expr(*e.args[0], scope);
            if (a.type != 'D')
                untranslatable(QStringLiteral("EXTRACT dintr-o valoare care nu e data"), e.pos);
            return {QStringLiteral("CAST(EXTRACT(%1 FROM %2) AS numeric)").arg(e.option, a.sql), 'N', true};
        }
        case Expr::Trim: {
            const Out a = expr(*e.args[0], scope);
            if (a.type != 'C')
                untranslatable(QStringLiteral("TRIM al unei valori care nu e text"), e.pos);
            QString chars = bind(Value::ofText(QStringLiteral(" ")), 'C');
            if (e.args[1]) {
                const auto c = constant(*e.args[1]);
                if (!c || (c->kind != Value::Text && !c->isNull()))
                    untranslatable(QStringLiteral("TRIM cu caractere care nu sunt un text constant"), e.pos);
                if (c->kind == Value::Text)
                    chars = bind(*c, 'C');
            }
            // Any option other than LEADING and TRAILING, an empty one included, trims both ends.
            const char* fn = e.option == QLatin1String("LEADING")    ? "ltrim"
                             : e.option == QLatin1String("TRAILING") ? "rtrim"
                                                                     : "btrim";
            // A text trimmed down to nothing becomes NULL, the same form a blank text has when it
            // is written into a field.
            return {QStringLiteral("NULLIF(%1(%2, %3), '')").arg(QLatin1String(fn), a.sql, chars), 'C',
                    e.option != QLatin1String("LEADING")};
        }
        case Expr::SubQuery: {
            // The current scope is passed as the outer one, so the subquery may use fields of this
            // query. It is asked for its kinds as well, since a value needs exactly one column and
            // the expression around it needs that column's kind.
            std::vector<ResultSet::Column> cols;
            std::vector<char> types;
            const QString sql = select(*e.sub, &scope, &cols, &types);
            if (types.size() != 1)
                untranslatable(QStringLiteral("o subinterogare cu %1 coloane").arg(types.size()), e.pos);
            return {QStringLiteral("(%1)").arg(sql), types[0], true};
        }
        case Expr::Star:
            untranslatable(QStringLiteral("\"*\" in afara lui COUNT(*)"), e.pos);
        default:
            untranslatable(QStringLiteral("expresia"), e.pos);
        }
    }

    // A truth value for WHERE, ON, HAVING, AND, OR, NOT: a number is true
    // when it is not 0, as the engine reads it.
    QString condition(const Expr& e, const Scope& scope)
    {
        // The server takes only a boolean here. A NULL constant was bound as text by expr(), so it
        // is replaced with a boolean NULL; a text or a date is refused, as it has no truth value.
        const Out o = expr(e, scope);
        switch (o.type) {
        case 'L':
            return o.sql;
        case 'N':
            return QStringLiteral("(%1 <> 0)").arg(o.sql);
        case 0:
            return QStringLiteral("CAST(NULL AS boolean)");
        default:
            untranslatable(QStringLiteral("o conditie care nu e o comparatie"), e.pos);
        }
    }

    // rtrim is added only where trailing blanks are possible. Leaving a stored column bare also
    // lets the server use a plain index on it, which it could not do for rtrim(column).
    QString text(const Out& o) const { return o.trimmed ? o.sql : QStringLiteral("rtrim(%1)").arg(o.sql); }

    // Both sides of a comparison in one kind; a text without its trailing blanks.
    std::pair<QString, QString> comparable(const Expr& ea, const Expr& eb, const Scope& scope, int pos,
                                           char* kind = nullptr)
    {
        // With one constant, the other side is translated first, because its kind decides how
        // comparedConstant() converts the constant. Two computed sides must be of one kind, unless
        // one of them is NULL. comparison() has already decided the case of two constants, so it
        // does not get here from there. `kind` returns the common kind for the choice of
        // collation.
        const auto ca = constant(ea), cb = constant(eb);
        if (ca && !cb) {
            const Out b = expr(eb, scope);
            if (kind)
                *kind = b.type;
            return {comparedConstant(*ca, b.type, pos), b.type == 'C' ? text(b) : b.sql};
        }
        if (cb && !ca) {
            const Out a = expr(ea, scope);
            if (kind)
                *kind = a.type;
            return {a.type == 'C' ? text(a) : a.sql, comparedConstant(*cb, a.type, pos)};
        }
        const Out a = expr(ea, scope), b = expr(eb, scope);
        if (a.type != b.type && a.type && b.type)
            untranslatable(QStringLiteral("comparatia a doua valori de feluri diferite"), pos);
        if (kind)
            *kind = a.type ? a.type : b.type;
        if (a.type == 'C' || b.type == 'C')
            return {text(a), text(b)};
        return {a.sql, b.sql};
    }

    QString comparison(Expr::Kind k, const Expr& ea, const Expr& eb, const Scope& scope, int pos)
    {
        const auto ca = constant(ea), cb = constant(eb);
        if (ca && cb) {
            // Both known now: decided here, by the engine's own rule.
            const int c = compareValues(*ca, *cb);
            // Two constants never reach the server: 2 < 10 is written as TRUE and takes no
            // parameters.
            bool r = false;
            switch (k) {
            case Expr::Eq:
                r = c == 0;
                break;
            case Expr::Ne:
                r = c != 0;
                break;
            case Expr::Lt:
                r = c < 0;
                break;
            case Expr::Le:
                r = c <= 0;
                break;
            case Expr::Gt:
                r = c > 0;
                break;
            default:
                r = c >= 0;
                break;
            }
            // -2 is the outcome for an unknown comparison, and it has to be tested before r is
            // used: -2 is not 0 and is below 0, so r would be true for <>, < and <=.
            return c == -2 ? QStringLiteral("CAST(NULL AS boolean)") : QLatin1String(r ? "TRUE" : "FALSE");
        }
        // `kind` is filled by comparable() and read below, where an order of texts needs a
        // collation.
        char kind = 0;
        const auto [a, b] = comparable(ea, eb, scope, pos, &kind);
        const char* op = k == Expr::Eq   ? "="
                         : k == Expr::Ne ? "<>"
                         : k == Expr::Lt ? "<"
                         : k == Expr::Le ? "<="
                         : k == Expr::Gt ? ">"
                                         : ">=";
        // Order by code, not by the language rules of the server's default collation: "B" comes
        // before "a" under "C", while a language collation may put it after. Equality is left
        // without it because the order of letters plays no part there.
        if (kind == 'C' && k != Expr::Eq && k != Expr::Ne)
            return QStringLiteral("(%1 COLLATE \"C\" %2 %3)").arg(a, QLatin1String(op), b);
        return QStringLiteral("(%1 %2 %3)").arg(a, QLatin1String(op), b);
    }

    QString like(const Expr& e, const Scope& scope)
    {
        const Out v = expr(*e.args[0], scope);
        if (v.type != 'C' && v.type != 0)
            untranslatable(QStringLiteral("LIKE pe o valoare care nu e text"), e.pos);
        // The pattern has to be known now, because its trailing blanks, its "%" signs and its
        // backslashes are handled here and not on the server.
        const auto p = constant(*e.args[1]);
        if (!p)
            untranslatable(QStringLiteral("LIKE cu un model care nu e constant"), e.args[1]->pos);
        if (p->isNull())
            return QStringLiteral("CAST(NULL AS boolean)");
        // Trimmed like the value it is matched against: 'AB ' would otherwise never match, as
        // text(v) ends in no blank. The test below answers "%" without the server because blank
        // fields are stored as NULL, and NULL LIKE '%' is unknown, not true.
        const QString pattern = withoutTrailingBlanks(valueToText(*p)).toString();
        // A pattern of "%" alone keeps every row, a blank field too.
        if (!pattern.isEmpty() && pattern.count(QLatin1Char('%')) == pattern.size())
            return QLatin1String(e.negated ? "FALSE" : "TRUE");
        // Backslash is the server's default escape character in LIKE. Doubling it makes it an
        // ordinary character, so a\b in the pattern matches a\b in the field.
        QString escaped = pattern;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        return QStringLiteral("(%1 %2LIKE %3)")
            .arg(text(v), QLatin1String(e.negated ? "NOT " : ""), bind(Value::ofText(escaped), 'C'));
    }

    QString inList(const Expr& e, const Scope& scope)
    {
        const QString neg = QLatin1String(e.negated ? "NOT " : "");
        // A list of one subquery becomes IN (SELECT ...), with this scope as its outer one. Its
        // single column must be of the tested value's kind, unless either of them is a NULL
        // constant.
        if (e.args.size() == 2 && e.args[1]->kind == Expr::SubQuery) {
            const Out v = expr(*e.args[0], scope);
            std::vector<ResultSet::Column> cols;
            std::vector<char> types;
            const QString sql = select(*e.args[1]->sub, &scope, &cols, &types);
            if (types.size() != 1 || (types[0] && v.type && types[0] != v.type))
                untranslatable(QStringLiteral("IN cu o subinterogare de alt fel"), e.pos);
            return QStringLiteral("(%1 %2IN (%3))").arg(v.type == 'C' ? text(v) : v.sql, neg, sql);
        }
        const Out v = expr(*e.args[0], scope);
        QStringList items;
        // args[0] is the tested value, so the list starts at 1. Constants take the kind of that
        // value: for a numeric field, IN ('1', 2) binds two numerics. Computed entries are not
        // converted and must already be of the same kind.
        for (size_t i = 1; i < e.args.size(); ++i) {
            const auto c = constant(*e.args[i]);
            if (c) {
                items << comparedConstant(*c, v.type, e.args[i]->pos);
            } else {
                const Out o = expr(*e.args[i], scope);
                if (o.type != v.type)
                    untranslatable(QStringLiteral("IN cu valori de alt fel"), e.args[i]->pos);
                items << (o.type == 'C' ? text(o) : o.sql);
            }
        }
        return QStringLiteral("(%1 %2IN (%3))")
            .arg(v.type == 'C' ? text(v) : v.sql, neg, items.join(QStringLiteral(", ")));
    }

    Out arithmetic(const Expr& e, const Scope& scope)
    {
        // Sides that are not constant are translated first, because operand() needs to know the
        // kind of the other side before it converts a constant.
        const auto ca = constant(*e.args[0]), cb = constant(*e.args[1]);
        Out a, b;
        if (!ca)
            a = expr(*e.args[0], scope);
        if (!cb)
            b = expr(*e.args[1], scope);
        // A text constant that is a number counts as one, as in the engine,
        // unless it is added to a text.
        auto operand = [&](const Value& v, const Out& other) -> Out {
            // With two constants the left one is converted while the right still has kind 0, and
            // the right one then follows the left. '2' + '3' becomes the number 2 and then 3, a
            // numeric sum; 'A' + '3' keeps both as text and joins them to 'A3'.
            double d;
            if (v.isNull())
                return {QString(), 0, true};
            if (v.kind == Value::Text && !(e.kind == Expr::Add && other.type == 'C') && parseNumberText(v.text, d))
                return {bind(Value::ofNumber(d), 'N'), 'N', true};
            const char k = kindOf(v);
            return {bind(v, k), k, v.kind != Value::Text || !v.text.endsWith(QLatin1Char(' '))};
        };
        if (ca)
            a = operand(*ca, b);
        if (cb)
            b = operand(*cb, a);
        // Arithmetic with NULL is NULL, typed after the other operand. This must come before any
        // use of the operands' SQL, because operand() leaves that of a NULL empty.
        if (a.type == 0 || b.type == 0)
            return {QStringLiteral("CAST(NULL AS %1)").arg(QLatin1String(pgType(a.type ? a.type : b.type))),
                    a.type ? a.type : b.type, true};
        const char* op = e.kind == Expr::Add ? "+" : e.kind == Expr::Sub ? "-" : e.kind == Expr::Mul ? "*" : "/";
        // "+" on two texts joins them, and unlike Concat it keeps the server's rule that a NULL
        // field makes the whole result NULL.
        if (e.kind == Expr::Add && a.type == 'C' && b.type == 'C')
            return {QStringLiteral("(%1 || %2)").arg(a.sql, b.sql), 'C', b.trimmed};
        if (a.type == 'D' || b.type == 'D') {
            // The server gives the difference of two dates as an integer. As numeric it divides
            // like the engine's other numbers: 7 days / 2 is 3.5, where integer division would
            // give 3.
            if (e.kind == Expr::Sub && a.type == 'D' && b.type == 'D')
                return {QStringLiteral("CAST((%1 - %2) AS numeric)").arg(a.sql, b.sql), 'N', true};
            // The server adds whole days to a date only from an integer. trunc cuts towards zero
            // before the cast, which would round: a date + 1.9 moves by 1 day, not 2.
            if ((e.kind == Expr::Add || e.kind == Expr::Sub) && a.type == 'D' && b.type == 'N')
                return {QStringLiteral("(%1 %2 CAST(trunc(%3) AS integer))").arg(a.sql, QLatin1String(op), b.sql), 'D',
                        true};
            // A number plus a date is turned round, so the date stands first as in the case above.
            if (e.kind == Expr::Add && a.type == 'N' && b.type == 'D')
                return {QStringLiteral("(%1 + CAST(trunc(%2) AS integer))").arg(b.sql, a.sql), 'D', true};
            throw os::Failure(QStringLiteral("Operatie nepermisa cu o data."));
        }
        if (a.type != 'N' || b.type != 'N')
            untranslatable(QStringLiteral("aritmetica pe o valoare care nu e numar"), e.pos);
        return {QStringLiteral("(%1 %2 %3)").arg(a.sql, QLatin1String(op), b.sql), 'N', true};
    }

    // A value as the engine turns it into text: numbers with "." and no
    // needless places, dates dd.MM.yyyy.
    QString asText(const Expr& x, const Scope& scope)
    {
        // trim_scale drops trailing zeros of the fraction, so 12.50 becomes "12.5" and 3.00
        // becomes "3". The inner cast is needed because integer and float columns are of kind N
        // too, while trim_scale takes only numeric. A NULL constant is retyped as text.
        const Out o = expr(x, scope);
        switch (o.type) {
        case 'C':
            return o.sql;
        case 'N':
            return QStringLiteral("CAST(trim_scale(CAST(%1 AS numeric)) AS text)").arg(o.sql);
        case 'D':
            return QStringLiteral("to_char(%1, 'DD.MM.YYYY')").arg(o.sql);
        case 0:
            return QStringLiteral("CAST(NULL AS text)");
        default:
            untranslatable(QStringLiteral("o valoare logica folosita ca text"), x.pos);
        }
    }

    Out function(const Expr& e, const Scope& scope)
    {
        // Only UPPER, LOWER and SUBSTRING are known; any other name ends in the failure at the
        // bottom. The number of arguments is checked before they are touched.
        if (e.name == QLatin1String("UPPER") || e.name == QLatin1String("LOWER")) {
            if (e.args.size() != 1)
                throw os::Failure(
                    QStringLiteral("Functia %1 cere un singur argument, nu %2.").arg(e.name).arg(e.args.size()));
            const Out a = expr(*e.args[0], scope);
            return {QStringLiteral("%1(%2)").arg(e.name.toLower(), asText(*e.args[0], scope)), 'C', a.trimmed};
        }
        if (e.name == QLatin1String("SUBSTRING")) {
            if (e.args.size() < 2 || e.args.size() > 3)
                throw os::Failure(QStringLiteral("Functia SUBSTRING cere textul, pozitia si, daca e cazul, lungimea."));
            const QString t = asText(*e.args[0], scope);
            const Out from = expr(*e.args[1], scope);
            if (from.type != 'N')
                untranslatable(QStringLiteral("SUBSTRING de la o pozitie care nu e numar"), e.args[1]->pos);
            // The start is raised to at least 1, because the server counts positions before the
            // text as part of the length: substr('ABC', 0, 2) gives 'A', while from 1 it gives
            // 'AB'. A negative length is an error on the server, so it is raised to 0 below.
            QString sql = QStringLiteral("substr(%1, CAST(greatest(trunc(%2), 1) AS integer)").arg(t, from.sql);
            if (e.args.size() == 3) {
                const Out len = expr(*e.args[2], scope);
                if (len.type != 'N')
                    untranslatable(QStringLiteral("SUBSTRING cu o lungime care nu e numar"), e.args[2]->pos);
                sql += QStringLiteral(", CAST(greatest(trunc(%1), 0) AS integer)").arg(len.sql);
            }
            // Not marked as trimmed, since the cut may end on a blank: the first 3 characters of
            // 'AB CD' are 'AB '.
            return {sql + QLatin1Char(')'), 'C', false};
        }
        throw os::Failure(QStringLiteral("Functia %1 nu este cunoscuta.").arg(e.name));
    }

    // Width and places of a result column as the engine gives them, so a
    // value prints the same from either backend.
    ResultSet::Column describe(const Expr& e, const Scope& scope)
    {
        // Fills only width and places; select() adds the name and the kind. It is called after
        // expr() has accepted the same expression, so the arguments read below are known to exist.
        ResultSet::Column c;
        switch (e.kind) {
        case Expr::Column: {
            // The same field name may occur in several tables. column() decides which one is
            // meant, and the loop finds that table again by building the same quoted text for each
            // candidate and comparing it.
            const Out o = column(e, scope);
            for (const Scope* sc = &scope; sc; sc = sc->outer)
                for (const Source& src : sc->sources)
                    if (const int i = src.table->find(e.name);
                        i >= 0 && o.sql == q(src.alias) + QLatin1Char('.') + q(src.table->columns[size_t(i)].name)) {
                        c.width = src.table->columns[size_t(i)].width;
                        c.decimals = src.table->columns[size_t(i)].decimals;
                    }
            return c;
        }
        case Expr::Aggregate:
            // COUNT has a fixed width, MIN and MAX return a value of their argument and so take
            // its layout, and the remaining aggregates are described as a general number of 20
            // with 4 places.
            if (e.name == QLatin1String("COUNT"))
                c.width = 10;
            else if ((e.name == QLatin1String("MAX") || e.name == QLatin1String("MIN")) && e.args[0]->kind != Expr::Star)
                c = describe(*e.args[0], scope);
            else
                c.width = 20, c.decimals = 4;
            return c;
        case Expr::Cast:
            c.width = e.castWidth;
            c.decimals = e.castDecimals;
            // An F cast overrides the declared width and places with those of a general number.
            if (!e.option.isEmpty() && e.option.at(0) == QLatin1Char('F'))
                c.width = 20, c.decimals = 4;
            return c;
        case Expr::Extract:
            c.width = 4;
            return c;
        case Expr::Func:
        case Expr::Trim:
            // Takes the width of the text passed in, which is the first argument. The places are
            // dropped because the result is a text even when a number went in.
            c = describe(*e.args[0], scope);
            c.decimals = 0;
            if (c.width <= 0)
                c.width = 254;
            return c;
        case Expr::Literal:
        case Expr::Param:
            // A text literal is as wide as its length, but at least 1, so an empty one still gives
            // a usable column.
            c.width = e.kind == Expr::Literal && e.literal.kind == Value::Number ? 20
                      : e.kind == Expr::Literal && e.literal.kind == Value::Date ? 8
                                                                                   : std::max<int>(1, int(e.literal.text.size()));
            return c;
        case Expr::Add:
        case Expr::Sub:
        case Expr::Mul:
        case Expr::Div:
        case Expr::Neg:
            c.width = 20, c.decimals = 4;
            return c;
        case Expr::SubQuery:
            c.width = 254;
            return c;
        default:
            c.width = 254;
            return c;
        }
    }

    Out aggregate(const Expr& e, const Scope& scope)
    {
        const QString distinct = QLatin1String(e.distinct ? "DISTINCT " : "");
        // The server's count is a bigint. As numeric, COUNT(*) / 2 over 3 rows gives 1.5, where
        // integer division would give 1. The same cast is used for COUNT of an expression below.
        if (e.args[0]->kind == Expr::Star)
            return {QStringLiteral("CAST(count(*) AS numeric)"), 'N', true};
        const Out a = expr(*e.args[0], scope);
        // Trimmed before aggregating, so with DISTINCT 'AB' and 'AB ' count as one value.
        const QString arg = a.type == 'C' ? text(a) : a.sql;
        if (e.name == QLatin1String("COUNT"))
            return {QStringLiteral("CAST(count(%1%2) AS numeric)").arg(distinct, arg), 'N', true};
        if (e.name == QLatin1String("MIN") || e.name == QLatin1String("MAX")) {
            // The smallest and largest text are chosen by the same code order that comparison()
            // and ORDER BY use, so MAX(field) agrees with the last row of a sort on it.
            const QString collate = QLatin1String(a.type == 'C' ? " COLLATE \"C\"" : "");
            return {QStringLiteral("%1(%2%3%4)").arg(e.name.toLower(), distinct, arg, collate), a.type, true};
        }
        if (a.type != 'N')
            untranslatable(QStringLiteral("%1 pe o valoare care nu e numar").arg(e.name), e.pos);
        return {QStringLiteral("%1(%2%3)").arg(e.name.toLower(), distinct, arg), 'N', true};
    }

    Out cast(const Expr& e, const Scope& scope)
    {
        // The first letter of the option is the target kind; without an option the cast is to
        // text.
        const char type = e.option.isEmpty() ? 'C' : e.option.at(0).toLatin1();
        const Out a = expr(*e.args[0], scope);
        switch (type) {
        case 'N':
        case 'F': {
            // On the server, casting a text that is no number would abort the whole statement. The
            // pattern therefore lets through only forms such as " 12.5 ", "-3", ".5" and "1e3",
            // and the CASE has no ELSE, so the rest becomes NULL.
            QString n;
            if (a.type == 'N') {
                n = a.sql;
            } else if (a.type == 'C') {
                // A text that is no number (a permit number such as "12/A") casts to a blank.
                n = QStringLiteral("(CASE WHEN %1 ~ "
                                   "'^[[:space:]]*[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?[[:space:]]*$'"
                                   " THEN CAST(%1 AS numeric) END)")
                        .arg(a.sql);
            } else if (a.type == 0) {
                n = QStringLiteral("CAST(NULL AS numeric)");
            } else {
                untranslatable(QStringLiteral("CAST al unei date sau valori logice la numar"), e.pos);
            }
            // Without places the fraction is cut, not rounded: 7.9 gives 7 and -7.9 gives -7. With
            // places the number is passed on as it is.
            if (type == 'N' && e.castDecimals == 0)
                n = QStringLiteral("trunc(%1)").arg(n);
            return {n, 'N', true};
        }
        case 'D':
            // Only a date or a NULL can become a date.
            if (a.type == 'D' || a.type == 0)
                return {a.type ? a.sql : QStringLiteral("CAST(NULL AS date)"), 'D', true};
            untranslatable(QStringLiteral("CAST al unui text la data"), e.pos);
        case 'C': {
            QString t = asText(*e.args[0], scope);
            // A positive width cuts the text: 'ABCDE' as width 3 is 'ABC'. The cut may leave a
            // blank at the end, so the result counts as trimmed only when nothing was cut.
            if (e.castWidth > 0)
                t = QStringLiteral("left(%1, %2)").arg(t).arg(e.castWidth);
            return {t, 'C', a.trimmed && e.castWidth <= 0};
        }
        default:
            untranslatable(QStringLiteral("CAST la tipul %1").arg(e.option), e.pos);
        }
    }

    // ---- SELECT ------------------------------------------------------------------

    Source source(const TableRef& ref)
    {
        Source s;
        s.table = existing(ref);
        // Without an alias the file's base name serves as the qualifier: for /srv/date/Cereri.dbf
        // it is "cereri", and since qualifiers are compared without case, CERERI.NR finds it.
        s.written = ref.alias.isEmpty() ? pgTableName(ref.path) : ref.alias;
        s.alias = s.written.toLower();
        return s;
    }

    QString from(const Source& s) const
    {
        // The alias is written even when it equals the table's name, because column() prefixes
        // each field with it.
        return schema_.qualified(s.table->name) + QStringLiteral(" AS ") + q(s.alias);
    }

    // Output names as the engine gives them: the alias, the field, the
    // aggregate's name, or EXPRn.
    QString select(const Select& s, const Scope* outer, std::vector<ResultSet::Column>* columns,
                   std::vector<char>* types = nullptr)
    {
        // The scope is complete before any item is translated, since column() searches it.
        // `columns` and `types` are optional outputs with one entry per output column, in order: a
        // top-level SELECT asks for the first, INSERT and subqueries for the second.
        Scope scope;
        scope.outer = outer;
        // FROM tables first, then joined ones, in the order written. The FROM clause below walks
        // this vector with a running index and depends on that order.
        for (const TableRef& t : s.from)
            scope.sources.push_back(source(t));
        for (const Join& j : s.joins)
            scope.sources.push_back(source(j.table));

        QStringList items;
        std::vector<QString> names;
        std::vector<const Expr*> plainExprs; // per output: the item's expression (null for a star column)
        for (const SelectItem& it : s.items) {
            if (it.star) {
                bool any = false;
                // A star is written out field by field, in catalog order, so that each output has
                // an upper-case name and a described width. outputPosition() counts the same
                // expansion and must follow any change made here.
                for (const Source& src : scope.sources) {
                    if (!it.starQualifier.isEmpty() && src.written.compare(it.starQualifier, Qt::CaseInsensitive) != 0)
                        continue;
                    any = true;
                    for (const PgColumn& c : src.table->columns) {
                        const QString name = c.name.toUpper();
                        items << q(src.alias) + QLatin1Char('.') + q(c.name) + QStringLiteral(" AS ") +
                                     PgConnection::quoteIdentifier(name);
                        names.push_back(name);
                        plainExprs.push_back(nullptr);
                        if (columns)
                            columns->push_back({name, c.type, c.width, c.decimals, -1});
                        if (types)
                            types->push_back(c.type);
                    }
                }
                if (!any)
                    throw os::Failure(
                        QStringLiteral("Tabela sau aliasul %1 nu apare in instructiune.").arg(it.starQualifier));
                continue;
            }
            const Out o = expr(*it.expr, scope);
            ResultSet::Column col = describe(*it.expr, scope);
            // A NULL constant is reported to the reader as a text column, while `types` keeps its
            // 0, so that INSERT and IN still see it as a NULL that fits any kind.
            col.type = o.type ? o.type : 'C';
            // The number in EXPRn is the output position, with expanded star columns counted: an
            // unnamed expression after two other columns is EXPR3, even if those have names.
            QString name;
            if (!it.alias.isEmpty())
                name = it.alias.toUpper();
            else if (it.expr->kind == Expr::Column)
                name = it.expr->name.toUpper();
            else if (it.expr->kind == Expr::Aggregate)
                name = it.expr->name;
            else
                name = QStringLiteral("EXPR%1").arg(names.size() + 1);
            col.name = name;
            // A computed text orders by code unit, as a stored one does.
            const QString sql = o.type == 'C' && it.expr->kind != Expr::Column
                                    ? QStringLiteral("(%1) COLLATE \"C\"").arg(o.sql)
                                    : o.sql;
            items << sql + QStringLiteral(" AS ") + PgConnection::quoteIdentifier(name);
            names.push_back(name);
            plainExprs.push_back(it.expr.get());
            if (columns)
                columns->push_back(col);
            if (types)
                types->push_back(o.type);
        }

        QString sql = QStringLiteral("SELECT ");
        if (s.distinct)
            sql += QStringLiteral("DISTINCT ");
        sql += items.join(QStringLiteral(", "));
        if (!scope.sources.empty()) {
            QStringList list;
            // Goes on counting into the joins, whose sources follow those of FROM in the scope.
            size_t i = 0;
            for (; i < s.from.size(); ++i)
                list << from(scope.sources[i]);
            sql += QStringLiteral(" FROM ") + list.join(QStringLiteral(", "));
            for (const Join& j : s.joins) {
                const Source& src = scope.sources[i++];
                switch (j.type) {
                case Join::Inner:
                    sql += QStringLiteral(" JOIN ");
                    break;
                case Join::Left:
                    sql += QStringLiteral(" LEFT JOIN ");
                    break;
                case Join::Right:
                    sql += QStringLiteral(" RIGHT JOIN ");
                    break;
                case Join::Full:
                    sql += QStringLiteral(" FULL JOIN ");
                    break;
                case Join::Cross:
                    sql += QStringLiteral(" CROSS JOIN ");
                    break;
                }
                sql += from(src);
                // The server requires a condition on every join but a cross join, so a join
                // written without one gets TRUE.
                if (j.type != Join::Cross)
                    sql += QStringLiteral(" ON ") + (j.on ? condition(*j.on, scope) : QStringLiteral("TRUE"));
            }
        }
        if (s.where)
            sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
        if (!s.groupBy.empty()) {
            QStringList g;
            for (const ExprPtr& e : s.groupBy) {
                // A computed item is grouped by its position and not by repeating its SQL.
                // Translating it again would bind its constants under new numbers, and the server
                // would not see SUBSTRING(x, $1, $2) and SUBSTRING(x, $3, $4) as the same
                // expression. The alias is tried before the tables, so it wins over a field of the
                // same name.
                int pos = -1;
                // GROUP BY may name an output alias of a computed item.
                if (e->kind == Expr::Column && e->qualifier.isEmpty())
                    for (size_t i = 0; i < s.items.size(); ++i)
                        if (!s.items[i].star && !s.items[i].alias.isEmpty() && s.items[i].expr->kind != Expr::Column &&
                            s.items[i].alias.compare(e->name, Qt::CaseInsensitive) == 0)
                            pos = outputPosition(s, i);
                g << (pos > 0 ? QString::number(pos) : expr(*e, scope).sql);
            }
            sql += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
        }
        if (s.having)
            sql += QStringLiteral(" HAVING ") + condition(*s.having, scope);
        if (!s.orderBy.empty()) {
            QStringList o;
            for (const OrderItem& it : s.orderBy) {
                const Expr& e = *it.expr;
                int pos = -1;
                // A literal number is an output position and must lie between 1 and the number of
                // columns, with stars expanded.
                if (e.kind == Expr::Literal && e.literal.kind == Value::Number) {
                    pos = int(clampedWhole(e.literal.num));
                    if (pos < 1 || pos > int(names.size()))
                        throw os::Failure(
                            QStringLiteral("ORDER BY %1: coloana nu exista.").arg(formatNumber(e.literal.num)));
                } else if (e.kind == Expr::Column && e.qualifier.isEmpty()) {
                    // An unqualified name is looked for among the output names first, and the
                    // first match is taken; only without a match is it resolved as a field of the
                    // tables.
                    for (size_t i = 0; i < names.size(); ++i)
                        if (names[i].compare(e.name, Qt::CaseInsensitive) == 0) {
                            pos = int(i) + 1;
                            break;
                        }
                }
                QString key;
                // A position sorts by the output column itself, which also meets the server's rule
                // that the sort keys of a SELECT DISTINCT must be in its list. Other keys are
                // translated afresh, and texts among them are ordered by code.
                if (pos > 0) {
                    key = QString::number(pos);
                } else {
                    const Out x = expr(e, scope);
                    key = x.type == 'C' ? QStringLiteral("%1 COLLATE \"C\"").arg(text(x)) : x.sql;
                }
                // The nulls are placed explicitly because the server by default treats NULL as the
                // largest value. Here it counts as the smallest, so blank fields come first going
                // up and last going down.
                o << key + QLatin1String(it.desc ? " DESC NULLS LAST" : " ASC NULLS FIRST");
            }
            sql += QStringLiteral(" ORDER BY ") + o.join(QStringLiteral(", "));
        }
        return sql;
    }

    // The 1-based output position of item `index` (stars expand to columns).
    int outputPosition(const Select& s, size_t index)
    {
        // Counts the outputs before the item: after T.* with T of 5 columns, the item at index 1
        // is at position 6. Stars are matched to tables by the same rule as in select().
        int pos = 0;
        for (size_t i = 0; i < index; ++i) {
            if (!s.items[i].star) {
                ++pos;
                continue;
            }
            for (const TableRef& t : s.from)
                if (s.items[i].starQualifier.isEmpty() ||
                    source(t).written.compare(s.items[i].starQualifier, Qt::CaseInsensitive) == 0)
                    pos += int(existing(t)->columns.size());
            for (const Join& j : s.joins)
                if (s.items[i].starQualifier.isEmpty() ||
                    source(j.table).written.compare(s.items[i].starQualifier, Qt::CaseInsensitive) == 0)
                    pos += int(existing(j.table)->columns.size());
        }
        return pos + 1;
    }

    // ---- writes ------------------------------------------------------------------

    static os::Failure fieldError(const PgTable& t, const PgColumn& c, const QString& why)
    {
        return os::Failure(QStringLiteral("Tabela %1, campul %2: %3.").arg(t.name, c.name.toUpper(), why));
    }

    // A constant as the engine writes it into a field of `c`.
    QString storedConstant(const Value& v, const PgTable& t, const PgColumn& c)
    {
        // Decides here, before anything is sent, whether a constant fits the field, so that the
        // error can name the table and the field. It always returns SQL of the field's own kind.
        if (v.isNull())
            return bind(v, c.type);
        switch (c.type) {
        case 'N': {
            double d = 0;
            if (v.kind == Value::Number || v.kind == Value::Bool) {
                d = v.num;
            } else if (v.kind == Value::Text) {
                // A blank text written into a numeric field leaves it empty and not 0.
                if (v.text.trimmed().isEmpty())
                    return bind(Value(), 'N');
                if (!parseNumberText(v.text, d))
                    throw fieldError(t, c, QStringLiteral("valoarea \"%1\" nu este un numar").arg(v.text));
            } else {
                throw fieldError(t, c, QStringLiteral("o data nu poate fi scrisa intr-un camp numeric"));
            }
            // Has to come before the formatting, which would print an infinity or a NaN as
            // letters.
            if (!std::isfinite(d))
                throw fieldError(t, c, QStringLiteral("valoarea nu este un numar finit"));
            // The width counts characters, sign and point included, after rounding to the field's
            // places. With width 6 and 2 places, 123.45 fits in 6 characters, while 1234.5 becomes
            // "1234.50" and is refused.
            const QByteArray s = QByteArray::number(d, 'f', c.decimals);
            if (s.size() > c.width)
                throw fieldError(
                    t, c,
                    QStringLiteral("numarul %1 nu incape in %2 caractere").arg(QString::fromLatin1(s)).arg(c.width));
            // The rounded text is pushed directly; bind() would send the shortest form of the
            // double and lose the rounding.
            params_.push_back(s);
            return QStringLiteral("$%1::numeric").arg(params_.size());
        }
        case 'D': {
            QString problem;
            // An empty result without a problem is a blank date and is stored as NULL, so the
            // problem text has to be checked first.
            const std::optional<QDate> date = dateFieldValue(v, &problem);
            if (!problem.isEmpty())
                throw fieldError(t, c, problem);
            return bind(date ? Value::ofDate(date->toJulianDay()) : Value(), 'D');
        }
        case 'L': {
            if (v.kind == Value::Text) {
                // The first letter decides: T, Y or D is true, any other is false, and a blank
                // text leaves the field NULL.
                const QString s = v.text.trimmed().toUpper();
                if (s.isEmpty())
                    return bind(Value(), 'L');
                return bind(Value::ofBool(s.startsWith(QLatin1Char('T')) || s.startsWith(QLatin1Char('Y')) ||
                                          s.startsWith(QLatin1Char('D'))),
                            'L');
            }
            return bind(Value::ofBool(v.num != 0), 'L');
        }
        default: {
            // The text is cut to the field's width first and trimmed after, since the cut itself
            // may expose a blank: 'AB CD' in width 3 becomes 'AB ' and then 'AB'. A blank text is
            // stored as NULL. column() and like() count on both rules.
            const QString s = withoutTrailingBlanks(valueToText(v).left(c.width)).toString();
            return bind(s.isEmpty() ? Value() : Value::ofText(s), 'C');
        }
        }
    }

    // A computed value as the engine writes it into a field of `c`.
    QString stored(const Out& o, const PgColumn& c, int pos)
    {
        // The counterpart of storedConstant() for values known only to the server: the same
        // cutting, trimming and rounding is written as SQL around the expression. Since the value
        // cannot be looked at here, only its kind is checked, and a kind that would need a guess
        // is refused.
        if (o.type == 0)
            return bind(Value(), c.type);
        switch (c.type) {
        case 'C': {
            QString s;
            switch (o.type) {
            case 'C':
                s = o.sql;
                break;
            case 'N':
                s = QStringLiteral("CAST(trim_scale(CAST(%1 AS numeric)) AS text)").arg(o.sql);
                break;
            case 'D':
                s = QStringLiteral("to_char(%1, 'DD.MM.YYYY')").arg(o.sql);
                break;
            default:
                untranslatable(QStringLiteral("o valoare logica scrisa in campul text %1").arg(c.name.toUpper()), pos);
            }
            // From the inside out: cut to the width, trim, then turn an empty text into NULL, in
            // the same order as for a constant.
            return QStringLiteral("NULLIF(rtrim(left(%1, %2)), '')").arg(s).arg(c.width);
        }
        case 'N':
            if (o.type != 'N')
                untranslatable(QStringLiteral("o valoare care nu e numar scrisa in campul %1").arg(c.name.toUpper()),
                               pos);
            // Rounded to the places of the field, as storedConstant() does for a constant.
            return QStringLiteral("round(CAST(%1 AS numeric), %2)").arg(o.sql).arg(c.decimals);
        case 'D':
            if (o.type != 'D')
                untranslatable(QStringLiteral("o valoare care nu e data scrisa in campul %1").arg(c.name.toUpper()),
                               pos);
            return o.sql;
        default:
            if (o.type == 'L')
                return o.sql;
            // Any number other than 0 is true, the rule condition() uses as well.
            if (o.type == 'N')
                return QStringLiteral("(%1 <> 0)").arg(o.sql);
            untranslatable(QStringLiteral("o valoare scrisa in campul logic %1").arg(c.name.toUpper()), pos);
        }
    }

    QString assigned(const Expr& e, const Scope& scope, const PgTable& t, const PgColumn& c)
    {
        // Constants are checked and converted here; everything else is converted by the server
        // through stored().
        if (const auto v = constant(e))
            return storedConstant(*v, t, c);
        return stored(expr(e, scope), c, e.pos);
    }

    std::vector<const PgColumn*> targets(const Statement& s, const PgTable& t)
    {
        std::vector<const PgColumn*> out;
        // Without a column list the values go to all fields in catalog order. The pointers refer
        // to t.columns, so `t` must stay in place while they are used.
        if (s.columns.empty()) {
            for (const PgColumn& c : t.columns)
                out.push_back(&c);
            return out;
        }
        for (const QString& name : s.columns) {
            const int i = t.find(name);
            if (i < 0)
                throw os::Failure(QStringLiteral("Tabela %1 nu are campul %2.").arg(t.name, name));
            out.push_back(&t.columns[size_t(i)]);
        }
        return out;
    }

    QString insert(const Statement& s)
    {
        const PgTable& t = *existing(s.table);
        const auto cols = targets(s, t);
        QStringList names;
        for (const PgColumn* c : cols)
            names << q(c->name);
        QString sql =
            QStringLiteral("INSERT INTO %1 (%2) ").arg(schema_.qualified(t.name), names.join(QStringLiteral(", ")));
        // VALUES has no table to read from, so a field name inside a row fails in column() as not
        // found.
        const Scope none;
        if (s.select) {
            std::vector<char> types;
            // The kinds are needed to convert each output for its field, and their number to
            // compare with the field list.
            const QString inner = select(*s.select, nullptr, nullptr, &types);
            if (types.size() != cols.size())
                throw os::Failure(QStringLiteral("INSERT in %1: %2 campuri si %3 valori.")
                                      .arg(t.name)
                                      .arg(cols.size())
                                      .arg(types.size()));
            // The inner SELECT is wrapped so that each output can be converted by stored(). Its
            // columns are renamed by position, because its own names may repeat: for two fields
            // the result is SELECT ... FROM (...) AS q(c1, c2), with q.c1 going to the first
            // field. An output of kind 0 is replaced by a NULL of the field's type.
            QStringList outs, aliases;
            for (size_t i = 0; i < cols.size(); ++i) {
                const QString a = QStringLiteral("c%1").arg(i + 1);
                aliases << a;
                outs << stored({QStringLiteral("q.") + a, types[i], false}, *cols[i], s.table.pos);
            }
            return sql + QStringLiteral("SELECT %1 FROM (%2) AS q(%3)")
                             .arg(outs.join(QStringLiteral(", ")), inner, aliases.join(QStringLiteral(", ")));
        }
        QStringList rows;
        // All rows go into one statement, so the server stores either all of them or none.
        for (const auto& row : s.values) {
            if (row.size() != cols.size())
                throw os::Failure(QStringLiteral("INSERT in %1: %2 campuri si %3 valori.")
                                      .arg(t.name)
                                      .arg(cols.size())
                                      .arg(row.size()));
            QStringList values;
            for (size_t i = 0; i < row.size(); ++i)
                values << assigned(*row[i], none, t, *cols[i]);
            rows << QStringLiteral("(%1)").arg(values.join(QStringLiteral(", ")));
        }
        return sql + QStringLiteral("VALUES ") + rows.join(QStringLiteral(", "));
    }

    QString update(const Statement& s)
    {
        Scope scope;
        scope.sources.push_back(source(s.table));
        // A reference into the vector, which stays valid because nothing is added to the scope
        // after it.
        const Source& src = scope.sources.front();
        QStringList sets;
        for (const auto& a : s.sets) {
            // A qualifier before the assigned field is checked and then dropped, since the server
            // accepts only the bare column name on the left side of SET. Fields on the right side
            // keep the alias.
            if (!a.qualifier.isEmpty() && src.written.compare(a.qualifier, Qt::CaseInsensitive) != 0)
                throw os::Failure(QStringLiteral("Tabela sau aliasul %1 nu apare in instructiune.").arg(a.qualifier));
            const int i = src.table->find(a.column);
            if (i < 0)
                throw os::Failure(QStringLiteral("Tabela %1 nu are campul %2.").arg(src.table->name, a.column));
            const PgColumn& c = src.table->columns[size_t(i)];
            sets << q(c.name) + QStringLiteral(" = ") + assigned(*a.value, scope, *src.table, c);
        }
        QString sql = QStringLiteral("UPDATE %1 SET %2").arg(from(src), sets.join(QStringLiteral(", ")));
        if (s.where)
            sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
        return sql;
    }

    QString remove(const Statement& s)
    {
        Scope scope;
        scope.sources.push_back(source(s.table));
        QString sql = QStringLiteral("DELETE FROM ") + from(scope.sources.front());
        // Without a WHERE the statement applies to every row of the table, as it does in update().
        if (s.where)
            sql += QStringLiteral(" WHERE ") + condition(*s.where, scope);
        return sql;
    }

    // The counterpart of PgSchema::load(): numeric(8, 2) is read back from the catalog as width 8
    // with 2 places. Widths below 1 are raised to 1, the least the server accepts. Text columns
    // get the "C" collation, so plain comparisons and sorts on them go by code.
    static QString columnType(const ColumnDef& d)
    {
        switch (d.type) {
        case 'N':
        case 'F':
            return QStringLiteral("numeric(%1, %2)").arg(std::max(1, d.width)).arg(d.decimals);
        case 'D':
            return QStringLiteral("date");
        case 'L':
            return QStringLiteral("boolean");
        case 'C':
            return QStringLiteral("varchar(%1) COLLATE \"C\"").arg(std::max(1, d.width));
        default:
            throw os::Failure(QStringLiteral("Campul %1: tipul %2 nu poate fi creat pe server.")
                                  .arg(d.name, QString(QLatin1Char(d.type))));
        }
    }

    QString create(const Statement& s)
    {
        // The table is not looked up, as it is not expected to exist yet; its name comes straight
        // from the path.
        QStringList defs;
        for (const ColumnDef& d : s.defs)
            defs << q(d.name) + QLatin1Char(' ') + columnType(d);
        return QStringLiteral("CREATE TABLE %1 (%2)")
            .arg(schema_.qualified(pgTableName(s.table.path)), defs.join(QStringLiteral(", ")));
    }

    QString alter(const Statement& s)
    {
        const PgTable& t = *existing(s.table);
        QStringList actions;
        // Additions and removals are kept in two lists, and alterIsAdd tells which list the next
        // action comes from. For ADD A, DROP B, ADD C it holds true, false, true, with A and C in
        // defs and B in drops; the two counters restore the written order.
        size_t def = 0, drop = 0;
        for (const bool add : s.alterIsAdd) {
            if (add) {
                const ColumnDef& d = s.defs[def++];
                actions << QStringLiteral("ADD COLUMN ") + q(d.name) + QLatin1Char(' ') + columnType(d);
            } else {
                const QString& name = s.drops[drop++];
                // Checked against the layout before this statement, so a field added by the same
                // ALTER is not found here.
                if (t.find(name) < 0)
                    throw os::Failure(QStringLiteral("Tabela %1 nu are campul %2.").arg(t.name, name));
                actions << QStringLiteral("DROP COLUMN ") + q(name);
            }
        }
        return QStringLiteral("ALTER TABLE %1 %2").arg(schema_.qualified(t.name), actions.join(QStringLiteral(", ")));
    }

    PgSchema& schema_;
    // The caller's values for the "?" marks, in their order; not to be confused with params_.
    std::vector<Value> values_;
    // The texts sent to the server, in the order they were bound: entry 0 belongs to $1. Entries
    // are only appended, because the numbers are already written into the SQL.
    PgParams params_;
};

} // namespace

PgStatement translateToPg(const Statement& statement, const QVariantList& params, PgSchema& schema)
{
    // A new Translator for each call, so the numbering starts at $1. A table missing from the
    // cached catalog makes `schema` query the server during the translation.
    return Translator(params, schema).statement(statement);
}

} // namespace db
