// The engine against the budgets: the registry list and its filter, the
// distinct-value lists, MAX(IDCERERE), adding one request and packing, each
// query also run on SQLite over the same rows (file database, no index).
#include "RequestData.h"
#include "platform/dbengine/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/Table.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>

namespace {

constexpr int kRequests = 100000;

struct World {
    QTemporaryDir dir;
    QString folder, sqlite;
    sqlite3* db = nullptr;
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
        sqlite3_open(sqlite.toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    }
    QString table(const char* name) const { return QStringLiteral("\"%1/%2\"").arg(folder, QLatin1String(name)); }
};

World& world()
{
    static World w;
    return w;
}

int sqliteRows(const char* sql, const char* param = nullptr)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(world().db, sql, -1, &st, nullptr) != SQLITE_OK)
        std::abort();
    if (param)
        sqlite3_bind_text(st, 1, param, -1, SQLITE_STATIC);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(st);
    return n;
}

void openQuery(const QStringList& lines, const QVariantList& params = {})
{
    db::Query q;
    q.sql = lines;
    q.params = params;
    q.open();
    q.last();
    benchmark::DoNotOptimize(q.fieldByName(q.fieldNames().first()).asString());
}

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
    for (auto _ : s)
        openQuery(registryLines(QStringLiteral("WHERE (UPPER(STRADA2) LIKE ?)")), {QStringLiteral("%MARE%")});
}
void StreetFilter_sqlite(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(sqliteRows("SELECT * FROM cereri WHERE upper(strada2) LIKE ? ORDER BY datacere, nrcere", "%MARE%"));
}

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
        sqliteRows("SELECT DISTINCT strftime('%Y', datacere) AS ancere FROM cereri ORDER BY ancere");
    }
}

// The regime picker: distinct opening lines with their newest request.
void RegimePicker_dbf(benchmark::State& s)
{
    for (auto _ : s)
        openQuery({QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE, LINIE"), QStringLiteral("FROM ") + world().table("REGIM.DBF"),
                   QStringLiteral("WHERE DENUM=\"REGJUR\""), QStringLiteral("AND NRLINIE=1"), QStringLiteral(" "),
                   QStringLiteral("GROUP BY LINIE"), QStringLiteral("ORDER BY LINIE")});
}

void MaxId_dbf(benchmark::State& s)
{
    for (auto _ : s)
        openQuery({QStringLiteral("SELECT MAX(IDCERERE) AS MAX1"), QStringLiteral("FROM ") + world().table("Cereri.dbf")});
}
void MaxId_sqlite(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(sqliteRows("SELECT MAX(idcerere) AS max1 FROM cereri"));
}

void AddRequest_dbf(benchmark::State& s)
{
    int id = kRequests + 1;
    for (auto _ : s) {
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, NRCERE, DATACERE, TIPCERE, STATUT, SUBSEMN, STRADA2, UTZ, SCOPT) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(world().table("Cereri.dbf")),
                         {id, id, QDate::currentDate(), QStringLiteral("Certificat de urbanism"), QStringLiteral("in lucru"),
                          QStringLiteral("POPESCU ION"), QStringLiteral("Strada Mare"), QStringLiteral("ADMIN"), QStringLiteral("construire")});
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, NRAUT, DATAAUT) VALUES (?, ?, ?)").arg(world().table("Aut.dbf")),
                         {id, QString::number(id), QDate::currentDate()});
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, NRCERT, DATACERT, POATEFI) VALUES (?, 0, ?, ?)").arg(world().table("URB.dbf")),
                         {id, QDate::currentDate(), QStringLiteral("DA")});
        for (const char* k : {"LUCSCOP", "REGJUR", "REGEC", "REGTEH"})
            db::runStatement(QStringLiteral("INSERT INTO %1 (IDCERERE, DENUM, NRLINIE, LINIE) VALUES (?, ?, 1, ?)").arg(world().table("Regim.dbf")),
                             {id, QString::fromLatin1(k), QStringLiteral("Terenul este situat in intravilan")});
        db::runStatement(QStringLiteral("INSERT INTO %1 (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?, ?, ?, ?, ?)").arg(world().table("Log.dbf")),
                         {id, QDate::currentDate(), QStringLiteral("10:00:00"), QStringLiteral("Adaugare Certificat de urbanism - POPESCU ION"),
                          QStringLiteral("PC - ADMIN")});
        ++id;
    }
}

// Changing a request rewrites its row found by IDCERERE (no index).
void ChangeRequest_dbf(benchmark::State& s)
{
    int id = 1;
    for (auto _ : s) {
        db::runStatement(QStringLiteral("UPDATE %1 SET STATUT=?, SUBSEMN=? WHERE IDCERERE=?").arg(world().table("Cereri.dbf")),
                         {QStringLiteral("aprobata"), QStringLiteral("POPESCU ION"), id});
        id = id % kRequests + 7919;
    }
}

void Pack_dbf(benchmark::State& s)
{
    const QString src = world().folder + QStringLiteral("/CERERI.DBF");
    const QString copy = world().dir.path() + QStringLiteral("/pack/CERERI.DBF");
    QDir().mkpath(world().dir.path() + QStringLiteral("/pack"));
    for (auto _ : s) {
        s.PauseTiming();
        QFile::remove(copy);
        QFile::copy(src, copy);
        db::runStatement(QStringLiteral("DELETE FROM \"%1\" WHERE NRCERE<20").arg(copy), {});
        s.ResumeTiming();
        db::packTable(copy);
    }
}
void Pack_cp(benchmark::State& s)
{
    const QString src = world().folder + QStringLiteral("/CERERI.DBF");
    // Packing replaces a file, so cp replaces one too.
    const QString copy = world().dir.path() + QStringLiteral("/cp-CERERI.DBF");
    QFile::copy(src, copy);
    for (auto _ : s)
        QProcess::execute(QStringLiteral("cp"), {src, copy});
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void RegistryOpenRss(benchmark::State& s)
{
    for (auto _ : s) {
        db::Query q;
        q.sql = registryLines(QStringLiteral(" "));
        q.open();
        q.last();
        s.counters["rss_MB"] = double(rssKb()) / 1024.0;
    }
}

// Collects the medians so the ratios can be printed after the run.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && !ms.count(r.run_name.function_name)))
                ms[r.run_name.function_name] = r.GetAdjustedRealTime() / (r.time_unit == benchmark::kMillisecond ? 1.0 : 1e6);
    }
};

} // namespace

BENCHMARK(Registry_dbf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Registry_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(StreetFilter_dbf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(StreetFilter_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DistinctLists_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(DistinctLists_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RegimePicker_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(MaxId_dbf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(MaxId_sqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(AddRequest_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ChangeRequest_dbf)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(Pack_dbf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Pack_cp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RegistryOpenRss)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    Reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nratio to SQLite (budget <= 1.0):\n");
    for (const char* n : {"Registry", "StreetFilter", "DistinctLists", "MaxId"}) {
        const std::string a = std::string(n) + "_dbf", b = std::string(n) + "_sqlite";
        if (rep.ms.count(a) && rep.ms.count(b))
            std::printf("  %-14s %8.2f ms vs %8.2f ms  ratio %.2f\n", n, rep.ms[a], rep.ms[b], rep.ms[a] / rep.ms[b]);
    }
    if (rep.ms.count("Pack_dbf") && rep.ms.count("Pack_cp"))
        std::printf("  pack vs cp     %8.2f ms vs %8.2f ms  ratio %.2f (budget <= 2.0)\n", rep.ms["Pack_dbf"], rep.ms["Pack_cp"],
                    rep.ms["Pack_dbf"] / rep.ms["Pack_cp"]);
    return 0;
}
