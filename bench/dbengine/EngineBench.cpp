// The engine against the budgets: every query shape the program sends (the
// registry list and its filters, the distinct-value lists, the year list,
// the search by number, reading one request (also just after a change), the regime picker, the period
// reports, the change log), each also run on SQLite over the same rows (file
// database, no index), with the ratios printed at the end; adding one
// request and packing. The same shapes as whole processes, start-up
// counted, are process_bench's (ProcessBench.cpp).
#include "RequestData.h"
#include "MedianReporter.h"
#include "sql/Executor.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/Table.h"
#include "ProcessMemory.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// PRM_BENCH_REQUESTS sets the size (100,000 unless told).
const int kRequests = [] {
    // Qt returns 0 for a variable that is unset or not a number, so these cases and negative
    // values all fall back to 100,000.
    const int n = qEnvironmentVariableIntValue("PRM_BENCH_REQUESTS");
    return n > 0 ? n : 100000;
}();
constexpr int kScreen = 40;   // rows a list shows at once

// The same generated rows twice, as DBF tables and as a SQLite file, with one engine and one
// connection that all the benchmarks share. Rows a benchmark adds or changes, and indexes the
// engine keeps, are therefore there for the ones that run after it.
struct World {
    QTemporaryDir dir;
    QString folder, sqlite;
    sqlite3* db = nullptr;
    db::Engine engine;   // as the program's, kept indexes and all
    World()
    {
        folder = dir.path() + QStringLiteral("/Data");
        QDir().mkpath(folder);
        sqlite = dir.path() + QStringLiteral("/cereri.sqlite");
        QElapsedTimer t;
        t.start();
        bench::generate(folder, sqlite, kRequests);
        std::fprintf(stderr, "generated %d requests in %lld ms (CERERI %lld bytes)\n", kRequests, t.elapsed(),
                     QFile(folder + QStringLiteral("/CERERI.DBF")).size());
        // No kept index trusts a file changed in the last seconds: the
        // shapes are measured on a folder at rest.
        QThread::sleep(3);
        sqlite3_open(sqlite.toUtf8().constData(), &db);
        // SQLite's LIKE ignores the case of ASCII letters by default, so 'POPA%' would also take
        // "Popa". With this setting the case counts, and the filters that should ignore it say so
        // with `upper()`.
        sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    }
    // The full path in double quotes, ready to stand as a table name in the engine's SQL.
    QString table(const char* name) const { return QStringLiteral("\"%1/%2\"").arg(folder, QLatin1String(name)); }
};

World& world()
{
    static World w;
    return w;
}

// Runs one SELECT on SQLite and returns its number of rows, doing what `openQuery` does on the
// engine's side so that the two times compare. A statement that does not compile ends the program,
// as its time would mean nothing.
int sqliteRows(const char* sql, std::initializer_list<const char*> params = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(world().db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(world().db));
        std::abort();
    }
    int at = 0;
    // SQLite numbers parameters from 1, hence the increment first. SQLITE_STATIC makes it keep the
    // pointer without copying, so the strings must live until the statement is finalized; the
    // callers pass literals.
    for (const char* p : params)
        sqlite3_bind_text(st, ++at, p, -1, SQLITE_STATIC);
    int n = 0;
    // Every row is stepped through; the columns of a screenful are read.
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Asking for the text makes SQLite decode and convert the column, which stepping alone
        // does not. `DoNotOptimize` keeps the compiler from dropping the unused result.
        if (n < kScreen)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

// For statements whose rows, if any, are not wanted. It ends the program on an error, like
// `sqliteRows`, so that the report's later steps never run without their table.
void sqliteExec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(world().db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
        std::abort();
    }
}

// Opens the query, reads every field of a screenful of rows as text, as a
// list shows them, and goes to the last row.
int openQuery(const QStringList& lines, const QVariantList& params = {})
{
    // Bound to the shared engine, so a query can use the indexes kept from earlier ones.
    db::Query q(world().engine);
    q.sql = lines;
    q.params = params;
    q.open();
    const int columns = int(q.fieldNames().size());
    int n = 0;
    // Ends after 40 rows or at the end of a shorter result; an empty one reads no field.
    for (q.first(); !q.eof() && n < kScreen; q.next(), ++n)
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.field(c).asString());
    // Going to the last row corresponds to stepping SQLite through all its rows.
    q.last();
    return q.recordCount();
}

// The list query with `filter` as a line of its own: a whole WHERE clause, or a single space for
// the full list. The order matches that of the SQLite queries it is compared with.
QStringList registryLines(const QString& filter)
{
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM ") + world().table("CERERI.DBF"), filter,
            QStringLiteral("ORDER BY DATACERE, NRCERE")};
}

void Registry_dbf(benchmark::State& s)
{
    for (auto _ : s)
        openQuery(registryLines(QStringLiteral(" ")));
}
void Registry_sqlite(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(sqliteRows("SELECT * FROM cereri ORDER BY datacere, nrcere"));
}

void StreetFilter_dbf(benchmark::State& s)
{
    // The column is put in capitals for the comparison, so the pattern has to be in capitals too.
    // The leading % asks for the text anywhere in the street.
    for (auto _ : s)
        openQuery(registryLines(QStringLiteral("WHERE (UPPER(STRADA2) LIKE ?)")), {QStringLiteral("%MARE%")});
}
void StreetFilter_sqlite(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(sqliteRows("SELECT * FROM cereri WHERE upper(strada2) LIKE ? ORDER BY datacere, nrcere", {"%MARE%"}));
}

// One iteration runs all five lists, so the figure is their sum and not the time of one.
void DistinctLists_dbf(benchmark::State& s)
{
    const QString from = QStringLiteral("FROM ") + world().table("CERERI.DBF");
    for (auto _ : s) {
        openQuery({QStringLiteral("SELECT DISTINCT SUBSEMN"), from, QStringLiteral("ORDER BY SUBSEMN")});
        openQuery({QStringLiteral("SELECT DISTINCT UPPER(STRADA2) AS STRADA2"), from, QStringLiteral("ORDER BY STRADA2")});
        openQuery({QStringLiteral("SELECT DISTINCT NRCERE"), from, QStringLiteral("ORDER BY NRCERE")});
        openQuery({QStringLiteral("SELECT DISTINCT CARTEF"), from, QStringLiteral("ORDER BY CARTEF")});
        openQuery({QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM DATACERE) AS ANCERE"), from, QStringLiteral("ORDER BY ANCERE")});
    }
}
void DistinctLists_sqlite(benchmark::State& s)
{
    for (auto _ : s) {
        sqliteRows("SELECT DISTINCT subsemn FROM cereri ORDER BY subsemn");
        sqliteRows("SELECT DISTINCT upper(strada2) AS strada2 FROM cereri ORDER BY strada2");
        sqliteRows("SELECT DISTINCT nrcere FROM cereri ORDER BY nrcere");
        sqliteRows("SELECT DISTINCT cartef FROM cereri ORDER BY cartef");
        // `strftime` returns text, so these years are sorted as strings; with four digits that is
        // the same order as by number. The YearList shape casts them to integers.
        sqliteRows("SELECT DISTINCT strftime('%Y', datacere) AS ancere FROM cereri ORDER BY ancere");
    }
}

// The regime picker: distinct opening lines with their newest request.
void RegimePicker_dbf(benchmark::State& s)
{
    // The highest IDCERERE of each group stands for the newest request. The line holding a single
    // space is an empty filter, as in the registry's list.
    for (auto _ : s)
        openQuery({QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE, LINIE"), QStringLiteral("FROM ") + world().table("REGIM.DBF"),
                   QStringLiteral("WHERE DENUM=\"REGJUR\""), QStringLiteral("AND NRLINIE=1"), QStringLiteral(" "),
                   QStringLiteral("GROUP BY LINIE"), QStringLiteral("ORDER BY LINIE")});
}

void RegimePicker_sqlite(benchmark::State& s)
{
    for (auto _ : s)
        sqliteRows("SELECT MAX(idcerere) AS idcerere, linie FROM regim WHERE denum='REGJUR' AND nrlinie=1 GROUP BY linie ORDER BY linie");
}

void MaxId_dbf(benchmark::State& s)
{
    // Spelled Cereri.dbf here and CERERI.DBF in the list queries; both mean the same table, so
    // where file names are case-sensitive the engine has to find it by either spelling.
    for (auto _ : s)
        openQuery({QStringLiteral("SELECT MAX(IDCERERE) AS MAX1"), QStringLiteral("FROM ") + world().table("Cereri.dbf")});
}
void MaxId_sqlite(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(sqliteRows("SELECT MAX(idcerere) AS max1 FROM cereri"));
}

// One request as eight inserts: its CERERI, AUT and URB rows, four regime texts and a log entry.
// There is no SQLite counterpart, so it appears in the report but not among the ratios. The rows
// stay in the tables, which later benchmarks then read.
void AddRequest_dbf(benchmark::State& s)
{
    // Starts just past the number of requests asked of the generator and goes up by one with each
    // iteration.
    int id = kRequests + 1;
    for (auto _ : s) {
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, NRCERE, DATACERE, TIPCERE, STATUT, SUBSEMN, STRADA2, UTZ, SCOPT) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(world().table("Cereri.dbf")),
                         {id, id, QDate::currentDate(), QStringLiteral("Certificat de urbanism"), QStringLiteral("in lucru"),
                          QStringLiteral("POPESCU ION"), QStringLiteral("Strada Mare"), QStringLiteral("ADMIN"), QStringLiteral("construire")}, &world().engine);
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, NRAUT, DATAAUT) VALUES (?, ?, ?)").arg(world().table("Aut.dbf")),
                         {id, QString::number(id), QDate::currentDate()}, &world().engine);
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, NRCERT, DATACERT, POATEFI) VALUES (?, 0, ?, ?)").arg(world().table("URB.dbf")),
                         {id, QDate::currentDate(), QStringLiteral("DA")}, &world().engine);
        // The four regime kinds that `readRequestDbf` asks for, one line each.
        for (const char* k : {"LUCSCOP", "REGJUR", "REGEC", "REGTEH"})
            db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, DENUM, NRLINIE, LINIE) VALUES (?, ?, 1, ?)").arg(world().table("Regim.dbf")),
                             {id, QString::fromLatin1(k), QStringLiteral("Terenul este situat in intravilan")}, &world().engine);
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?, ?, ?, ?, ?)").arg(world().table("Log.dbf")),
                         {id, QDate::currentDate(), QStringLiteral("10:00:00"), QStringLiteral("Adaugare Certificat de urbanism - POPESCU ION"),
                          QStringLiteral("PC - ADMIN")}, &world().engine);
        ++id;
    }
}

// Changing a request rewrites its row found by IDCERERE (no index).
void ChangeRequest_dbf(benchmark::State& s)
{
    int id = 1;
    for (auto _ : s) {
        db::runStatement(QStringLiteral("UPDATE %1 SET STATUT=?, SUBSEMN=? WHERE IDCERERE=?").arg(world().table("Cereri.dbf")),
                         {QStringLiteral("aprobata"), QStringLiteral("POPESCU ION"), id}, &world().engine);
        // Jumps 7919 ids at a time, 1, 7920, 15839 and so on, so that successive updates look for
        // rows far apart in the file. The remainder brings the id back after it passes
        // `kRequests`: with 100,000 requests, 102,948 is followed by 10,867.
        id = id % kRequests + 7919;
    }
}

// Times `packTable` alone. Each round packs a fresh copy in a folder of its own, so the shared
// table is left untouched and there are deleted rows to drop each time.
void Pack_dbf(benchmark::State& s)
{
    const QString src = world().folder + QStringLiteral("/CERERI.DBF");
    const QString copy = world().dir.path() + QStringLiteral("/pack/CERERI.DBF");
    QDir().mkpath(world().dir.path() + QStringLiteral("/pack"));
    for (auto _ : s) {
        s.PauseTiming();
        // `QFile::copy` does not overwrite, so without this the second round would keep the file
        // that was already packed.
        QFile::remove(copy);
        QFile::copy(src, copy);
        // Marks the rows that packing then has to leave out.
        db::runStatement(QStringLiteral("DELETE FROM \"%1\" WHERE NRCERE<20").arg(copy), {}, &world().engine);
        s.ResumeTiming();
        db::packTable(copy);
    }
}
void Pack_cp(benchmark::State& s)
{
    const QString src = world().folder + QStringLiteral("/CERERI.DBF");
    // Packing replaces a file, so cp replaces one too.
    const QString copy = world().dir.path() + QStringLiteral("/cp-CERERI.DBF");
    // Puts a file in place before the first round, so that the first cp replaces one like the
    // others.
    QFile::copy(src, copy);
    for (auto _ : s)
        QProcess::execute(QStringLiteral("cp"), {src, copy});
}

// ---- the query shapes, each on both engines -------------------------------

struct Shape {
    // Becomes the start of two benchmark names, with "_dbf" and "_sqlite" added. The end of `main`
    // pairs the times by those endings, so names must differ between shapes.
    std::string name;
    // The same question put to each side. Neither returns anything; what they read is kept alive
    // by `DoNotOptimize` or simply stepped through.
    std::function<void()> dbf, lite;
};

QString from(const char* table) { return QStringLiteral("FROM ") + world().table(table); }

// The registry's filter line, on the list query.
Shape registryFilter(const char* name, const QString& where, const QVariantList& params, const char* liteWhere,
                     std::initializer_list<const char*> liteParams = {})
{
    // The array behind an initializer list ends with the call, while the shape runs long after it,
    // so the pointers are copied into a vector that the lambda keeps. The strings themselves are
    // literals and need no copy.
    const std::vector<const char*> lp(liteParams);
    const std::string lite = std::string("SELECT * FROM cereri WHERE ") + liteWhere + " ORDER BY datacere, nrcere";
    // Captures by value for the same reason: `where` and `params` belong to the caller and are
    // gone when the benchmark runs.
    return {name, [=] { openQuery(registryLines(QStringLiteral("WHERE ") + where), params); },
            [=] {
                // The same reading as `sqliteRows`, written out because that function takes its
                // parameters as an initializer list, which cannot be made from the vector kept
                // here.
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(world().db, lite.c_str(), -1, &st, nullptr);
                int at = 0;
                for (const char* p : lp)
                    sqlite3_bind_text(st, ++at, p, -1, SQLITE_STATIC);
                int n = 0;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    if (n++ < kScreen)
                        for (int c = 0; c < sqlite3_column_count(st); ++c)
                            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                }
                sqlite3_finalize(st);
            }};
}

// The engine's queries write dates as day.month.year, SQLite's as ISO text, whose alphabetical
// order is also the order of time. Both ends belong to the period.
const char* kYear = "(DATACERE>=\"01.01.2015\") AND (DATACERE<=\"31.12.2015\")";
const char* kLiteYear = "datacere>='2015-01-01' AND datacere<='2015-12-31'";

// The period report: its table, filled by one INSERT ... SELECT with a FULL
// JOIN, then listed in date order and removed.
void reportDbf(const QString& first, const QString& last)
{
    // The report table lies beside the data folder, not in it, and is created afresh in each
    // iteration. Creating, filling, reading and removing it are all part of the measured time.
    const QString rap = world().dir.path() + QStringLiteral("/RapCU.dbf");
    const QString t = QLatin1Char('"') + rap + QLatin1Char('"');
    db::runStatement(QStringLiteral("CREATE TABLE ") + t +
                         QStringLiteral(" (PRIMARIA CHAR(50), NRA CHAR(16), DATAA DATE, SUBSEMN CHAR(160), SCOPT CHAR(240),"
                                        " ADRESA CHAR(240), JUDET2 CHAR(20), TIPMUN2 CHAR(10), LOC2 CHAR(20), SATUL2 CHAR(20),"
                                        " STRADA2 CHAR(200), NR2 CHAR(16), BL2 CHAR(8), SC2 CHAR(4), ET2 CHAR(4), AP2 CHAR(4),"
                                        " ADRESADOM CHAR(240), JUDET1 CHAR(20), TIPMUN1 CHAR(10), LOC1 CHAR(20), SATUL1 CHAR(20),"
                                        " STRADA1 CHAR(200), NR1 CHAR(16), BL1 CHAR(8), SC1 CHAR(4), ET1 CHAR(4), AP1 CHAR(4),"
                                        " VALOARE DECIMAL(12,2), STATUT CHAR(12), ARHITECT CHAR(40), NR CHAR(25), NRCERE DECIMAL(10,0),"
                                        " NRORD DECIMAL(10,0))"),
                     {}, &world().engine);
    // The SELECT list has to give its 31 values in the order of the column list, since they are
    // matched by position: the town, then the certificate, the applicant and purpose, the two
    // addresses, and the value and status. ADRESA, ADRESADOM and ARHITECT get empty texts; NR and
    // NRORD are not in the list and stay unset.
    const QStringList insert = {
        QStringLiteral("INSERT INTO ") + t,
        QStringLiteral("(PRIMARIA, NRA, DATAA, SUBSEMN, SCOPT,"),
        QStringLiteral(" ADRESA,    JUDET2, TIPMUN2, LOC2, SATUL2, STRADA2, NR2, BL2, SC2, ET2, AP2,"),
        QStringLiteral(" ADRESADOM, JUDET1, TIPMUN1, LOC1, SATUL1, STRADA1, NR1, BL1, SC1, ET1, AP1,"),
        QStringLiteral(" VALOARE, STATUT, ARHITECT, NRCERE)"),
        QStringLiteral("SELECT \"Primaria Beius\","),
        QStringLiteral("CAST(A.NRCERT AS CHAR(16)), A.DATACERT,"),
        QStringLiteral("B.SUBSEMN, B.SCOPT,"),
        QStringLiteral("\"\", B.JUDET2, B.TIPMUN2, B.LOC2, B.SATUL2, B.STRADA2, B.NR2, B.BL2, B.SC2, B.ET2, B.AP2,"),
        QStringLiteral("\"\", B.JUDET1, B.TIPMUN1, B.LOC1, B.SATUL1, B.STRADA1, B.NR1, B.BL1, B.SC1, B.ET1, B.AP1,"),
        QStringLiteral("B.VALOARE, B.STATUT,"),
        QStringLiteral("\"\", B.NRCERE"),
        from("URB.dbf") + QStringLiteral(" A"),
        QStringLiteral("FULL JOIN ") + world().table("CERERI.dbf") + QStringLiteral(" B ON A.IDCERERE=B.IDCERERE"),
        QStringLiteral("WHERE B.TIPCERE=\"Certificat de urbanism\""),
        QStringLiteral("AND A.DATACERT>=\"%1\" AND A.DATACERT<=\"%2\"").arg(first, last),
        QStringLiteral("AND A.NRCERT>0")};
    db::runStatement(insert.join(QLatin1Char(' ')), {}, &world().engine);
    openQuery({QStringLiteral("SELECT * FROM ") + t, QStringLiteral("ORDER BY DATAA, NRA")});
    // Without this the next iteration would meet the table when it tries to create it.
    QFile::remove(rap);
}

// SQLite (3.40) runs a FULL JOIN as a loop over both tables, minutes for
// these rows; it gets the inner join, which gives the same rows under this
// WHERE and lets it build its automatic index: the fastest form it has.
void reportLite(const char* first, const char* last)
{
    // Mirrors the columns of the DBF report in the same order, in the same database file as the
    // source tables.
    sqliteExec("CREATE TABLE rapcu (primaria TEXT, nra TEXT, dataa TEXT, subsemn TEXT, scopt TEXT, adresa TEXT, judet2 TEXT,"
               " tipmun2 TEXT, loc2 TEXT, satul2 TEXT, strada2 TEXT, nr2 TEXT, bl2 TEXT, sc2 TEXT, et2 TEXT, ap2 TEXT, adresadom TEXT,"
               " judet1 TEXT, tipmun1 TEXT, loc1 TEXT, satul1 TEXT, strada1 TEXT, nr1 TEXT, bl1 TEXT, sc1 TEXT, et1 TEXT, ap1 TEXT,"
               " valoare NUMERIC, statut TEXT, arhitect TEXT, nr TEXT, nrcere NUMERIC, nrord NUMERIC)");
    const std::string insert = std::string(
        "INSERT INTO rapcu (primaria, nra, dataa, subsemn, scopt, adresa, judet2, tipmun2, loc2, satul2, strada2, nr2, bl2, sc2, et2, ap2,"
        " adresadom, judet1, tipmun1, loc1, satul1, strada1, nr1, bl1, sc1, et1, ap1, valoare, statut, arhitect, nrcere)"
        " SELECT 'Primaria Beius', CAST(a.nrcert AS TEXT), a.datacert, b.subsemn, b.scopt,"
        " '', b.judet2, b.tipmun2, b.loc2, b.satul2, b.strada2, b.nr2, b.bl2, b.sc2, b.et2, b.ap2,"
        " '', b.judet1, b.tipmun1, b.loc1, b.satul1, b.strada1, b.nr1, b.bl1, b.sc1, b.et1, b.ap1, b.valoare, b.statut, '', b.nrcere"
        " FROM urb a JOIN cereri b ON a.idcerere=b.idcerere WHERE b.tipcere='Certificat de urbanism'"
        " AND a.datacert>='") + first + "' AND a.datacert<='" + last + "' AND a.nrcert>0";
    sqliteExec(insert.c_str());
    sqliteRows("SELECT * FROM rapcu ORDER BY dataa, nra");
    // Needed for the next iteration, whose CREATE TABLE would otherwise fail and end the program.
    sqliteExec("DROP TABLE rapcu");
}

// Lies within the default 100,000 requests. With a PRM_BENCH_REQUESTS below it there may be no
// such request, and the benchmark would then time a search that finds nothing.
const int kRequest = 54321;   // the request read whole

// One request whole: its CERERI, AUT and URB rows and its four regime texts.
void readRequestDbf(bool justChanged)
{
    const QString id = QString::number(kRequest);
    const char* tables[] = {"CERERI.DBF", "Aut.dbf", "URB.dbf"};
    // A null time sets the files' times to now, which makes them look just written although their
    // content is the same. It is repeated in each iteration, since a file left at rest would be
    // trusted again. The names must be spelt as on the disk, as `utimensat` looks for exactly
    // these.
    if (justChanged)
        for (const char* name : {"CERERI.DBF", "Aut.dbf", "URB.dbf", "REGIM.DBF"})
            utimensat(AT_FDCWD, QFile::encodeName(world().folder + QLatin1Char('/') + QLatin1String(name)).constData(), nullptr, 0);
    for (const char* name : tables)
        openQuery({QStringLiteral("SELECT * FROM ") + world().table(name), QStringLiteral("WHERE IDCERERE=") + id});
    // With the three above, seven queries for one request. The regime lines are read kind by kind,
    // each in the order of its line numbers.
    for (const char* k : {"LUCSCOP", "REGJUR", "REGEC", "REGTEH"})
        openQuery({QStringLiteral("SELECT NRLINIE, LINIE FROM ") + world().table("REGIM.DBF"),
                   QStringLiteral("WHERE IDCERERE=%1 AND DENUM=\"%2\"").arg(id, QLatin1String(k)), QStringLiteral("ORDER BY NRLINIE")});
}

void readRequestLite()
{
    const std::string id = std::to_string(kRequest);
    // The string is a temporary, but it lives until the end of the full expression, by which time
    // `sqliteRows` has finalized its statement.
    for (const char* name : {"cereri", "aut", "urb"})
        sqliteRows((std::string("SELECT * FROM ") + name + " WHERE idcerere=" + id).c_str());
    for (const char* k : {"LUCSCOP", "REGJUR", "REGEC", "REGTEH"})
        sqliteRows(("SELECT nrlinie, linie FROM regim WHERE idcerere=" + id + " AND denum='" + k + "' ORDER BY nrlinie").c_str());
}

// The shapes in the order they are registered and run. In each, the two sides must ask for the
// same rows under the same conditions, or the ratio printed for it says nothing.
std::vector<Shape> shapes()
{
    std::vector<Shape> v;
    v.push_back(registryFilter("FilterType", QStringLiteral("(TIPCERE=\"Certificat de urbanism\")"), {}, "tipcere='Certificat de urbanism'"));
    v.push_back(registryFilter("FilterLandRegister", QStringLiteral("(UPPER(CARTEF) LIKE ?)"), {QStringLiteral("%123%")},
                               "upper(cartef) LIKE ?", {"%123%"}));
    // No leading %, so this looks for names that begin with the text, while the land register
    // filter above looks for it anywhere. The column is not put in capitals here.
    v.push_back(registryFilter("FilterApplicant", QStringLiteral("(SUBSEMN LIKE ?)"), {QStringLiteral("POPA%")}, "subsemn LIKE ?", {"POPA%"}));
    v.push_back(registryFilter("FilterNumber", QStringLiteral("(NRCERE=123)"), {}, "nrcere=123"));
    v.push_back(registryFilter("FilterYear", QLatin1String(kYear), {}, kLiteYear));
    v.push_back(registryFilter("FilterOperator", QStringLiteral("(UTZ=\"ELENA\")"), {}, "utz='ELENA'"));
    // All the conditions at once. The three parameters go by position to the question marks:
    // street, land register, applicant.
    v.push_back(registryFilter(
        "FilterAll",
        QStringLiteral("(TIPCERE=\"Certificat de urbanism\") AND (UPPER(STRADA2) LIKE ?) AND (UPPER(CARTEF) LIKE ?) AND (SUBSEMN LIKE ?)"
                       " AND (NRCERE=123) AND ") + QLatin1String(kYear) + QStringLiteral(" AND (UTZ=\"ELENA\")"),
        {QStringLiteral("%MARE%"), QStringLiteral("%1%"), QStringLiteral("P%")},
        "tipcere='Certificat de urbanism' AND upper(strada2) LIKE ? AND upper(cartef) LIKE ? AND subsemn LIKE ? AND nrcere=123"
        " AND datacere>='2015-01-01' AND datacere<='2015-12-31' AND utz='ELENA'",
        {"%MARE%", "%1%", "P%"}));
    v.push_back({"YearList",
                 [] { openQuery({QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM DATACERE) AS ANCERE"), from("CERERI.DBF"), QStringLiteral("ORDER BY ANCERE")}); },
                 [] { sqliteRows("SELECT DISTINCT CAST(strftime('%Y', datacere) AS INTEGER) AS ancere FROM cereri ORDER BY ancere"); }});
    // AUT keeps its number as text, hence the quoted "123"; URB below compares NRCERT with a bare
    // number. The year is half open, from 1 January up to but not including the next, so 31
    // December belongs to it.
    v.push_back({"SearchAut",
                 [] {
                     openQuery({QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE"), from("AUT.dbf"), QStringLiteral("WHERE NRAUT=\"123\""),
                                QStringLiteral("AND DATAAUT>=\"01.01.2015\""), QStringLiteral(" AND DATAAUT<\"01.01.2016\"")});
                 },
                 [] { sqliteRows("SELECT MAX(idcerere) AS idcerere FROM aut WHERE nraut='123' AND dataaut>='2015-01-01' AND dataaut<'2016-01-01'"); }});
    v.push_back({"SearchUrb",
                 [] {
                     openQuery({QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE"), from("URB.dbf"), QStringLiteral("WHERE NRCERT=123"),
                                QStringLiteral("AND DATACERT>=\"01.01.2015\""), QStringLiteral(" AND DATACERT<\"01.01.2016\"")});
                 },
                 [] { sqliteRows("SELECT MAX(idcerere) AS idcerere FROM urb WHERE nrcert=123 AND datacert>='2015-01-01' AND datacert<'2016-01-01'"); }});
    v.push_back({"ReadRequest", [] { readRequestDbf(false); }, readRequestLite});
    // The picker's query narrowed by a text anywhere in the line, sought in capitals after
    // `UPPER`.
    v.push_back({"RegimeSearch",
                 [] {
                     openQuery({QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE, LINIE"), from("REGIM.DBF"), QStringLiteral("WHERE DENUM=\"REGJUR\""),
                                QStringLiteral("AND NRLINIE=1"), QStringLiteral("AND UPPER(LINIE) LIKE ?"), QStringLiteral("GROUP BY LINIE"),
                                QStringLiteral("ORDER BY LINIE")},
                               {QStringLiteral("%GARAJ%")});
                 },
                 [] {
                     sqliteRows("SELECT MAX(idcerere) AS idcerere, linie FROM regim WHERE denum='REGJUR' AND nrlinie=1 AND upper(linie) LIKE ?"
                                " GROUP BY linie ORDER BY linie",
                                {"%GARAJ%"});
                 }});
    v.push_back({"ReportYear", [] { reportDbf(QStringLiteral("01.01.2015"), QStringLiteral("31.12.2015")); },
                 [] { reportLite("2015-01-01", "2015-12-31"); }});
    // The same report over 20 calendar years, 2006 to 2025, so the join passes on many more rows
    // than for the single year.
    v.push_back({"ReportTwentyYears", [] { reportDbf(QStringLiteral("01.01.2006"), QStringLiteral("31.12.2025")); },
                 [] { reportLite("2006-01-01", "2025-12-31"); }});
    v.push_back({"ChangeLog", [] { openQuery({QStringLiteral("SELECT * FROM ") + world().table("Log.dbf"), QStringLiteral("ORDER BY IDLOG DESC")}); },
                 [] { sqliteRows("SELECT * FROM log ORDER BY idlog DESC"); }});
    // Last, as it leaves the tables just changed: reading one request right
    // after a change, when no kept index may answer and each table is scanned.
    v.push_back({"ReadRequestJustChanged", [] { readRequestDbf(true); }, readRequestLite});
    return v;
}

using bench::rssKb;

// Reads the memory while the query is still open and after going to its last row, so the figure
// covers the whole list held open. It is that of the whole process, with all that earlier
// benchmarks left in it, and comes out just below zero when /proc cannot be read.
void RegistryOpenRss(benchmark::State& s)
{
    for (auto _ : s) {
        db::Query q(world().engine);
        q.sql = registryLines(QStringLiteral(" "));
        q.open();
        q.last();
        s.counters["rss_MB"] = double(rssKb()) / 1024.0;
    }
}

} // namespace

// Each benchmark is repeated and only the aggregates are reported; `MedianReporter` keeps the
// median of them. The name it is kept under ends in "_dbf" or "_sqlite", which is how `main` finds
// the pairs.
BENCHMARK(Registry_dbf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Registry_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(StreetFilter_dbf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(StreetFilter_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DistinctLists_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(DistinctLists_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RegimePicker_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RegimePicker_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(MaxId_dbf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(MaxId_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(AddRequest_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ChangeRequest_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
// Not repeated, so there is no median and `MedianReporter` keeps the single run, the mean of five
// rounds. It is stored by function name, without the iteration count, which is why `main` can look
// up plain "Pack_dbf".
BENCHMARK(Pack_dbf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Pack_cp)->Unit(benchmark::kMillisecond)->Iterations(5);
// A single iteration, as the counter matters here and not the time.
BENCHMARK(RegistryOpenRss)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Generates the data and waits out the pause before a benchmark starts. Left to the first
    // benchmark that calls it, this would happen inside that one's time.
    world();
    // Registered at run time, after the BENCHMARK lines above, and so run after them, on the
    // tables as those have left them.
    for (const Shape& sh : shapes()) {
        // The function is copied into the lambda: the vector from `shapes()` is gone after this
        // loop, while the benchmarks run later.
        benchmark::RegisterBenchmark((sh.name + "_dbf").c_str(), [f = sh.dbf](benchmark::State& s) { for (auto _ : s) f(); })
            ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark((sh.name + "_sqlite").c_str(), [f = sh.lite](benchmark::State& s) { for (auto _ : s) f(); })
            ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    }
    bench::MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nratio to SQLite, in process (budget <= 1.0):\n");
    // The map is sorted by name, so the ratios come out alphabetically and not in the order of
    // running. The length is tested first because the subtraction would wrap round for a name
    // under four characters.
    for (const auto& [name, ms] : rep.ms) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, "_dbf") != 0)
            continue;
        // "Registry_dbf" gives "Registry", whose partner is "Registry_sqlite". Benchmarks without
        // a partner, such as adding and changing a request, are passed over; asking `count` first
        // also keeps `[]` from adding an empty entry for them.
        const std::string base = name.substr(0, name.size() - 4);
        if (rep.ms.count(base + "_sqlite"))
            std::printf("  %-20s %8.2f ms vs %8.2f ms  ratio %.2f\n", base.c_str(), ms, rep.ms[base + "_sqlite"], ms / rep.ms[base + "_sqlite"]);
    }
    // Packing is measured against cp, not SQLite, so its pair has no common ending and is compared
    // by itself, provided a filter left out neither.
    if (rep.ms.count("Pack_dbf") && rep.ms.count("Pack_cp"))
        std::printf("  pack vs cp           %8.2f ms vs %8.2f ms  ratio %.2f (budget <= 2.0)\n", rep.ms["Pack_dbf"], rep.ms["Pack_cp"],
                    rep.ms["Pack_dbf"] / rep.ms["Pack_cp"]);
    return 0;
}
