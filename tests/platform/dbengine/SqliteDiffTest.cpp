// The query shapes the program sends, answered by the engine and by SQLite
// over the same rows: blank (NULL) dates and numbers, dates before 1900,
// the bounds of a year, texts that are prefixes of each other, non-ASCII
// texts. Every comparison operator is tried with the constant on either
// side, as a literal and as a bound value; the rows kept by a table's
// in-memory index must be those a scan keeps. With PRM_ENGINE_PATHS=general
// in the environment the suite runs with every fast path of the engine off,
// so the general path is held to the same answers. Where the test's own
// PostgreSQL server can start, every statement also runs on the server
// backend, which must give the engine's rows.
#include "sql/Executor.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/ResultSet.h"
#include "pg/PgAddress.h"
#include "pg/PgBackend.h"
#include "SelectRows.h"
#include "support/PgServer.h"
#include "platform/os/Failure.h"
#include "support/Sandbox.h"
#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

namespace {

// One generated request, kept in memory so that the engine and SQLite are filled from the same
// values. An invalid QVariant, an invalid QDate or an empty QString each stand for a blank field.
struct Row {
    int id;
    QVariant nr;        // NRCERE: number or null
    QDate date;         // DATACERE: invalid = blank
    QString type, name, street, cartef, user;
    QVariant value;     // VALOARE
};

// Each test gets its own folder, engine and in-memory SQLite database, filled alike by SetUp. exec
// and rows work on the engine and, when there is a server, repeat the statement there and compare;
// the lite helpers touch SQLite only. A change made through exec therefore leaves SQLite as it
// was, and a test that needs both in step must make the change twice.
class SqliteDiff : public ::testing::Test {
protected:
    Sandbox box;
    db::Engine engine;
    sqlite3* lite = nullptr;
    // Null when no test server can start. exec and rows check this pointer, so the same tests then
    // run against SQLite alone.
    std::unique_ptr<db::PgBackend> server;

    // Returns the engine's row count after holding the server's count against it. A Failure from
    // the server is recorded and the test goes on; one from the engine itself is not caught here
    // and ends the test.
    int exec(const QString& text, const QVariantList& params = {})
    {
        const int n = db::runStatement(text, params, &engine);
        if (server) {
            try {
                EXPECT_EQ(server->statement(text, params), n) << text.toStdString();
            } catch (const os::Failure& f) {
                ADD_FAILURE() << "server: " << f.message().toStdString() << "\n" << text.toStdString();
            }
        }
        return n;
    }
    // Returns the engine's rows, each as its cells joined by "|". With a server the query runs
    // there too, and both the description of the columns and the cells must agree. The order of
    // rows is compared as well, so a query without ORDER BY expects the server to keep the
    // engine's order.
    QStringList rows(const QString& text, const QVariantList& params = {})
    {
        const QStringList ours = selectRows(text, params, &engine);
        if (server) {
            try {
                const auto rs = server->select(text, params, db::kMaxStatementRows);
                // Described alike, so a value prints the same from either backend.
                const auto mine = db::runSelect(text, params, &engine);
                // One text per column, with name, type, width and decimals, so that a mismatch
                // shows in the failure message as a readable pair of lists.
                auto layout = [](const db::ResultSet& r) {
                    QStringList out;
                    for (int c = 0; c < r.columnCount(); ++c)
                        out << QStringLiteral("%1 %2 %3.%4").arg(r.column(c).name).arg(QChar(r.column(c).type))
                                   .arg(r.column(c).width).arg(r.column(c).decimals);
                    return out;
                };
                EXPECT_EQ(layout(*rs), layout(*mine)) << "server: " << text.toStdString();
                QStringList theirs;
                for (int r = 0; r < rs->rowCount(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < rs->columnCount(); ++c)
                        cells << db::valueToText(rs->value(r, c));
                    theirs << cells.join(QLatin1Char('|'));
                }
                EXPECT_EQ(theirs, ours) << "server: " << text.toStdString();
            } catch (const os::Failure& f) {
                ADD_FAILURE() << "server: " << f.message().toStdString() << "\n" << text.toStdString();
            }
        }
        return ours;
    }

    // The full path of a table in the sandbox, in the double quotes the statements need around a
    // path. The same quotes mark text constants in these statements.
    QString t(const char* name) const { return QLatin1Char('"') + box.path(QLatin1String(name)) + QLatin1Char('"'); }

    void SetUp() override
    {
        // Set before the first statement, so that the filling of the tables also runs in the
        // chosen mode. Only the exact text "general" turns the fast paths off; an unset variable
        // leaves them on.
        engine.setFastPaths(qEnvironmentVariable("PRM_ENGINE_PATHS") != QLatin1String("general"));
        // No server is not a failure, but a server that gives no database is: the assertion then
        // ends SetUp and the test body does not run.
        if (PgServer* pg = PgServer::shared()) {
            const QString address = pg->freshDatabase(QStringLiteral("sqlitediff"));
            ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
            server = std::make_unique<db::PgBackend>(db::parsePgAddress(address), box.root());
        }
        ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
        // SQLite's LIKE ignores the case of ASCII letters by default, so "POPA%" would also keep
        // "Popa Ana". The engine is expected to tell them apart, so this must be set before the
        // first query with LIKE.
        liteExec("PRAGMA case_sensitive_like=ON");
        exec("CREATE TABLE " + t("CERERI.DBF") +
                             " (IDCERERE DECIMAL(10,0), NRCERE DECIMAL(10,0), DATACERE DATE, TIPCERE CHAR(30), SUBSEMN CHAR(160),"
                             " STRADA2 CHAR(200), CARTEF CHAR(100), UTZ CHAR(32), VALOARE DECIMAL(12,2))",
                         {});
        // Dates are kept as texts of the form yyyy-MM-dd. With four-digit years such texts sort
        // and compare as the dates do, from 0001-01-01 to 9999-12-31, which lets plain SQLite
        // operators serve as the reference.
        liteExec("CREATE TABLE cereri (idcerere NUMERIC, nrcere NUMERIC, datacere TEXT, tipcere TEXT, subsemn TEXT, strada2 TEXT,"
                 " cartef TEXT, utz TEXT, valoare NUMERIC)");
        exec("CREATE TABLE " + t("URB.DBF") + " (IDCERERE DECIMAL(10,0), NRCERT DECIMAL(10,0), DATACERT DATE)", {});
        liteExec("CREATE TABLE urb (idcerere NUMERIC, nrcert NUMERIC, datacert TEXT)");

        const QString types[] = {"Certificat de urbanism", "Autorizatie de construire", "Autorizatie de desfiintare"};
        // Chosen for text comparison: "POPA" is a prefix of two others, "Popa Ana" differs in
        // case, " POPA" starts with a blank that must count, and two names begin beyond ASCII.
        const QString names[] = {"POPA", "POPA ION", "POPAN MARIA", "Popa Ana", "IONESCU", QString::fromUtf8("ŞTEFAN ŢUGUI"),
                                 QString::fromUtf8("Ăsta"), " POPA", "ZAMFIR"};
        const QString streets[] = {"Strada Mare", "str. Morii", "STRADA MARE", "marea neagra", QString::fromUtf8("ştrada mare"), "Aleea"};
        const QString users[] = {"ADMIN", "ELENA", "ELEN", "ELENA2"};
        // The first and last day of 2015 and the days just outside it, leap days, dates before
        // 1900 and the ends of the four-digit years. The last entry is invalid and gives a blank
        // date.
        const QDate dates[] = {QDate(2015, 1, 1), QDate(2015, 12, 31), QDate(2014, 12, 31), QDate(2016, 1, 1), QDate(2015, 6, 15),
                               QDate(1899, 12, 31), QDate(1600, 2, 29), QDate(1, 1, 1), QDate(9999, 12, 31), QDate(1900, 1, 1),
                               QDate(2000, 2, 29), QDate()};
        // A fixed seed gives the same rows on each run, since the standard fixes the numbers of
        // mt19937. The rows depend on the order of the draws: one more rng() call in the loop
        // shifts the values drawn after it.
        std::mt19937 rng(7);
        std::vector<Row> rows;
        for (int i = 1; i <= 240; ++i) {
            Row r;
            r.id = i;
            // Numbers run from 115 to 134, so 240 rows share twenty of them and a search by number
            // finds several rows. Every eleventh row is blank.
            r.nr = i % 11 == 0 ? QVariant() : QVariant(int(rng() % 20) + 115);
            // Every third row takes the next of the twelve chosen dates: row 3 gets entry 1
            // (31.12.2015), row 33 entry 11 (blank), row 36 entry 0 again. The other rows fall
            // within 1500 days from 01.01.2013, that is up to 08.02.2017.
            r.date = i % 3 == 0 ? dates[size_t(i / 3) % std::size(dates)] : QDate(2013, 1, 1).addDays(qint64(rng() % 1500));
            r.type = i % 13 == 0 ? QString() : types[rng() % 3];
            r.name = i % 17 == 0 ? QString() : names[rng() % std::size(names)];
            r.street = i % 19 == 0 ? QString() : streets[rng() % std::size(streets)];
            r.cartef = i % 7 == 0 ? QString() : QStringLiteral("CF %1").arg(rng() % 300);
            r.user = users[rng() % std::size(users)];
            // From -50.00 to 3949.99 in steps of a hundredth, so negative values occur. Every
            // fifth row is blank.
            r.value = i % 5 == 0 ? QVariant() : QVariant(double(rng() % 400000) / 100.0 - 50.0);
            rows.push_back(r);
        }
        for (const Row& r : rows) {
            // An invalid date is passed as an empty QVariant, so that both sides receive a NULL
            // and not a QVariant that holds an invalid QDate.
            const QVariantList values = {r.id, r.nr, r.date.isValid() ? QVariant(r.date) : QVariant(), r.type, r.name, r.street, r.cartef, r.user, r.value};
            exec("INSERT INTO " + t("CERERI.DBF") + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", values);
            liteInsert("INSERT INTO cereri VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", values);
            // Every third request has no certificate row; some certificates no request.
            if (r.id % 3 != 1) {
                // Ten days after the request: 01.01.1900 becomes 11.01.1900, which the join test
                // asks for by name. A date in 9999 stays as it is, because 31.12.9999 plus ten
                // days would need a five-digit year. Every tenth id has a blank date.
                const QDate d = r.id % 10 == 0 ? QDate() : (r.date.isValid() && r.date.year() < 9999 ? r.date.addDays(10) : r.date);
                // The number is the id plus 1000, so 1002 for request 2, and blank for ids
                // divisible by 9. The join tests can thus cut the rows by number at a known id.
                const QVariantList u = {r.id, r.id % 9 == 0 ? QVariant() : QVariant(r.id + 1000), d.isValid() ? QVariant(d) : QVariant()};
                exec("INSERT INTO " + t("URB.DBF") + " VALUES (?, ?, ?)", u);
                liteInsert("INSERT INTO urb VALUES (?, ?, ?)", u);
            }
        }
        // Certificates 900 to 909 match no request, as request ids end at 240. They give the joins
        // rows whose request side is NULL, dated 01.03.2015 to 10.03.2015.
        for (int id = 900; id < 910; ++id) {
            const QVariantList u = {id, id, QDate(2015, 3, 1).addDays(id - 900)};
            exec("INSERT INTO " + t("URB.DBF") + " VALUES (?, ?, ?)", u);
            liteInsert("INSERT INTO urb VALUES (?, ?, ?)", u);
        }
    }
    // Also runs when SetUp stopped before the database was opened; sqlite3_close does nothing for
    // a null pointer.
    void TearDown() override { sqlite3_close(lite); }

    // The assertion returns from this helper alone. The calling test is marked as failed but
    // carries on with its next line.
    void liteExec(const char* sql) { ASSERT_EQ(sqlite3_exec(lite, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(lite); }

    // Dates become yyyy-MM-dd, the form in which the SQLite tables hold them; anything else takes
    // its plain text.
    static QByteArray liteText(const QVariant& v)
    {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate).toUtf8();
        return v.toString().toUtf8();
    }

    // Binds the values in order, counting from 1 as SQLite does. A text of blanks only is bound as
    // NULL, because a blank field reads as NULL in the engine. The results of the bind calls are
    // not checked: a value beyond the parameters of the statement is refused by SQLite and has no
    // effect, which expectSameIds relies on.
    void bind(sqlite3_stmt* st, const QVariantList& values, std::vector<QByteArray>& keep)
    {
        // SQLITE_STATIC tells SQLite not to copy the bytes, so they must outlive the last step.
        // That is why keep belongs to the caller; the space is reserved first so that the array
        // does not move its entries while it fills.
        keep.reserve(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
                sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::Int)
                sqlite3_bind_int64(st, i + 1, v.toInt());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else {
                keep.push_back(liteText(v));
                sqlite3_bind_text(st, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            }
        }
    }

    void liteInsert(const char* sql, const QVariantList& values)
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(lite, sql, -1, &st, nullptr), SQLITE_OK);
        // Must live until after sqlite3_step, since the bound texts point into it.
        std::vector<QByteArray> keep;
        bind(st, values, keep);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }

    // Every row as "a|b|c", NULL as an empty text, as selectRows gives them.
    QStringList liteRows(const QString& sql, const QVariantList& params = {})
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(lite, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(lite) << ": " << text.constData();
            return {};
        }
        std::vector<QByteArray> keep;
        bind(st, params, keep);
        QStringList out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // A null pointer means the column is NULL; it becomes an empty text, so a blank
                // cell looks the same on both sides.
                const unsigned char* v = sqlite3_column_text(st, c);
                cells << (v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return out;
    }

    // The ids of the requests kept by a WHERE, in both engines.
    void expectSameIds(const QString& where, const char* liteWhere, const QVariantList& params = {}, const QVariantList& liteParams = {})
    {
        // Ids are unique in the filled table, so ordering by id makes the two lists comparable
        // item by item. A missing row and an extra row both show in the message.
        const QStringList ours = rows("SELECT IDCERERE FROM " + t("CERERI.DBF") + " WHERE " + where + " ORDER BY IDCERERE", params);
        // With liteParams empty SQLite is given params, so an explicit {} does not mean "no
        // values". Where the SQLite condition holds its constant as a literal, the extra values
        // meet no parameter and are ignored.
        const QStringList theirs = liteRows(QStringLiteral("SELECT idcerere FROM cereri WHERE %1 ORDER BY idcerere").arg(QString::fromUtf8(liteWhere)),
                                            liteParams.isEmpty() ? params : liteParams);
        EXPECT_EQ(ours, theirs) << where.toStdString();
    }
};

// One comparison as written for each engine. The mirrored form serves for a constant on the left:
// NRCERE < 120 is the same test as 120 > NRCERE.
struct Operator {
    const char* ours;
    const char* theirs;
    const char* mirrored;   // the same test with the constant on the left
};
// Only the order operators change when the sides are swapped; = and <> stay themselves.
const Operator kOperators[] = {{"=", "=", "="}, {"<>", "<>", "<>"}, {"<", "<", ">"}, {"<=", "<=", ">="}, {">", ">", "<"}, {">=", ">=", "<="}};

TEST_F(SqliteDiff, DateFieldsAgainstDateConstantsWithEveryOperatorAndYearBounds)
{
    // The same day in the engine's form and in SQLite's. "1.1.1900" has no leading zeros, so the
    // short way of writing a date is tried as well.
    struct { const char* ours; const char* theirs; } dates[] = {
        {"01.01.2015", "2015-01-01"}, {"31.12.2015", "2015-12-31"}, {"15.06.2015", "2015-06-15"}, {"31.12.1899", "1899-12-31"},
        {"29.02.1600", "1600-02-29"}, {"01.01.0001", "0001-01-01"}, {"31.12.9999", "9999-12-31"}, {"1.1.1900", "1900-01-01"},
    };
    for (const auto& op : kOperators) {
        // Four forms of one comparison: constant on the right, constant on the left, bound as a
        // QDate and bound as the text of the date. Each must keep the ids that the single SQLite
        // condition keeps.
        for (const auto& d : dates) {
            const QString o = QLatin1String(op.ours), od = QLatin1String(d.ours);
            const QByteArray l = QByteArray("datacere ") + op.theirs + " '" + d.theirs + "'";
            expectSameIds("DATACERE " + o + " \"" + od + "\"", l.constData());
            expectSameIds("\"" + od + "\" " + QLatin1String(op.mirrored) + " DATACERE", l.constData());
            expectSameIds("DATACERE " + o + " ?", l.constData(), {QDate::fromString(od, "d.M.yyyy")}, {});
            expectSameIds("DATACERE " + o + " ?", l.constData(), {od}, {});
        }
        // EXTRACT(YEAR FROM ...) as the year list and its filters use it.
        for (int year : {1, 1600, 1899, 1900, 2014, 2015, 2016, 9999}) {
            // strftime gives the year as text, "0001" for the year 1, and the cast makes it the
            // number 1. A blank date stays NULL through both and so fails every operator, <>
            // included.
            const QByteArray l = QByteArray("CAST(strftime('%Y', datacere) AS INTEGER) ") + op.theirs + " " + QByteArray::number(year);
            expectSameIds(QStringLiteral("EXTRACT(YEAR FROM DATACERE) %1 %2").arg(QLatin1String(op.ours)).arg(year), l.constData());
            // The marks are filled by number, not by place: %2 is the year and %1 the operator,
            // which gives 2015 > EXTRACT(...) for the test "year < 2015".
            expectSameIds(QStringLiteral("%2 %1 EXTRACT(YEAR FROM DATACERE)").arg(QLatin1String(op.mirrored)).arg(year), l.constData());
        }
    }
    // The registry's year filter, and the search by number within a year.
    expectSameIds("(DATACERE>=\"01.01.2015\") AND (DATACERE<=\"31.12.2015\")", "datacere>='2015-01-01' AND datacere<='2015-12-31'");
    // The upper bound is the first day of the next year and is left out. The rows include
    // 01.01.2016, so a bound taken as inclusive could show here.
    expectSameIds("NRCERE=120 AND DATACERE>=\"01.01.2015\" AND DATACERE<\"01.01.2016\"", "nrcere=120 AND datacere>='2015-01-01' AND datacere<'2016-01-01'");
    EXPECT_EQ(rows("SELECT MAX(IDCERERE) AS IDCERERE FROM " + t("CERERI.DBF") + " WHERE NRCERE=120 AND DATACERE>=\"01.01.2014\" AND DATACERE<\"01.01.2015\""),
              liteRows("SELECT MAX(idcerere) FROM cereri WHERE nrcere=120 AND datacere>='2014-01-01' AND datacere<'2015-01-01'"));
    // Blank dates form one distinct year of their own, and SQLite sorts NULL before the numbers.
    // The lists are equal only if the engine puts the blank in the same place.
    EXPECT_EQ(rows("SELECT DISTINCT EXTRACT(YEAR FROM DATACERE) AS ANCERE FROM " + t("CERERI.DBF") + " ORDER BY ANCERE"),
              liteRows("SELECT DISTINCT CAST(strftime('%Y', datacere) AS INTEGER) AS ancere FROM cereri ORDER BY ancere"));
}

TEST_F(SqliteDiff, NumericAndTextFieldsAgainstConstantsWithEveryOperator)
{
    for (const auto& op : kOperators) {
        const QString o = QLatin1String(op.ours), m = QLatin1String(op.mirrored);
        // 120 lies within the request numbers and 134.0 is their upper end, written with a decimal
        // against a field without decimals. -50 is the lowest possible value, and 1500.5 lies
        // between whole numbers.
        for (const char* n : {"120", "0", "-50", "1500.5", "134.0"}) {
            const QByteArray lnr = QByteArray("nrcere ") + op.theirs + " " + n;
            const QByteArray lval = QByteArray("valoare ") + op.theirs + " " + n;
            expectSameIds("NRCERE " + o + " " + QLatin1String(n), lnr.constData());
            expectSameIds(QLatin1String(n) + " " + m + " NRCERE", lnr.constData());
            // The constant reaches the engine as a double here and as a quoted text in the next
            // check; a number field must compare by value with both.
            expectSameIds("VALOARE " + o + " ?", lval.constData(), {QString::fromLatin1(n).toDouble()});
            expectSameIds("VALOARE " + o + " \"" + QLatin1String(n) + "\"", lval.constData());
        }
        // Constants that equal a stored text, are a prefix of one, differ only in case, start with
        // a blank, or match none. "ELENA" matters for UTZ: it lies between ELEN and ELENA2.
        for (const char* s : {"POPA", "POPA ION", "Popa", "ELENA", "Certificat de urbanism", "", " POPA", "ZZZ"}) {
            const QString sv = QString::fromLatin1(s);
            // An empty constant is a blank, as NULL as a blank field.
            const QByteArray quoted = *s ? QByteArray("'") + s + "'" : QByteArray("NULL");
            // For the empty constant the SQLite condition reads "subsemn <> NULL", which is true
            // for no row under any of the six operators. The engine must therefore keep nothing
            // for "", not even the rows that have a name.
            const QByteArray ln = QByteArray("subsemn ") + op.theirs + " " + quoted;
            expectSameIds("SUBSEMN " + o + " \"" + sv + "\"", ln.constData());
            expectSameIds("\"" + sv + "\" " + m + " SUBSEMN", ln.constData());
            expectSameIds("SUBSEMN " + o + " ?", ln.constData(), {sv}, {});
            const QByteArray lu = QByteArray("utz ") + op.theirs + " " + quoted;
            expectSameIds("UTZ " + o + " \"" + sv + "\"", lu.constData());
            const QByteArray lt = QByteArray("tipcere ") + op.theirs + " " + quoted;
            expectSameIds("TIPCERE " + o + " \"" + sv + "\"", lt.constData());
        }
    }
    // A constant beyond ASCII compares equal or not; its order is the texts'.
    expectSameIds(QString::fromUtf8("SUBSEMN = \"ŞTEFAN ŢUGUI\""), "subsemn = 'ŞTEFAN ŢUGUI'");
    expectSameIds(QString::fromUtf8("SUBSEMN <> ?"), "subsemn <> ?", {QString::fromUtf8("ŞTEFAN ŢUGUI")});
    // SQLite compares the UTF-8 bytes here. The first byte of "Ă" is above all ASCII letters, so
    // the ASCII names are kept, while "Ăsta" is longer than its own prefix and stays out.
    expectSameIds(QString::fromUtf8("SUBSEMN < \"Ă\""), "subsemn < 'Ă'");
    // Keeps ZAMFIR, which is longer than "Z", and the two names that begin beyond ASCII.
    expectSameIds("SUBSEMN > \"Z\"", "subsemn > 'Z'");
}

TEST_F(SqliteDiff, TheRegistryFiltersOneByOneAndTogether)
{
    // The conditions with their values, first alone and then joined by AND. "POPA%" keeps POPA,
    // POPA ION and POPAN MARIA but neither "Popa Ana" nor " POPA"; NOT LIKE must drop blank names
    // too, because NULL satisfies neither form. A pattern without % must match the whole name.
    struct { const char* ours; const char* theirs; QVariantList params; } filters[] = {
        {"(TIPCERE=\"Certificat de urbanism\")", "tipcere='Certificat de urbanism'", {}},
        {"(UPPER(STRADA2) LIKE ?)", "upper(strada2) LIKE ?", {"%MARE%"}},
        {"(UPPER(STRADA2) LIKE ?)", "upper(strada2) LIKE ?", {"STR%"}},
        {"(UPPER(CARTEF) LIKE ?)", "upper(cartef) LIKE ?", {"%12%"}},
        {"(SUBSEMN LIKE ?)", "subsemn LIKE ?", {"POPA%"}},
        {"(SUBSEMN LIKE ?)", "subsemn LIKE ?", {"%ION"}},
        {"(SUBSEMN LIKE ?)", "subsemn LIKE ?", {"POPA"}},
        {"(SUBSEMN NOT LIKE ?)", "subsemn NOT LIKE ?", {"POPA%"}},
        {"(NRCERE=123)", "nrcere=123", {}},
        {"(DATACERE>=\"01.01.2015\") AND (DATACERE<=\"31.12.2015\")", "datacere>='2015-01-01' AND datacere<='2015-12-31'", {}},
        {"(UTZ=\"ELENA\")", "utz='ELENA'", {}},
        {"(TIPCERE=\"Certificat de urbanism\") AND (UPPER(STRADA2) LIKE ?) AND (SUBSEMN LIKE ?) AND (DATACERE>=\"01.01.2014\") AND "
         "(DATACERE<=\"31.12.2015\") AND (UTZ=\"ELENA\")",
         "tipcere='Certificat de urbanism' AND upper(strada2) LIKE ? AND subsemn LIKE ? AND datacere>='2014-01-01' AND "
         "datacere<='2015-12-31' AND utz='ELENA'",
         {"%MARE%", "P%"}},
    };
    for (const auto& f : filters)
        expectSameIds(QLatin1String(f.ours), f.theirs, f.params);
    // The whole list as the registry opens it, in its order.
    EXPECT_EQ(rows("SELECT IDCERERE, NRCERE, DATACERE FROM " + t("CERERI.DBF") + " WHERE (UPPER(STRADA2) LIKE ?) ORDER BY DATACERE, NRCERE, IDCERERE", {"%MARE%"}).size(),
              liteRows("SELECT idcerere FROM cereri WHERE upper(strada2) LIKE ?", {"%MARE%"}).size());
}

TEST_F(SqliteDiff, GroupedPickerListAndTheLogNewestFirst)
{
    // One row per name with its highest id. Blank names form a single group, and its place in the
    // order is compared as well.
    EXPECT_EQ(rows("SELECT MAX(IDCERERE) AS IDCERERE, SUBSEMN FROM " + t("CERERI.DBF") +
                         " WHERE TIPCERE=\"Certificat de urbanism\" AND NRCERE>=120 GROUP BY SUBSEMN ORDER BY SUBSEMN"),
              liteRows("SELECT MAX(idcerere), subsemn FROM cereri WHERE tipcere='Certificat de urbanism' AND nrcere>=120 GROUP BY subsemn ORDER BY subsemn"));
    // UPPER is applied before the pattern, so "Popa Ana" is found by "%POP%" although LIKE itself
    // minds the case.
    EXPECT_EQ(rows("SELECT MAX(IDCERERE) AS IDCERERE, SUBSEMN FROM " + t("CERERI.DBF") +
                         " WHERE TIPCERE=\"Certificat de urbanism\" AND UPPER(SUBSEMN) LIKE ? GROUP BY SUBSEMN ORDER BY SUBSEMN", {"%POP%"}),
              liteRows("SELECT MAX(idcerere), subsemn FROM cereri WHERE tipcere='Certificat de urbanism' AND upper(subsemn) LIKE ? GROUP BY subsemn ORDER BY subsemn",
                       {"%POP%"}));
    // Many requests share a number, so the id settles the order among them. SQLite puts NULL last
    // when sorting downwards, and the engine has to do the same.
    EXPECT_EQ(rows("SELECT IDCERERE, NRCERE FROM " + t("CERERI.DBF") + " ORDER BY NRCERE DESC, IDCERERE"),
              liteRows("SELECT idcerere, nrcere FROM cereri ORDER BY nrcere DESC, idcerere"));
}

// Sets the access and modification times of a file into the past, 3600 for an hour ago. Each write
// through the engine renews the time, so this has to be called again after a change if the file is
// to count as old.
void setModified(const QString& path, qint64 secondsAgo)
{
    struct timespec times[2];
    times[0].tv_sec = time(nullptr) - secondsAgo;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(SqliteDiff, PeriodReportJoinsKeepTheRowsOfEveryJoinKind)
{
    const QString a = t("URB.DBF") + " A", b = t("CERERI.DBF") + " B";
    // A condition on one side also decides about the rows without a partner. B.TIPCERE="..." drops
    // certificates 900 to 909, whose B side is NULL, while A.DATACERT IS NULL keeps both
    // certificates with a blank date and requests without any certificate.
    struct { const char* join; const char* where; const char* liteJoin; const char* liteWhere; } shapes[] = {
        {"FULL JOIN", "WHERE B.TIPCERE=\"Certificat de urbanism\" AND A.DATACERT>=\"01.01.2015\" AND A.DATACERT<=\"31.12.2015\"",
         "FULL JOIN", "WHERE b.tipcere='Certificat de urbanism' AND a.datacert>='2015-01-01' AND a.datacert<='2015-12-31'"},
        {"FULL JOIN", "WHERE B.TIPCERE=\"Certificat de urbanism\" AND A.DATACERT>=\"01.01.1600\" AND A.DATACERT<=\"31.12.9999\"",
         "FULL JOIN", "WHERE b.tipcere='Certificat de urbanism' AND a.datacert>='1600-01-01' AND a.datacert<='9999-12-31'"},
        {"FULL JOIN", "WHERE B.TIPCERE=\"Certificat de urbanism\"", "FULL JOIN", "WHERE b.tipcere='Certificat de urbanism'"},
        {"FULL JOIN", "WHERE A.DATACERT IS NULL", "FULL JOIN", "WHERE a.datacert IS NULL"},
        {"FULL JOIN", "WHERE A.NRCERT>1100 OR B.NRCERE=120", "FULL JOIN", "WHERE a.nrcert>1100 OR b.nrcere=120"},
        {"LEFT JOIN", "WHERE A.DATACERT>=\"01.01.2015\"", "LEFT JOIN", "WHERE a.datacert>='2015-01-01'"},
        {"RIGHT JOIN", "WHERE B.UTZ=\"ELENA\" AND A.NRCERT<1100", "RIGHT JOIN", "WHERE b.utz='ELENA' AND a.nrcert<1100"},
        {"JOIN", "WHERE B.SUBSEMN LIKE \"POPA%\"", "JOIN", "WHERE b.subsemn LIKE 'POPA%'"},
        {"FULL JOIN", "WHERE A.NRCERT>1050 AND A.NRCERT<=1150 AND \"01.01.2014\" < A.DATACERT AND B.NRCERE<>120",
         "FULL JOIN", "WHERE a.nrcert>1050 AND a.nrcert<=1150 AND '2014-01-01' < a.datacert AND b.nrcere<>120"},
        {"FULL JOIN", "WHERE A.DATACERT=\"11.01.1900\" OR A.DATACERT>\"01.01.9000\"", "FULL JOIN",
         "WHERE a.datacert='1900-01-11' OR a.datacert>'9000-01-01'"},
    };
    // Fresh files are scanned; files changed long ago are read through
    // their kept indexes from the second time on.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1) {
            // Done once, in pass 1. Pass 2 must find both files untouched so that it can use what
            // pass 1 left behind.
            setModified(box.path("URB.DBF"), 3600);
            setModified(box.path("CERERI.DBF"), 3600);
        }
        for (const auto& s : shapes) {
            // All four texts go into one arg call, which replaces the marks in a single pass. A
            // percent sign inside a condition, as in "POPA%", is then not taken for a mark. Each
            // pair of ids occurs once, so ORDER BY 1, 2 fixes the order.
            const QString ours = QStringLiteral("SELECT A.IDCERERE, B.IDCERERE, A.NRCERT, A.DATACERT FROM %1 %2 %3 ON A.IDCERERE=B.IDCERERE %4 ORDER BY 1, 2")
                                     .arg(a, QLatin1String(s.join), b, QLatin1String(s.where));
            QStringList theirs = liteRows(QStringLiteral("SELECT a.idcerere, b.idcerere, a.nrcert, a.datacert FROM urb a %1 cereri b ON a.idcerere=b.idcerere %2"
                                                         " ORDER BY 1, 2")
                                              .arg(QLatin1String(s.liteJoin), QLatin1String(s.liteWhere)));
            // SQLite writes dates yyyy-MM-dd; the engine reads them dd.MM.yyyy.
            for (QString& r : theirs) {
                // split keeps empty cells, so the date is at index 3 even when ids are blank:
                // "900||900|2015-03-01" becomes "900||900|01.03.2015".
                QStringList c = r.split(QLatin1Char('|'));
                const QDate d = QDate::fromString(c[3], Qt::ISODate);
                c[3] = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
                r = c.join(QLatin1Char('|'));
            }
            EXPECT_EQ(rows(ours), theirs) << s.join << " " << s.where << " pass " << pass;
        }
    }
    // The report itself: INSERT ... SELECT with the FULL JOIN fills its table.
    exec("CREATE TABLE " + t("RapCU.dbf") + " (NRA DECIMAL(10,0), DATAA DATE, SUBSEMN CHAR(160), NRCERE DECIMAL(10,0))", {});
    // The statement's return value is the number of rows added, which must equal the number of
    // joined rows SQLite counts for the same condition.
    const int added = exec("INSERT INTO " + t("RapCU.dbf") + " (NRA, DATAA, SUBSEMN, NRCERE) SELECT CAST(A.NRCERT AS FLOAT), A.DATACERT, B.SUBSEMN, B.NRCERE FROM " +
                                       a + " FULL JOIN " + b + " ON A.IDCERERE=B.IDCERERE WHERE B.TIPCERE=\"Certificat de urbanism\" AND A.DATACERT>=\"01.01.2014\""
                                       " AND A.DATACERT<=\"31.12.2015\"", {});
    EXPECT_EQ(QString::number(added), liteRows("SELECT COUNT(*) FROM urb a FULL JOIN cereri b ON a.idcerere=b.idcerere WHERE b.tipcere='Certificat de urbanism'"
                                               " AND a.datacert>='2014-01-01' AND a.datacert<='2015-12-31'").value(0));
}

TEST_F(SqliteDiff, ReadingByIdFromAKeptIndexSeesEveryChangeOfTheFile)
{
    const QString file = box.path("CERERI.DBF");
    // The second condition holds for the ids used here and does not change the result.
    const QString byId = "SELECT IDCERERE, SUBSEMN FROM " + t("CERERI.DBF") + " WHERE IDCERERE=? AND IDCERERE>=0";
    auto expectRow = [&](int id, const QStringList& want) { EXPECT_EQ(rows(byId, {id}), want) << id; };
    // A file last changed long ago gets an index; the same rows come back.
    setModified(file, 3600);
    // The first and last id, one between, and two that no row has; for 241 and 0 the expected list
    // is empty.
    for (int id : {1, 77, 240, 241, 0}) {
        const QStringList scan = liteRows("SELECT idcerere, subsemn FROM cereri WHERE idcerere=?", {id});
        expectRow(id, scan);
        // The second read of the same id can be answered from the index, the first may still have
        // to build it.
        expectRow(id, scan);
    }
    // A row appended, one deleted, one given another id in place: each seen
    // at once, also when the file's time is put back as it was.
    exec("INSERT INTO " + t("CERERI.DBF") + " (IDCERERE, SUBSEMN) VALUES (77, \"NOU\")", {});
    setModified(file, 3600);
    // Id 77 now has two rows in the engine. There is no ORDER BY, so the appended one is expected
    // after the old one. SQLite was not given the new row, which is why it is added to the list by
    // hand.
    expectRow(77, {liteRows("SELECT idcerere, subsemn FROM cereri WHERE idcerere=77").value(0), "77|NOU"});
    exec("DELETE FROM " + t("CERERI.DBF") + " WHERE SUBSEMN=\"NOU\"", {});
    setModified(file, 3600);
    expectRow(77, liteRows("SELECT idcerere, subsemn FROM cereri WHERE idcerere=77"));
    // Only the engine's row is renumbered. SQLite still has the request as 240, so the row
    // expected for 500 takes its name from there.
    exec("UPDATE " + t("CERERI.DBF") + " SET IDCERERE=500 WHERE IDCERERE=240", {});
    setModified(file, 3600);
    expectRow(240, {});
    expectRow(500, {"500|" + liteRows("SELECT subsemn FROM cereri WHERE idcerere=240").value(0)});
    // A text field the same way (the permit number of the search by number).
    const QString byUser = "SELECT IDCERERE FROM " + t("CERERI.DBF") + " WHERE UTZ=? AND IDCERERE<>240 ORDER BY IDCERERE";
    const QStringList elena = liteRows("SELECT idcerere FROM cereri WHERE utz='ELENA' ORDER BY idcerere");
    EXPECT_EQ(rows(byUser, {"ELENA"}), elena);
    EXPECT_EQ(rows(byUser, {"ELENA"}), elena);
    // Moves request 1 to ELENA in the engine only. It must now head ELENA's list, and the list for
    // ELEN is compared with SQLite's rows without request 1.
    exec("UPDATE " + t("CERERI.DBF") + " SET UTZ=\"ELENA\" WHERE IDCERERE=1", {});
    setModified(file, 3600);
    EXPECT_EQ(rows(byUser, {"ELENA"}).value(0), "1");
    EXPECT_EQ(rows(byUser, {"ELEN"}), liteRows("SELECT idcerere FROM cereri WHERE utz='ELEN' AND idcerere<>1 ORDER BY idcerere"));
}

// The list's fields packed once for the whole table, and kept: every list
// of a file left as it was reads them from the copy, and every change of
// the file, also one that keeps its size and puts its time back, is seen.
TEST_F(SqliteDiff, ListsFromAKeptPackedCopySeeEveryChangeOfTheFile)
{
    const QString file = box.path("CERERI.DBF");
    const QString fields = "SELECT IDCERERE, SUBSEMN, DATACERE, STRADA2 FROM " + t("CERERI.DBF");
    db::Engine general;
    // The reference for whole rows: it reads the same files, with the fast paths off for this
    // engine alone. Dates print alike from both engines, so no conversion is needed as with
    // SQLite.
    general.setFastPaths(false);
    const auto expectLists = [&] {
        // One list of the whole table and one filtered and sorted by name. The checks against
        // empty lists make sure that equal results are not just two lists without rows.
        for (const QString& list : {fields + " ORDER BY IDCERERE", fields + " WHERE SUBSEMN LIKE ? ORDER BY SUBSEMN, IDCERERE"}) {
            const QVariantList params = list.contains('?') ? QVariantList{"P%"} : QVariantList{};
            const QStringList fast = rows(list, params);
            EXPECT_EQ(fast, selectRows(list, params, &general)) << list.toStdString();
            EXPECT_FALSE(fast.isEmpty());
        }
        EXPECT_EQ(QString::number(rows(fields + " ORDER BY IDCERERE").size()), liteRows("SELECT COUNT(*) FROM cereri").value(0));
    };
    setModified(file, 3600);
    // Called twice on the unchanged file: the second round can read the copy that the first one
    // left.
    expectLists();
    expectLists();
    // The field has a fixed width, so the file keeps its size, and the time is put back below:
    // neither reveals the change. The new name begins with P, so it must appear in the filtered
    // list too.
    exec("UPDATE " + t("CERERI.DBF") + " SET SUBSEMN=\"PETRE NOU\" WHERE IDCERERE=3", {});
    liteExec("UPDATE cereri SET subsemn='PETRE NOU' WHERE idcerere=3");
    setModified(file, 3600);
    expectLists();
    exec("DELETE FROM " + t("CERERI.DBF") + " WHERE IDCERERE=5", {});
    // SQLite has to follow each change here, because expectLists compares the number of rows: 239
    // after this one.
    liteExec("DELETE FROM cereri WHERE idcerere=5");
    setModified(file, 3600);
    expectLists();
}

} // namespace

// A few narrow fields of the wide CERERI records (the reads of the legal
// terms) come from records of their own: they read as the whole records do
// on the general path, NULLs, dates before 1900 and their order included.
TEST_F(SqliteDiff, AFewNarrowFieldsOfWideRecordsReadAsTheWholeRecords)
{
    db::Engine general;
    general.setFastPaths(false);
    // Few fields of a wide record, one of them asked for twice, with and without a filter or an
    // order. The statements without ORDER BY also hold the fast path to the order of the general
    // one.
    const QString statements[] = {
        "SELECT IDCERERE, NRCERE, DATACERE, TIPCERE FROM " + t("CERERI.DBF"),
        "SELECT DATACERE, IDCERERE, DATACERE FROM " + t("CERERI.DBF") + " ORDER BY DATACERE DESC, IDCERERE",
        "SELECT VALOARE, TIPCERE FROM " + t("CERERI.DBF") + " WHERE (TIPCERE=\"Certificat de urbanism\")",
        "SELECT IDCERERE, DATACERT FROM " + t("URB.DBF"),
    };
    for (const QString& st : statements) {
        SCOPED_TRACE(st.toStdString());
        const QStringList fast = rows(st);
        EXPECT_EQ(fast, selectRows(st, {}, &general));
        EXPECT_FALSE(fast.isEmpty());
        // The count or list of invalid dates belongs to the result as well, and must not depend on
        // the path that read the fields.
        EXPECT_EQ(db::runSelect(st, {}, &engine)->invalidDates(), db::runSelect(st, {}, &general)->invalidDates());
    }
    EXPECT_EQ(rows("SELECT IDCERERE FROM " + t("CERERI.DBF")).size(), liteRows("SELECT idcerere FROM cereri").size());
}
