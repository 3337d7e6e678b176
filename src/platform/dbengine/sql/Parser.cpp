/*
 * Turns the text of one statement into a Statement that owns its expression trees. The constructor
 * splits the text into tokens, statement() picks the branch by the first word, and the rule
 * methods then move a single position forward through the tokens, looking a few ahead where needed
 * but never going back. Operator precedence comes from the order in which the expression methods
 * call each other, from orExpr down to primary. Two limits keep the recursion bounded: DepthGuard
 * for nesting and chained() for long runs of operators. A failure leaves as an exception, and no
 * partial Statement is returned.
 */
#include "sql/Parser.h"
#include "sql/Lexer.h"
#include "platform/os/Failure.h"
#include <QSet>
#include <algorithm>
#include <cmath>

namespace db {

namespace {

// Expects upper case. These words cannot be a bare table name, an alias without AS, a function or
// an unqualified column; that is how "FROM t WHERE" ends the table at t instead of naming it
// WHERE. A new clause word must be added here or it will be swallowed as an alias.
bool isReserved(const QString& upper)
{
    static const QSet<QString> words = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("NULL"), QStringLiteral("IS"),
        QStringLiteral("LIKE"), QStringLiteral("IN"), QStringLiteral("BETWEEN"), QStringLiteral("AS"),
        QStringLiteral("ORDER"), QStringLiteral("BY"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("JOIN"), QStringLiteral("ON"),
        QStringLiteral("FULL"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("INNER"),
        QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("DISTINCT"), QStringLiteral("SET"),
        QStringLiteral("VALUES"), QStringLiteral("INTO"), QStringLiteral("UNION"), QStringLiteral("ALL")};
    return words.contains(upper);
}

// The local SQL, as this recursive-descent parser reads it (one method per
// rule; words without regard to case, [ ] optional, { } repeated, | or):
//
//   statement  := (select
//                 | INSERT INTO table [ "(" name {"," name} ")" ]
//                       ( VALUES row {"," row} | select | "(" select ")" )
//                 | UPDATE table [alias] SET assign {"," assign} [WHERE expr]
//                 | DELETE FROM table [alias] [WHERE expr]
//                 | CREATE TABLE table "(" columnDef {"," columnDef} ")"
//                 | ALTER TABLE table alter {"," alter}
//                 | DROP TABLE table) [";"]
//   row        := "(" expr {"," expr} ")"
//   assign     := [name "."] name "=" expr
//   alter      := ADD [COLUMN] columnDef | DROP [COLUMN] name
//   columnDef  := name typeSpec                      (a name of at most 10 characters)
//   typeSpec   := CHAR|CHARACTER|VARCHAR ["(" n ")"] | DECIMAL|NUMERIC|NUMBER ["(" p ["," s] ")"]
//               | FLOAT|DOUBLE|REAL ["(" p ["," s] ")"] | INTEGER|INT | SMALLINT | DATE | BOOLEAN|LOGICAL
//   table      := "file name" | 'file name' | name   (an alias after it where the statement allows one:
//                                                    [AS] name)
//   select     := SELECT [DISTINCT|ALL] item {"," item} FROM table [alias] {"," table [alias] | join}
//                 [WHERE expr] [GROUP BY expr {"," expr}] [HAVING expr]
//                 [ORDER BY expr [ASC|DESC] {"," expr [ASC|DESC]}]
//   item       := "*" | name "." "*" | expr [[AS] alias]
//   join       := [FULL [OUTER] | LEFT [OUTER] | RIGHT [OUTER] | INNER] JOIN table [alias] ON expr
//               | CROSS JOIN table [alias]
//   expr       := orExpr
//   orExpr     := andExpr {OR andExpr}
//   andExpr    := notExpr {AND notExpr}
//   notExpr    := NOT notExpr | comparison
//   comparison := additive [ ("=" | "<>" | "!=" | "<" | "<=" | ">" | ">=") additive
//                          | [NOT] LIKE additive | [NOT] BETWEEN additive AND additive
//                          | [NOT] IN "(" (select | expr {"," expr}) ")" | IS [NOT] NULL ]
//   additive   := multiplicative {("+" | "-" | "||") multiplicative}
//   multiplicative := unary {("*" | "/") unary}
//   unary      := ("-" | "+") unary | primary
//   primary    := number | "text" | 'text' | "?" | NULL | "(" select ")" | "(" expr ")"
//               | call | [name "."] name
//   call       := (COUNT|MAX|MIN|SUM|AVG) "(" ("*" | [DISTINCT] expr) ")"   (only COUNT takes "*")
//               | EXTRACT "(" (YEAR|MONTH|DAY) FROM expr ")"
//               | TRIM "(" [BOTH|LEADING|TRAILING] [expr] [FROM expr] ")"
//               | CAST "(" expr AS typeSpec ")" | SUBSTRING "(" expr [(FROM|",") expr] [(FOR|",") expr] ")"
//               | name "(" [expr {"," expr}] ")"
//
// A text in double quotes is a text constant where an expression stands and
// a table's file name after FROM, INTO, UPDATE and TABLE; ":" means nothing.
class Parser {
public:
    // The tokens are made here, so a bad character or an open quote anywhere in the text is
    // reported before any rule is tried.
    explicit Parser(const QString& text) : text_(text), toks_(tokenize(text)) {}

    Statement statement()
    {
        // The branches test only the first word. A clause that is left out leaves its member as
        // the new Statement had it, so an UPDATE or DELETE without WHERE has no condition tree.
        Statement st;
        if (isWord("SELECT")) {
            st.kind = Statement::SelectStmt;
            st.select = select();
        } else if (accept("INSERT")) {
            st.kind = Statement::Insert;
            expect("INTO");
            st.table = tableRef(false);
            if (acceptSym("(")) {
                do st.columns.push_back(fieldName()); while (acceptSym(","));
                expectSym(")");
            }
            if (accept("VALUES")) {
                do {
                    expectSym("(");
                    std::vector<ExprPtr> row;
                    do row.push_back(expr()); while (acceptSym(","));
                    expectSym(")");
                    // Rows are stored as written; neither their lengths nor a match with the field
                    // list is checked here.
                    st.values.push_back(std::move(row));
                } while (acceptSym(","));
            } else if (isWord("SELECT")) {
                st.select = select();
            } else if (peek().kind == Token::Symbol && peek().text == QLatin1String("(") && isWordAt(1, "SELECT")) {
                next();
                st.select = select();
                expectSym(")");
            } else {
                fail(QStringLiteral("se astepta VALUES sau SELECT"));
            }
        } else if (accept("UPDATE")) {
            st.kind = Statement::Update;
            st.table = tableRef(true);
            expect("SET");
            do {
                Statement::Assign a;
                // The position is taken before the name is read, so that it marks the start of the
                // assignment and not its "=".
                a.pos = peek().pos;
                a.column = fieldName();
                if (acceptSym(".")) {
                    // The first name was read as the column; a dot after it shows it was the
                    // table's qualifier, so it moves over and the real column follows.
                    a.qualifier = a.column;
                    a.column = fieldName();
                }
                expectSym("=");
                a.value = expr();
                st.sets.push_back(std::move(a));
            } while (acceptSym(","));
            if (accept("WHERE"))
                st.where = expr();
        } else if (accept("DELETE")) {
            st.kind = Statement::Delete;
            expect("FROM");
            st.table = tableRef(true);
            if (accept("WHERE"))
                st.where = expr();
        } else if (accept("CREATE")) {
            st.kind = Statement::Create;
            expect("TABLE");
            st.table = tableRef(false);
            expectSym("(");
            do st.defs.push_back(columnDef()); while (acceptSym(","));
            expectSym(")");
        } else if (accept("ALTER")) {
            st.kind = Statement::Alter;
            expect("TABLE");
            st.table = tableRef(false);
            // Added and dropped fields go to two lists, and alterIsAdd keeps their common order.
            // "ADD a INT, DROP b, ADD c DATE" gives defs A and C, drops b, and alterIsAdd true,
            // false, true; every change must push to exactly one list and to alterIsAdd.
            do {
                if (accept("ADD")) {
                    accept("COLUMN");
                    st.defs.push_back(columnDef());
                    st.alterIsAdd.push_back(true);
                } else if (accept("DROP")) {
                    accept("COLUMN");
                    st.drops.push_back(fieldName());
                    st.alterIsAdd.push_back(false);
                } else {
                    fail(QStringLiteral("se astepta ADD sau DROP"));
                }
            } while (acceptSym(","));
        } else if (accept("DROP")) {
            st.kind = Statement::Drop;
            expect("TABLE");
            st.table = tableRef(false);
        } else {
            fail(QStringLiteral("instructiune necunoscuta"));
        }
        // One closing ";" is allowed. Anything after it, a second statement included, is refused
        // rather than ignored.
        acceptSym(";");
        if (peek().kind != Token::End)
            fail(QStringLiteral("text in plus la sfarsitul instructiunii"));
        // Read only now, when every "?" of the statement, those in subqueries too, has been
        // counted.
        st.paramCount = params_;
        return st;
    }

private:
    // Looking past the end gives the last token, which tokenize() makes an End, so callers may
    // look two ahead without checking how many are left.
    const Token& peek(int ahead = 0) const { return toks_[std::min(pos_ + size_t(ahead), toks_.size() - 1)]; }
    // The position stops on the End token and never passes it. The reference returned stays valid
    // while parsing goes on, because the token list does not change after construction.
    const Token& next() { const Token& t = toks_[pos_]; if (pos_ + 1 < toks_.size()) ++pos_; return t; }
    bool isWordAt(int ahead, const char* w) const
    {
        const Token& t = peek(ahead);
        // Only a Name token can be a keyword: a quoted "SELECT" is a text or a name, never the
        // start of a query.
        return t.kind == Token::Name && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isWord(const char* w) const { return isWordAt(0, w); }
    bool accept(const char* w) { if (isWord(w)) { next(); return true; } return false; }
    void expect(const char* w) { if (!accept(w)) fail(QStringLiteral("se astepta %1").arg(QLatin1String(w))); }
    bool isSym(const char* s) const { return peek().kind == Token::Symbol && peek().text == QLatin1String(s); }
    bool acceptSym(const char* s) { if (isSym(s)) { next(); return true; } return false; }
    void expectSym(const char* s) { if (!acceptSym(s)) fail(QStringLiteral("se astepta \"%1\"").arg(QLatin1String(s))); }
    // Reports at the current token. Where the fault lies in something already consumed, the
    // callers keep its position and call syntaxError themselves.
    [[noreturn]] void fail(const QString& what) const { syntaxError(text_, peek().pos, what); }

    QString name(const QString& what)
    {
        if (peek().kind != Token::Name)
            fail(QStringLiteral("se astepta %1").arg(what));
        return next().text;
    }

    // A field name, also one written between double quotes (a name other
    // programs gave, holding "-" or a blank) where a text cannot stand: after
    // a table's alias, in INSERT's and ALTER's field lists, as SET's target.
    QString fieldName()
    {
        // An empty quoted name drops through to name(), which refuses it because the token is not
        // a Name.
        if (peek().kind == Token::DoubleQuoted && !peek().text.isEmpty())
            return next().text;
        return name(QStringLiteral("un nume de camp"));
    }

    int number()
    {
        if (peek().kind != Token::Number)
            fail(QStringLiteral("se astepta un numar"));
        bool ok = false;
        // toInt refuses a fraction or an exponent, so a width such as "10.5" is an error and is
        // not rounded.
        const int v = next().text.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("numar gresit"));
        return v;
    }

    TableRef tableRef(bool allowAlias)
    {
        TableRef t;
        t.pos = peek().pos;
        if (peek().kind == Token::DoubleQuoted || peek().kind == Token::SingleQuoted) {
            // A quoted name skips the reserved-word test, so a table called "ORDER" can be reached
            // by quoting it.
            t.path = next().text;
        } else if (peek().kind == Token::Name && !isReserved(peek().text.toUpper())) {
            t.path = next().text;
        } else {
            fail(QStringLiteral("se astepta numele unei tabele"));
        }
        // Catches quoted names that are empty or hold only blanks; the path itself is kept
        // untrimmed.
        if (t.path.trimmed().isEmpty())
            syntaxError(text_, t.pos, QStringLiteral("numele tabelei este gol"));
        if (allowAlias) {
            // After AS any Name will do, even a reserved word. Without AS a reserved word is left
            // in place, since it begins the next clause, as SET does in "UPDATE t SET".
            if (accept("AS"))
                t.alias = name(QStringLiteral("un alias"));
            else if (peek().kind == Token::Name && !isReserved(peek().text.toUpper()))
                t.alias = next().text;
        }
        return t;
    }

    // CHAR(n), DECIMAL(p,s), DATE and the usual synonyms.
    void typeSpec(char& type, int& width, int& decimals)
    {
        // Kept so that a wrong size is reported at the type's name, though the parentheses have
        // been read by then. The three outputs are valid only on return; an unknown type throws.
        const int at = peek().pos;
        const QString t = name(QStringLiteral("un tip de camp")).toUpper();
        width = 0;
        decimals = 0;
        if (t == QLatin1String("CHAR") || t == QLatin1String("CHARACTER") || t == QLatin1String("VARCHAR")) {
            type = 'C';
            width = 1;
            if (acceptSym("(")) { width = number(); expectSym(")"); }
            if (width < 1 || width > 254)
                syntaxError(text_, at, QStringLiteral("latimea unui camp text este intre 1 si 254"));
        } else if (t == QLatin1String("DECIMAL") || t == QLatin1String("NUMERIC") || t == QLatin1String("NUMBER")) {
            type = 'N';
            width = 10;
            if (acceptSym("(")) {
                width = number();
                if (acceptSym(","))
                    decimals = number();
                expectSym(")");
            }
            // With decimals, two more places are required besides them, for the point and one
            // digit before it: DECIMAL(5,3) passes since 3 + 2 is 5, DECIMAL(4,3) is refused.
            // Without decimals the whole width may be digits.
            if (width < 1 || width > 20 || decimals < 0 || decimals > 15 || (decimals > 0 && decimals + 2 > width))
                syntaxError(text_, at, QStringLiteral("dimensiuni numerice gresite"));
        } else if (t == QLatin1String("DATE")) {
            type = 'D';
            width = 8;
        } else if (t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE") || t == QLatin1String("REAL")) {
            // A width given alone keeps the four default decimals, so FLOAT(8) is 8 wide with 4 of
            // them.
            type = 'F';
            width = 20;
            decimals = 4;
            if (acceptSym("(")) {
                width = number();
                if (acceptSym(","))
                    decimals = number();
                expectSym(")");
            }
            if (width < 1 || width > 20 || decimals < 0 || decimals + 2 > width)
                syntaxError(text_, at, QStringLiteral("dimensiuni numerice gresite"));
        } else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT")) {
            type = 'N';
            width = 11;
        } else if (t == QLatin1String("SMALLINT")) {
            type = 'N';
            width = 6;
        } else if (t == QLatin1String("BOOLEAN") || t == QLatin1String("LOGICAL")) {
            type = 'L';
            width = 1;
        } else {
            syntaxError(text_, at, QStringLiteral("tip de camp necunoscut %1").arg(t));
        }
    }

    ColumnDef columnDef()
    {
        ColumnDef d;
        d.pos = peek().pos;
        // The name is folded to upper case before it is stored, and unlike fieldName() this takes
        // no quoted form.
        d.name = name(QStringLiteral("un nume de camp")).toUpper();
        if (d.name.size() > 10)
            syntaxError(text_, d.pos, QStringLiteral("numele de camp %1 are mai mult de 10 caractere").arg(d.name));
        typeSpec(d.type, d.width, d.decimals);
        return d;
    }

    // Reads from SELECT to the last clause it knows and leaves the next token to the caller, which
    // checks for ")" or the end. It has no guard of its own: a query nested in another is reached
    // only through expr(), which counts the level.
    std::unique_ptr<Select> select()
    {
        auto s = std::make_unique<Select>();
        expect("SELECT");
        if (accept("DISTINCT"))
            s->distinct = true;
        else
            accept("ALL");
        do {
            SelectItem it;
            if (acceptSym("*")) {
                it.star = true;
            } else if (peek().kind == Token::Name && peek(1).kind == Token::Symbol && peek(1).text == QLatin1String(".")
                       && peek(2).kind == Token::Symbol && peek(2).text == QLatin1String("*")) {
                it.star = true;
                it.starQualifier = next().text;
                next();
                next();
            } else {
                it.expr = expr();
                if (accept("AS"))
                    it.alias = aliasName();
                else if ((peek().kind == Token::Name && !isReserved(peek().text.toUpper())))
                    it.alias = next().text;
            }
            s->items.push_back(std::move(it));
        } while (acceptSym(","));
        expect("FROM");
        s->from.push_back(tableRef(true));
        // Comma tables go to from and joined ones to joins: "a, b JOIN c ON x, d" gives from a, b,
        // d and joins c. The loop ends at the first token that starts neither.
        for (;;) {
            if (acceptSym(",")) {
                s->from.push_back(tableRef(true));
                continue;
            }
            Join j;
            if (accept("FULL")) { accept("OUTER"); j.type = Join::Full; }
            else if (accept("LEFT")) { accept("OUTER"); j.type = Join::Left; }
            else if (accept("RIGHT")) { accept("OUTER"); j.type = Join::Right; }
            else if (accept("INNER")) { j.type = Join::Inner; }
            else if (accept("CROSS")) { j.type = Join::Cross; }
            else if (isWord("JOIN")) { j.type = Join::Inner; }
            else break;
            expect("JOIN");
            j.table = tableRef(true);
            // ON is required for every join but CROSS, whose condition stays unset.
            if (j.type != Join::Cross) {
                expect("ON");
                j.on = expr();
            }
            s->joins.push_back(std::move(j));
        }
        if (accept("WHERE"))
            s->where = expr();
        if (accept("GROUP")) {
            expect("BY");
            do s->groupBy.push_back(expr()); while (acceptSym(","));
        }
        if (accept("HAVING"))
            s->having = expr();
        if (accept("ORDER")) {
            expect("BY");
            do {
                OrderItem o;
                o.expr = expr();
                if (accept("DESC")) o.desc = true;
                else accept("ASC");
                s->orderBy.push_back(std::move(o));
            } while (acceptSym(","));
        }
        return s;
    }

    // Used only after AS, where no clause can begin; that is why quoted texts and reserved words
    // are both accepted.
    QString aliasName()
    {
        if (peek().kind == Token::Name || peek().kind == Token::DoubleQuoted || peek().kind == Token::SingleQuoted)
            return next().text;
        fail(QStringLiteral("se astepta un alias"));
    }

    // Each node keeps the offset of the token it came from, so an error found later can still be
    // shown in the statement.
    ExprPtr make(Expr::Kind k, int pos)
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->pos = pos;
        return e;
    }
    // Every pass over a tree (binding, evaluation, its destruction) goes down
    // it recursively; chains of operators are what grows a tree tall, so a
    // chain stops here, before the tree is any taller than the stack allows.
    static constexpr int kMaxHeight = 500;
    // Nodes made in a loop (the chains) get their height when made; the
    // others are made by recursion that the DepthGuard bounds, so this
    // recursion is bounded too.
    static int heightOf(Expr& e)
    {
        // Zero means not computed yet. The result is cached, so each new link of a chain looks
        // only at its direct operands instead of walking the whole tree. Arguments may be null, as
        // the second one of TRIM is when no characters are given.
        if (e.height == 0) {
            int below = 0;
            for (const ExprPtr& a : e.args)
                if (a)
                    below = std::max(below, heightOf(*a));
            // A leaf has height 1. One operator over two leaves has 2, so 499 operators in a row
            // reach 500 and the next one is refused.
            e.height = below + 1;
        }
        return e.height;
    }
    // A node that may continue a chain: its height, refused past the bound.
    ExprPtr chained(ExprPtr e)
    {
        // Clears any earlier value so that the height is taken from the arguments as they are now.
        // Call this after the last argument is added, since a cached height does not follow later
        // changes to args.
        e->height = 0;
        if (heightOf(*e) > kMaxHeight)
            syntaxError(text_, e->pos, QStringLiteral("expresie prea lunga (peste %1 operatori inlantuiti)").arg(kMaxHeight));
        return e;
    }
    // Both operands are already parsed, and the new node owns them. Used by every operator with
    // two sides, so the height limit holds for each of them.
    ExprPtr binary(Expr::Kind k, int pos, ExprPtr a, ExprPtr b)
    {
        auto e = make(k, pos);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return chained(std::move(e));
    }

    // Nesting is bounded so that hostile text cannot exhaust the stack.
    struct DepthGuard {
        Parser& p;
        explicit DepthGuard(Parser& parser) : p(parser)
        {
            // Level 200 is the last one accepted. The top expression is level 1 and each
            // parenthesis, call argument, NOT or sign adds one, so "((1))" reaches 3. If this
            // throws, the destructor does not run and depth_ stays raised, which does not matter
            // because the parse ends there.
            if (++p.depth_ > 200)
                p.fail(QStringLiteral("expresie prea adanc imbricata"));
        }
        ~DepthGuard() { --p.depth_; }
    };

    // Every nested expression must enter here and not through orExpr(), or its level would go
    // uncounted.
    ExprPtr expr() { DepthGuard g(*this); return orExpr(); }
    ExprPtr orExpr()
    {
        ExprPtr e = andExpr();
        // A loop and not recursion, so a long chain costs no stack while it is read. It leans to
        // the left: "a OR b OR c" becomes Or(Or(a, b), c). Since the operands come from andExpr(),
        // "a OR b AND c" becomes Or(a, And(b, c)).
        while (isWord("OR")) {
            const int p = next().pos;
            e = binary(Expr::Or, p, std::move(e), andExpr());
        }
        return e;
    }
    ExprPtr andExpr()
    {
        ExprPtr e = notExpr();
        while (isWord("AND")) {
            const int p = next().pos;
            e = binary(Expr::And, p, std::move(e), notExpr());
        }
        return e;
    }
    ExprPtr notExpr()
    {
        // NOT takes the whole comparison after it: "NOT a = 1" is Not(Eq(a, 1)). Repeated NOTs
        // recurse without going through expr(), hence a guard of their own.
        if (isWord("NOT")) {
            DepthGuard g(*this);
            const int p = next().pos;
            auto e = make(Expr::Not, p);
            e->args.push_back(notExpr());
            return e;
        }
        return comparison();
    }
    ExprPtr comparison()
    {
        ExprPtr e = additive();
        // After each comparison the loop looks for another, with the result so far as its left
        // side: "a = b = c" gives Eq(Eq(a, b), c).
        for (;;) {
            const Token& t = peek();
            const int p = t.pos;
            if (t.kind == Token::Symbol) {
                Expr::Kind k;
                if (t.text == QLatin1String("=")) k = Expr::Eq;
                else if (t.text == QLatin1String("<>") || t.text == QLatin1String("!=")) k = Expr::Ne;
                else if (t.text == QLatin1String("<")) k = Expr::Lt;
                else if (t.text == QLatin1String("<=")) k = Expr::Le;
                else if (t.text == QLatin1String(">")) k = Expr::Gt;
                else if (t.text == QLatin1String(">=")) k = Expr::Ge;
                else return e;
                next();
                e = binary(k, p, std::move(e), additive());
                continue;
            }
            bool neg = false;
            // NOT is consumed only when LIKE, BETWEEN or IN follows, so the flag is set only where
            // one of those branches will store it. The position p was taken earlier and marks the
            // NOT.
            if (isWord("NOT") && (isWordAt(1, "LIKE") || isWordAt(1, "BETWEEN") || isWordAt(1, "IN"))) {
                next();
                neg = true;
            }
            if (accept("LIKE")) {
                e = binary(Expr::Like, p, std::move(e), additive());
                // Setting this after the height was computed is fine, because the height depends
                // on args alone.
                e->negated = neg;
            } else if (accept("BETWEEN")) {
                auto b = make(Expr::Between, p);
                b->args.push_back(std::move(e));
                // The bounds are read by additive(), which stops at AND, so the first AND belongs
                // to BETWEEN. "x BETWEEN 1 AND 2 AND y = 3" becomes And(Between(x, 1, 2), Eq(y,
                // 3)).
                b->args.push_back(additive());
                expect("AND");
                b->args.push_back(additive());
                b->negated = neg;
                e = chained(std::move(b));
            } else if (accept("IN")) {
                auto in = make(Expr::InList, p);
                in->negated = neg;
                // The tested value is always args[0]. After it come either the listed expressions
                // or one SubQuery node. A long list widens the node without making it taller, so
                // the chain limit does not restrict how many values it holds.
                in->args.push_back(std::move(e));
                expectSym("(");
                if (isWord("SELECT")) {
                    auto sq = make(Expr::SubQuery, peek().pos);
                    sq->sub = select();
                    in->args.push_back(std::move(sq));
                } else {
                    do in->args.push_back(expr()); while (acceptSym(","));
                }
                expectSym(")");
                e = chained(std::move(in));
            } else if (accept("IS")) {
                auto n = make(Expr::IsNull, p);
                // accept() consumes the NOT if it is there and its result is the flag, so both IS
                // NULL and IS NOT NULL go on to the same expect.
                n->negated = accept("NOT");
                expect("NULL");
                n->args.push_back(std::move(e));
                e = chained(std::move(n));
            } else {
                if (neg)
                    fail(QStringLiteral("se astepta LIKE, BETWEEN sau IN"));
                return e;
            }
        }
    }
    ExprPtr additive()
    {
        ExprPtr e = multiplicative();
        for (;;) {
            // The position is read first because acceptSym() moves past the operator. "||" has the
            // same rank as "+" and "-", so "a || b + c" is Add(Concat(a, b), c).
            const int p = peek().pos;
            if (acceptSym("+")) e = binary(Expr::Add, p, std::move(e), multiplicative());
            else if (acceptSym("-")) e = binary(Expr::Sub, p, std::move(e), multiplicative());
            else if (acceptSym("||")) e = binary(Expr::Concat, p, std::move(e), multiplicative());
            else return e;
        }
    }
    ExprPtr multiplicative()
    {
        // Operands come from unary(), so a sign binds before the product: "-2 * 3" is Mul(Neg(2),
        // 3).
        ExprPtr e = unary();
        for (;;) {
            const int p = peek().pos;
            if (acceptSym("*")) e = binary(Expr::Mul, p, std::move(e), unary());
            else if (acceptSym("/")) e = binary(Expr::Div, p, std::move(e), unary());
            else return e;
        }
    }
    ExprPtr unary()
    {
        const int p = peek().pos;
        // The lexer gives numbers no sign, so "-5" is a Neg node over the literal 5. A row of
        // signs recurses here without passing through expr(), which is why each one takes a guard.
        if (acceptSym("-")) {
            DepthGuard g(*this);
            auto e = make(Expr::Neg, p);
            e->args.push_back(unary());
            return e;
        }
        // A plus sign leaves no node; the operand is returned as it is, but the level still
        // counts.
        if (acceptSym("+")) {
            DepthGuard g(*this);
            return unary();
        }
        return primary();
    }

    ExprPtr primary()
    {
        const Token& t = peek();
        const int p = t.pos;
        switch (t.kind) {
        case Token::Number: {
            auto e = make(Expr::Literal, p);
            double d = 0;
            const QString number = next().text;
            // A number too large for a double, such as 1e999, is refused here, so no literal in
            // the tree is infinite.
            if (!parseNumberText(number, d) || !std::isfinite(d))
                syntaxError(text_, p, QStringLiteral("numarul %1 este in afara domeniului").arg(number));
            e->literal = Value::ofNumber(d);
            return e;
        }
        case Token::DoubleQuoted:
        case Token::SingleQuoted: {
            auto e = make(Expr::Literal, p);
            e->literal = Value::ofText(next().text);
            if (e->literal.text.isEmpty())
                e->literal = Value();   // an empty text is a blank field
            return e;
        }
        case Token::Param: {
            next();
            auto e = make(Expr::Param, p);
            // Parameters are numbered from 0 in the order they are written, with one counter for
            // the whole statement. In "a = ? AND b IN (SELECT c FROM t WHERE d = ?)" the inner one
            // gets 1 and paramCount is 2.
            e->paramIndex = params_++;
            return e;
        }
        case Token::Symbol:
            if (acceptSym("(")) {
                // A parenthesis before SELECT makes a SubQuery node. Any other parenthesis only
                // groups and leaves no trace in the tree, its effect being the shape of the nodes.
                if (isWord("SELECT")) {
                    auto e = make(Expr::SubQuery, p);
                    e->sub = select();
                    expectSym(")");
                    return e;
                }
                ExprPtr e = expr();
                expectSym(")");
                return e;
            }
            fail(QStringLiteral("se astepta o expresie"));
        case Token::Name:
            break;
        case Token::End:
            fail(QStringLiteral("instructiunea s-a terminat prea devreme"));
        }
        const QString word = t.text.toUpper();
        if (word == QLatin1String("NULL")) {
            next();
            return make(Expr::Literal, p);
        }
        // A name is a function only when "(" follows directly, so a column called COUNT can still
        // be read when it stands alone. Reserved words are kept out, so LEFT(...) is an error and
        // not a call.
        if (peek(1).kind == Token::Symbol && peek(1).text == QLatin1String("(") && !isReserved(word))
            return call();
        if (isReserved(word))
            fail(QStringLiteral("se astepta o expresie"));
        auto e = make(Expr::Column, p);
        e->name = next().text;
        // Until the dot is seen the name counts as a column; with it, that name becomes the
        // qualifier. Only the part after the dot may be quoted, since a quoted text standing first
        // was already taken as a constant.
        if (acceptSym(".")) {
            e->qualifier = e->name;
            e->name = fieldName();
        }
        return e;
    }

    ExprPtr call()
    {
        const int p = peek().pos;
        // Function names are stored in upper case, whatever way they were written.
        const QString fn = next().text.toUpper();
        expectSym("(");
        if (fn == QLatin1String("COUNT") || fn == QLatin1String("MAX") || fn == QLatin1String("MIN")
            || fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
            auto e = make(Expr::Aggregate, p);
            e->name = fn;
            // For COUNT(*) the argument is a Star node, so an aggregate always has exactly one
            // argument. Other functions go on to expr(), which refuses the star.
            if (fn == QLatin1String("COUNT") && acceptSym("*")) {
                e->args.push_back(make(Expr::Star, p));
            } else {
                e->distinct = accept("DISTINCT");
                e->args.push_back(expr());
            }
            expectSym(")");
            return e;
        }
        if (fn == QLatin1String("EXTRACT")) {
            auto e = make(Expr::Extract, p);
            e->option = name(QStringLiteral("YEAR, MONTH sau DAY")).toUpper();
            // The unit is checked here, so a finished Extract node holds one of these three words
            // in option.
            if (e->option != QLatin1String("YEAR") && e->option != QLatin1String("MONTH") && e->option != QLatin1String("DAY"))
                syntaxError(text_, p, QStringLiteral("EXTRACT stie YEAR, MONTH si DAY"));
            expect("FROM");
            e->args.push_back(expr());
            expectSym(")");
            return e;
        }
        if (fn == QLatin1String("TRIM")) {
            auto e = make(Expr::Trim, p);
            e->option = QStringLiteral("BOTH");
            if (isWord("BOTH") || isWord("LEADING") || isWord("TRAILING"))
                e->option = next().text.toUpper();
            // What comes first is known only once FROM is or is not seen: in "TRIM('x' FROM a)" it
            // is the characters, in "TRIM(a)" the text. Either way the text ends up in args[0] and
            // the characters, or null, in args[1].
            ExprPtr first;
            if (!isWord("FROM"))
                first = expr();
            if (accept("FROM")) {
                e->args.push_back(expr());                 // the text
                e->args.push_back(std::move(first));       // the characters (may be null: blanks)
            } else {
                e->args.push_back(std::move(first));
                e->args.push_back(nullptr);
            }
            expectSym(")");
            return e;
        }
        if (fn == QLatin1String("CAST")) {
            auto e = make(Expr::Cast, p);
            e->args.push_back(expr());
            expect("AS");
            char type;
            // The type letter travels in option and the sizes in the cast members: "CAST(a AS
            // DECIMAL(8,2))" gives "N", 8 and 2. The letter needs no starting value, as typeSpec()
            // sets it or throws.
            typeSpec(type, e->castWidth, e->castDecimals);
            e->option = QString(QLatin1Char(type));
            expectSym(")");
            return e;
        }
        if (fn == QLatin1String("SUBSTRING")) {
            auto e = make(Expr::Func, p);
            e->name = fn;
            e->args.push_back(expr());
            // The keywords and the commas lead to the same list: "SUBSTRING(a FROM 2 FOR 3)" and
            // "SUBSTRING(a, 2, 3)" both give a, 2, 3. The general branch below knows only commas,
            // hence this one.
            if (accept("FROM") || acceptSym(","))
                e->args.push_back(expr());
            if (accept("FOR") || acceptSym(","))
                e->args.push_back(expr());
            expectSym(")");
            return e;
        }
        // Any other name is accepted with any number of arguments, none included. Whether such a
        // function exists is not decided here.
        auto e = make(Expr::Func, p);
        e->name = fn;
        if (!isSym(")")) {
            do e->args.push_back(expr()); while (acceptSym(","));
        }
        expectSym(")");
        return e;
    }

    QString text_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int params_ = 0;
    int depth_ = 0;
};

} // namespace

Statement parseStatement(const QString& text)
{
    // Far above anything the program sends; a text beyond it is refused
    // before it is split into tokens.
    constexpr qsizetype kMaxLength = 1000000;
    if (text.size() > kMaxLength)
        throw os::Failure(QStringLiteral("Instructiunea SQL are %1 caractere; cel mult %2 sunt permise.")
                              .arg(text.size())
                              .arg(kMaxLength));
    // A fresh Parser for each statement starts the position, the parameter counter and the depth
    // at zero. The Statement keeps nothing that points into the Parser, so it outlives it.
    Parser p(text);
    return p.statement();
}

} // namespace db
