// Every statement shape the program or an administrator's script sends, run
// as a whole process: prm2-tool sql against the sqlite3 shell over the same
// rows (file database, no index), start-up and printing counted, warm and
// cold (the tables dropped from the page cache before each run). Budget:
// ours at most 0.5x SQLite.
//
//   PRM_BENCH_REQUESTS  size of the folder (100,000 unless told)
//   PRM_BENCH_FOLDER    keep the generated folder there and reuse it
//   PRM_TOOL            the prm2-tool timed (the one built beside this unless told)
//   PRM_TOOL_OLD        another prm2-tool, timed in the same rounds (old -> new)
//   PRM_SHAPES          only the shapes whose name contains one of these words (comma separated)
//   PRM_WARM_RUNS, PRM_COLD_RUNS  runs per figure (7 and 5 unless told)
//
// Each round runs every command of a shape once, in turn, so a drift of the
// shared machine's speed touches them alike; figures are medians.
#include "RequestData.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn so the timed
// children run with the same environment as the bench itself.
extern char** environ;

namespace {

struct Run {
    // Wall-clock time from just before the spawn until the child has been reaped, so process
    // start-up and exit are both inside it.
    double ms = 0;
    double peakMb = 0;   // the kernel's peak resident set, mapped tables' pages included
    // Stays 0 unless the run was made with sampleAnon, so only the extra untimed runs at the end
    // of a shape carry a figure here.
    double anonMb = 0;   // the largest anonymous resident set seen (sampled): memory beyond the mapped files
};

// Reads the RssAnon line of the kernel's status text, whose value is in kB: "RssAnon:   2048 kB"
// loses its 8-character label, is trimmed and split at the space, and gives 2048 / 1024 = 2.0 MB.
// A process already gone, or a zombie without that line, gives 0, which the caller's running
// maximum ignores.
double anonMbOf(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One process to its end, its output thrown away (or into `out`).
Run runProcess(const std::vector<std::string>& argv, const std::string& out = "/dev/null", bool sampleAnon = false)
{
    // The child's stdin comes from /dev/null, so it cannot wait for input, and its stdout is
    // truncated first, so a reused output file holds only the latest run. Its stderr is inherited,
    // so the child's own error message shows up before the "failed" line printed below.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // The array borrows the characters of argv's strings, which outlive the spawn because argv is
    // the caller's. The closing null pointer is required: it is how the child finds the end of its
    // arguments.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of -1, hence the test against 0. It takes
    // args[0] as a path and does not search PATH, so a bare command name would be looked for in
    // the current directory.
    if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    rusage ru{};
    double anon = 0;
    // With WNOHANG, wait4 returns 0 while the child still runs, and the call that ends the loop
    // has also filled in status and ru. A peak shorter than the gap between two samples can be
    // missed.
    if (sampleAnon) {
        // Every millisecond, which slows the run: this one is not timed.
        while (wait4(pid, &status, WNOHANG, &ru) == 0) {
            anon = std::max(anon, anonMbOf(pid));
            ::usleep(1000);
        }
    } else {
        // wait4 is used instead of waitpid because it also returns the resource usage of this one
        // child. getrusage with RUSAGE_CHILDREN would give the largest resident set of all
        // children so far, so one big run would hide the later ones.
        wait4(pid, &status, 0, &ru);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    posix_spawn_file_actions_destroy(&fa);
    // A failed command ends the whole bench, since the time of a statement that did not run to its
    // end means nothing. The status printed is the raw wait status, so an exit code of 1 appears
    // as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed (%d):", status);
        for (const std::string& a : argv)
            std::fprintf(stderr, " %s", a.c_str());
        std::fprintf(stderr, "\n");
        std::exit(1);
    }
    // The nanosecond difference may be negative and still adds up: from 5 s 900,000,000 ns to 6 s
    // 100,000,000 ns is 1000 - 800 = 200 ms. Linux reports ru_maxrss in kB, so dividing by 1024
    // gives MB.
    return {double(t1.tv_sec - t0.tv_sec) * 1e3 + double(t1.tv_nsec - t0.tv_nsec) / 1e6, double(ru.ru_maxrss) / 1024.0, anon};
}

// Takes its vector by value, so sorting leaves the caller's figures in the order they were
// measured. Seven runs give the element at index 3, the true middle; an even count gives the upper
// of the two middle ones, so four runs give index 2.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A folder an hour old: the files' pages are no longer in the page cache.
void dropFromPageCache(const QString& folder, const QString& sqlite)
{
    // The SQLite file lies beside the data folder and not in it, so it is added by hand. Both
    // engines' files are dropped before every cold run, whichever of them is about to be timed.
    QStringList files = {sqlite};
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        files << fi.filePath();
    for (const QString& f : files) {
        // The order matters: POSIX_FADV_DONTNEED leaves dirty pages in the cache, so what a set-up
        // or an UPDATE has just written must reach the disk first. A length of 0 means up to the
        // end of the file. A file that cannot be opened is passed over.
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// One statement in both dialects. The set-ups are last and default to empty, so most shapes are
// built from three values; an empty function means there is nothing to prepare.
struct Shape {
    const char* name;
    QString ours;     // %D: the data folder
    QString theirs;
    // Run before each timed run of ours and of SQLite's, untimed (a report's empty table).
    std::function<void()> setUp = {}, setUpTheirs = {};
};

// The same year for both engines. SQLite compares these literals as text, which works because
// year-month-day text sorts in date order; the day-first form on our side would not.
const char* kYear = "(DATACERE>=\"01.01.2015\") AND (DATACERE<=\"31.12.2015\")";
const char* kLiteYear = "datacere>='2015-01-01' AND datacere<='2015-12-31'";
const char* kRequest = "54321";

// The leading space separates this from the quoted table name it is appended to. The columns
// match, in name and order, those emptyLiteReport creates for SQLite; a column added here must be
// added there and, if it is filled, to both INSERT statements.
const char* kRapDefs =
    " (PRIMARIA CHAR(50), NRA CHAR(16), DATAA DATE, SUBSEMN CHAR(160), SCOPT CHAR(240),"
    " ADRESA CHAR(240), JUDET2 CHAR(20), TIPMUN2 CHAR(10), LOC2 CHAR(20), SATUL2 CHAR(20),"
    " STRADA2 CHAR(200), NR2 CHAR(16), BL2 CHAR(8), SC2 CHAR(4), ET2 CHAR(4), AP2 CHAR(4),"
    " ADRESADOM CHAR(240), JUDET1 CHAR(20), TIPMUN1 CHAR(10), LOC1 CHAR(20), SATUL1 CHAR(20),"
    " STRADA1 CHAR(200), NR1 CHAR(16), BL1 CHAR(8), SC1 CHAR(4), ET1 CHAR(4), AP1 CHAR(4),"
    " VALOARE DECIMAL(12,2), STATUT CHAR(12), ARHITECT CHAR(40), NR CHAR(25), NRCERE DECIMAL(10,0),"
    " NRORD DECIMAL(10,0))";

// The period report's INSERT ... SELECT, as the program sends it.
QString reportInsert(const char* first, const char* last)
{
    // Names 31 of the table's 33 columns, leaving NR and NRORD unset, and the SELECT must supply
    // its values in that same order. Both dates are inclusive. They go in through one arg call,
    // which leaves %D alone for main to replace with the folder.
    return QStringLiteral(
               "INSERT INTO \"%D/RapCU.dbf\" (PRIMARIA, NRA, DATAA, SUBSEMN, SCOPT,"
               " ADRESA, JUDET2, TIPMUN2, LOC2, SATUL2, STRADA2, NR2, BL2, SC2, ET2, AP2,"
               " ADRESADOM, JUDET1, TIPMUN1, LOC1, SATUL1, STRADA1, NR1, BL1, SC1, ET1, AP1,"
               " VALOARE, STATUT, ARHITECT, NRCERE)"
               " SELECT \"Primaria Beius\", CAST(A.NRCERT AS CHAR(16)), A.DATACERT, B.SUBSEMN, B.SCOPT,"
               " \"\", B.JUDET2, B.TIPMUN2, B.LOC2, B.SATUL2, B.STRADA2, B.NR2, B.BL2, B.SC2, B.ET2, B.AP2,"
               " \"\", B.JUDET1, B.TIPMUN1, B.LOC1, B.SATUL1, B.STRADA1, B.NR1, B.BL1, B.SC1, B.ET1, B.AP1,"
               " B.VALOARE, B.STATUT, \"\", B.NRCERE"
               " FROM \"%D/Urb.DBF\" A FULL JOIN \"%D/CERERI.DBF\" B ON A.IDCERERE=B.IDCERERE"
               " WHERE B.TIPCERE=\"Certificat de urbanism\" AND A.DATACERT>=\"%1\" AND A.DATACERT<=\"%2\" AND A.NRCERT>0")
        .arg(QLatin1String(first), QLatin1String(last));
}

// SQLite (3.40) runs a FULL JOIN as a loop over both tables; it gets the
// inner join, the same rows under this WHERE and its fastest form.
QString reportInsertLite(const char* first, const char* last)
{
    // The WHERE tests columns of both tables, and a row without a partner has nulls on one side
    // and fails it, which is why the inner join gives the same rows. The dates must come as
    // year-month-day here, since they are compared as text.
    return QStringLiteral(
               "INSERT INTO rapcu (primaria, nra, dataa, subsemn, scopt, adresa, judet2, tipmun2, loc2, satul2, strada2, nr2, bl2, sc2,"
               " et2, ap2, adresadom, judet1, tipmun1, loc1, satul1, strada1, nr1, bl1, sc1, et1, ap1, valoare, statut, arhitect, nrcere)"
               " SELECT 'Primaria Beius', CAST(a.nrcert AS TEXT), a.datacert, b.subsemn, b.scopt,"
               " '', b.judet2, b.tipmun2, b.loc2, b.satul2, b.strada2, b.nr2, b.bl2, b.sc2, b.et2, b.ap2,"
               " '', b.judet1, b.tipmun1, b.loc1, b.satul1, b.strada1, b.nr1, b.bl1, b.sc1, b.et1, b.ap1, b.valoare, b.statut, '', b.nrcere"
               " FROM urb a JOIN cereri b ON a.idcerere=b.idcerere WHERE b.tipcere='Certificat de urbanism'"
               " AND a.datacert>='%1' AND a.datacert<='%2' AND a.nrcert>0")
        .arg(QLatin1String(first), QLatin1String(last));
}

std::vector<Shape> shapes(const std::function<void()>& emptyReport, const std::function<void()>& emptyLiteReport)
{
    // The order of the shapes is part of the measurement. ReportList reads the table
    // ReportTwentyYears leaves behind, so it must follow it directly, and a PRM_SHAPES choice that
    // keeps the first needs the second too; the word "report" keeps both.
    std::vector<Shape> v;
    const QString list = QStringLiteral("SELECT * FROM \"%D/CERERI.DBF\" %1 ORDER BY DATACERE, NRCERE");
    const QString liteList = QStringLiteral("SELECT * FROM cereri %1 ORDER BY datacere, nrcere");
    // The condition goes in as the argument of a single arg call, and inserted text is not scanned
    // again, so a pattern such as "%123%" survives. Another arg call on the result would take its
    // %12 for a place marker.
    const auto filter = [&](const char* name, const QString& where, const QString& liteWhere) {
        v.push_back({name, list.arg(QStringLiteral("WHERE ") + where), liteList.arg(QStringLiteral("WHERE ") + liteWhere)});
    };
    v.push_back({"List", list.arg(QString()), liteList.arg(QString())});
    filter("FilterType", QStringLiteral("(TIPCERE=\"Certificat de urbanism\")"), QStringLiteral("tipcere='Certificat de urbanism'"));
    filter("FilterStreet", QStringLiteral("(UPPER(STRADA2) LIKE \"%MARE%\")"), QStringLiteral("upper(strada2) LIKE '%MARE%'"));
    filter("FilterLandRegister", QStringLiteral("(UPPER(CARTEF) LIKE \"%123%\")"), QStringLiteral("upper(cartef) LIKE '%123%'"));
    filter("FilterApplicant", QStringLiteral("(SUBSEMN LIKE \"POPA%\")"), QStringLiteral("subsemn LIKE 'POPA%'"));
    filter("FilterNumber", QStringLiteral("(NRCERE=123)"), QStringLiteral("nrcere=123"));
    filter("FilterYear", QLatin1String(kYear), QLatin1String(kLiteYear));
    filter("FilterOperator", QStringLiteral("(UTZ=\"ELENA\")"), QStringLiteral("utz='ELENA'"));
    // All the filters at once. The pieces are joined with + because the text holds LIKE "%1%",
    // which arg would treat as a place to fill in.
    filter("FilterAll",
           QStringLiteral("(TIPCERE=\"Certificat de urbanism\") AND (UPPER(STRADA2) LIKE \"%MARE%\") AND (UPPER(CARTEF) LIKE \"%1%\")"
                          " AND (SUBSEMN LIKE \"P%\") AND (NRCERE=123) AND ") + QLatin1String(kYear) + QStringLiteral(" AND (UTZ=\"ELENA\")"),
           QStringLiteral("tipcere='Certificat de urbanism' AND upper(strada2) LIKE '%MARE%' AND upper(cartef) LIKE '%1%'"
                          " AND subsemn LIKE 'P%' AND nrcere=123 AND ") + QLatin1String(kLiteYear) + QStringLiteral(" AND utz='ELENA'"));

    // strftime returns text, so SQLite's side casts it to get a numeric year, as EXTRACT yields on
    // ours; both then sort numbers.
    v.push_back({"YearList", QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM DATACERE) AS ANCERE FROM \"%D/CERERI.DBF\" ORDER BY ANCERE"),
                 QStringLiteral("SELECT DISTINCT CAST(strftime('%Y', datacere) AS INTEGER) AS ancere FROM cereri ORDER BY ancere")});
    v.push_back({"DistinctApplicant", QStringLiteral("SELECT DISTINCT SUBSEMN FROM \"%D/CERERI.DBF\" ORDER BY SUBSEMN"),
                 QStringLiteral("SELECT DISTINCT subsemn FROM cereri ORDER BY subsemn")});
    // The alias has the name of the column it is made from, and ORDER BY refers to the output
    // column, so the sort is on the upper-case text.
    v.push_back({"DistinctStreet", QStringLiteral("SELECT DISTINCT UPPER(STRADA2) AS STRADA2 FROM \"%D/CERERI.DBF\" ORDER BY STRADA2"),
                 QStringLiteral("SELECT DISTINCT upper(strada2) AS strada2 FROM cereri ORDER BY strada2")});
    v.push_back({"DistinctNumber", QStringLiteral("SELECT DISTINCT NRCERE FROM \"%D/CERERI.DBF\" ORDER BY NRCERE"),
                 QStringLiteral("SELECT DISTINCT nrcere FROM cereri ORDER BY nrcere")});
    v.push_back({"DistinctLandRegister", QStringLiteral("SELECT DISTINCT CARTEF FROM \"%D/CERERI.DBF\" ORDER BY CARTEF"),
                 QStringLiteral("SELECT DISTINCT cartef FROM cereri ORDER BY cartef")});

    // Several counts repeat the condition of a filter above, such as CountType and FilterType.
    // They return one row with no sorting, so the gap between the two shows what ordering and
    // printing the rows costs.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM \"%D/CERERI.DBF\"");
    const QString liteCount = QStringLiteral("SELECT COUNT(*) FROM cereri");
    const auto counted = [&](const char* name, const QString& where, const QString& liteWhere) {
        v.push_back({name, count + QStringLiteral(" WHERE ") + where, liteCount + QStringLiteral(" WHERE ") + liteWhere});
    };
    v.push_back({"CountAll", count, liteCount});
    counted("CountYear", QLatin1String(kYear), QLatin1String(kLiteYear));
    counted("CountTypeYear", QStringLiteral("(TIPCERE=\"Certificat de urbanism\") AND ") + QLatin1String(kYear),
            QStringLiteral("tipcere='Certificat de urbanism' AND ") + QLatin1String(kLiteYear));
    counted("CountApplicantUser", QStringLiteral("SUBSEMN LIKE \"POPA%\" AND UTZ=\"ELENA\""), QStringLiteral("subsemn LIKE 'POPA%' AND utz='ELENA'"));
    counted("CountUpperStreet", QStringLiteral("UPPER(STRADA2) LIKE \"%MARE%\""), QStringLiteral("upper(strada2) LIKE '%MARE%'"));
    counted("CountType", QStringLiteral("TIPCERE=\"Certificat de urbanism\""), QStringLiteral("tipcere='Certificat de urbanism'"));
    counted("CountNumber", QStringLiteral("NRCERE=123"), QStringLiteral("nrcere=123"));
    v.push_back({"MaxId", QStringLiteral("SELECT MAX(IDCERERE) AS MAX1 FROM \"%D/CERERI.DBF\""), QStringLiteral("SELECT MAX(idcerere) AS max1 FROM cereri")});
    v.push_back({"MaxLog", QStringLiteral("SELECT MAX(IDLOG) AS MAX1 FROM \"%D/Log.dbf\""), QStringLiteral("SELECT MAX(idlog) AS max1 FROM log")});

    // These two look up a number within a year given as a half-open range, from 1 January up to
    // but not including the next one. NRAUT is compared as text and NRCERT as a number, so the
    // literals must keep their quotes or lack of them.
    v.push_back({"SearchAut",
                 QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE FROM \"%D/Aut.DBF\" WHERE NRAUT=\"123\" AND DATAAUT>=\"01.01.2015\""
                                " AND DATAAUT<\"01.01.2016\""),
                 QStringLiteral("SELECT MAX(idcerere) AS idcerere FROM aut WHERE nraut='123' AND dataaut>='2015-01-01' AND dataaut<'2016-01-01'")});
    v.push_back({"SearchUrb",
                 QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE FROM \"%D/Urb.DBF\" WHERE NRCERT=123 AND DATACERT>=\"01.01.2015\""
                                " AND DATACERT<\"01.01.2016\""),
                 QStringLiteral("SELECT MAX(idcerere) AS idcerere FROM urb WHERE nrcert=123 AND datacert>='2015-01-01' AND datacert<'2016-01-01'")});
    const QString id = QLatin1String(kRequest);
    v.push_back({"RequestCereri", QStringLiteral("SELECT * FROM \"%D/CERERI.DBF\" WHERE IDCERERE=") + id,
                 QStringLiteral("SELECT * FROM cereri WHERE idcerere=") + id});
    v.push_back({"RequestAut", QStringLiteral("SELECT * FROM \"%D/Aut.DBF\" WHERE IDCERERE=") + id,
                 QStringLiteral("SELECT * FROM aut WHERE idcerere=") + id});
    v.push_back({"RequestUrb", QStringLiteral("SELECT * FROM \"%D/Urb.DBF\" WHERE IDCERERE=") + id,
                 QStringLiteral("SELECT * FROM urb WHERE idcerere=") + id});
    v.push_back({"RequestRegime",
                 QStringLiteral("SELECT NRLINIE, LINIE FROM \"%D/REGIM.DBF\" WHERE IDCERERE=%1 AND DENUM=\"REGJUR\" ORDER BY NRLINIE").arg(id),
                 QStringLiteral("SELECT nrlinie, linie FROM regim WHERE idcerere=%1 AND denum='REGJUR' ORDER BY nrlinie").arg(id)});

    v.push_back({"RegimePicker",
                 QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE, LINIE FROM \"%D/REGIM.DBF\" WHERE DENUM=\"REGJUR\" AND NRLINIE=1"
                                " GROUP BY LINIE ORDER BY LINIE"),
                 QStringLiteral("SELECT MAX(idcerere) AS idcerere, linie FROM regim WHERE denum='REGJUR' AND nrlinie=1 GROUP BY linie ORDER BY linie")});
    v.push_back({"RegimeSearch",
                 QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE, LINIE FROM \"%D/REGIM.DBF\" WHERE DENUM=\"REGJUR\" AND NRLINIE=1"
                                " AND UPPER(LINIE) LIKE \"%GARAJ%\" GROUP BY LINIE ORDER BY LINIE"),
                 QStringLiteral("SELECT MAX(idcerere) AS idcerere, linie FROM regim WHERE denum='REGJUR' AND nrlinie=1"
                                " AND upper(linie) LIKE '%GARAJ%' GROUP BY linie ORDER BY linie")});

    // Each run needs its set-up: without an emptied table every INSERT would add to the rows of
    // the run before, and the later runs would work on an ever larger file.
    v.push_back({"ReportYear", reportInsert("01.01.2015", "31.12.2015"), reportInsertLite("2015-01-01", "2015-12-31"), emptyReport, emptyLiteReport});
    v.push_back({"ReportTwentyYears", reportInsert("01.01.2006", "31.12.2025"), reportInsertLite("2006-01-01", "2025-12-31"), emptyReport, emptyLiteReport});
    // The twenty years' rows, left by the last run above, in the sheet's order.
    v.push_back({"ReportList", QStringLiteral("SELECT * FROM \"%D/RapCU.dbf\" ORDER BY DATAA, NRA"),
                 QStringLiteral("SELECT * FROM rapcu ORDER BY dataa, nra")});
    v.push_back({"ChangeLog", QStringLiteral("SELECT * FROM \"%D/Log.dbf\" ORDER BY IDLOG DESC"),
                 QStringLiteral("SELECT * FROM log ORDER BY idlog DESC")});
    // Last: it leaves CERERI just changed, and no kept index trusts that.
    v.push_back({"UpdateRequest",
                 QStringLiteral("UPDATE \"%D/CERERI.DBF\" SET STATUT=\"aprobata\", SUBSEMN=\"POPESCU ION\" WHERE IDCERERE=") + id,
                 QStringLiteral("UPDATE cereri SET statut='aprobata', subsemn='POPESCU ION' WHERE idcerere=") + id});
    return v;
}

int envInt(const char* name, int otherwise)
{
    // An unset or non-numeric variable reads as 0, so it falls back to the default together with 0
    // and negative values. The run counts are therefore at least 1, and no median in the tables is
    // taken of an empty list.
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : otherwise;
}

bool wanted(const char* name)
{
    const QString only = qEnvironmentVariable("PRM_SHAPES");
    if (only.isEmpty())
        return true;
    // Words match anywhere in the name and in either case: "count,maxid" keeps CountAll, CountYear
    // and the other counts, and MaxId. The name "Printing" is tested the same way at the end of
    // main.
    for (const QString& w : only.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (QLatin1String(name).contains(w, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int requests = envInt("PRM_BENCH_REQUESTS", 100000);
    const int warmRuns = envInt("PRM_WARM_RUNS", 7), coldRuns = envInt("PRM_COLD_RUNS", 5);
    // The second PRM_TOOL is a macro that the build must define as a string literal; the first is
    // the name of the environment variable that overrides it.
    const std::string tool = qEnvironmentVariable("PRM_TOOL", QStringLiteral(PRM_TOOL)).toStdString();
    const std::string old = qEnvironmentVariable("PRM_TOOL_OLD").toStdString();
    const std::string shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3")).toStdString();
    // Without SQLite there is nothing to compare with, so the bench says so and returns success; a
    // machine lacking the shell does not count as a failure.
    if (shell.empty()) {
        std::printf("skipped: the sqlite3 shell is missing\n");
        return 0;
    }
    // Declared at this level so that the temporary folder lives until main returns, when its
    // destructor deletes it. It stays empty when PRM_BENCH_FOLDER is set, and that folder is kept.
    std::optional<QTemporaryDir> temp;
    QString root = qEnvironmentVariable("PRM_BENCH_FOLDER");
    if (root.isEmpty()) {
        temp.emplace();
        root = temp->path();
    }
    const QString folder = root + QStringLiteral("/Data");
    const QString sqlite = root + QStringLiteral("/cereri.sqlite");
    // If either half is missing both are made anew, because the comparison only holds when the two
    // sides have the same rows.
    if (!QFileInfo::exists(folder + QStringLiteral("/CERERI.DBF")) || !QFileInfo::exists(sqlite)) {
        QDir(folder).removeRecursively();
        QFile::remove(sqlite);
        QDir().mkpath(folder);
        QElapsedTimer t;
        t.start();
        bench::generate(folder, sqlite, requests);
        std::fprintf(stderr, "generated %d requests in %lld ms\n", requests, t.elapsed());
        // No kept index trusts a file changed in the last seconds.
        QThread::sleep(3);
    }
    const std::string db = sqlite.toStdString();
    {
        // A folder reused is of the size it was made with: the header's count.
        QFile cereri(folder + QStringLiteral("/CERERI.DBF"));
        if (cereri.open(QIODevice::ReadOnly)) {
            // The count is four bytes, lowest first: A0 86 01 00 is 160 + 134 * 256 + 1 * 65536 =
            // 100,000. The quint8 casts keep bytes above 127 from turning negative. From here on
            // the number is used only in the printed heading.
            const QByteArray h = cereri.read(8);
            if (h.size() == 8)
                requests = int(quint8(h[4]) | quint8(h[5]) << 8 | quint8(h[6]) << 16 | quint32(quint8(h[7])) << 24);
        }
    }
    const auto lite = [&](const QString& sql) {
        return std::vector<std::string>{shell, "-csv", db, ("PRAGMA case_sensitive_like=ON; " + sql + QLatin1Char(';')).toStdString()};
    };
    const QString rap = folder + QStringLiteral("/RapCU.dbf");
    // The file is deleted first, so CREATE TABLE starts from nothing. The table is made by the
    // current tool even when the old one is about to be timed, so both fill an identical table.
    const auto emptyReport = [&] {
        QFile::remove(rap);
        runProcess({tool, "sql", (QStringLiteral("CREATE TABLE \"%1\"").arg(rap) + QLatin1String(kRapDefs)).toStdString()});
    };
    // Dropping and creating happen in one shell call. The statements pass through the same helper
    // as the timed ones, which accepts several separated by semicolons and adds the last one
    // itself.
    const auto emptyLiteReport = [&] {
        runProcess(lite(QStringLiteral("DROP TABLE IF EXISTS rapcu; CREATE TABLE rapcu (primaria TEXT, nra TEXT, dataa TEXT, subsemn TEXT,"
                                       " scopt TEXT, adresa TEXT, judet2 TEXT, tipmun2 TEXT, loc2 TEXT, satul2 TEXT, strada2 TEXT, nr2 TEXT,"
                                       " bl2 TEXT, sc2 TEXT, et2 TEXT, ap2 TEXT, adresadom TEXT, judet1 TEXT, tipmun1 TEXT, loc1 TEXT,"
                                       " satul1 TEXT, strada1 TEXT, nr1 TEXT, bl1 TEXT, sc1 TEXT, et1 TEXT, ap1 TEXT, valoare NUMERIC,"
                                       " statut TEXT, arhitect TEXT, nr TEXT, nrcere NUMERIC, nrord NUMERIC)")));
    };

    std::printf("whole process at %d requests, prm2-tool sql --csv vs sqlite3 -csv; medians of %d warm and %d cold runs"
                " (cold: the folder and the database dropped from the page cache); budget ours/SQLite <= 0.5\n",
                requests, warmRuns, coldRuns);
    if (old.empty())
        std::printf("  %-22s %9s %9s %6s  %9s %9s %6s  %8s %8s\n", "", "warm ms", "SQLite", "ratio", "cold ms", "SQLite", "ratio", "peak MB",
                    "anon MB");
    else
        std::printf("  %-22s %9s %9s %9s %6s  %9s %9s %9s %6s  %8s %8s %8s\n", "", "old warm", "warm ms", "SQLite", "ratio", "old cold",
                    "cold ms", "SQLite", "ratio", "peak MB", "anon MB", "old anon");
    for (const Shape& sh : shapes(emptyReport, emptyLiteReport)) {
        if (!wanted(sh.name))
            continue;
        QString ours = sh.ours;
        ours.replace(QLatin1String("%D"), folder);
        const std::vector<std::string> mine = {tool, "sql", "--csv", ours.toStdString()};
        // The same command with only the program swapped. When no old tool was given its first
        // element is empty, so each use of it is guarded by a test of old.
        std::vector<std::string> before = mine;
        before[0] = old;
        const std::vector<std::string> theirs = lite(sh.theirs);
        // w is warm and c is cold; a bare letter is our tool, an added l is SQLite and an added o
        // the old tool. peak collects our warm and cold runs together.
        std::vector<double> w, wl, wo, c, cl, co, peak;
        // The warm runs come first and nothing loads the files beforehand, so the very first run
        // may find them uncached. With seven runs the median hides one slow outlier.
        for (int cold = 0; cold < 2; ++cold) {
            for (int i = 0; i < (cold ? coldRuns : warmRuns); ++i) {
                // Set-up, then the cache drop, then the run: dropping after the set-up means the
                // fresh report table is cold as well. Only the process itself lies within the
                // measured time.
                const auto timed = [&](const std::vector<std::string>& cmd, std::vector<double>& into) {
                    // The program's path tells whose set-up is due. The old and the current tool
                    // share one, as both write to the same dbf table.
                    const auto& setUp = cmd[0] == shell ? sh.setUpTheirs : sh.setUp;
                    if (setUp)
                        setUp();
                    if (cold)
                        dropFromPageCache(folder, sqlite);
                    const Run r = runProcess(cmd);
                    into.push_back(r.ms);
                    return r;
                };
                if (!old.empty())
                    timed(before, cold ? co : wo);
                peak.push_back(timed(mine, cold ? c : w).peakMb);
                timed(theirs, cold ? cl : wl);
            }
        }
        // One more run of each, untimed, for the anonymous memory.
        const auto anonOf = [&](const std::vector<std::string>& cmd) {
            if (sh.setUp)
                sh.setUp();
            return runProcess(cmd, "/dev/null", true).anonMb;
        };
        // The ratio is our median over SQLite's, so 20 ms against 50 ms prints 0.40, within the
        // budget. The memory run is made while the arguments are evaluated, before the row
        // appears.
        if (old.empty())
            std::printf("  %-22s %9.1f %9.1f %6.2f  %9.1f %9.1f %6.2f  %8.0f %8.0f\n", sh.name, median(w), median(wl), median(w) / median(wl),
                        median(c), median(cl), median(c) / median(cl), median(peak), anonOf(mine));
        else
            std::printf("  %-22s %9.1f %9.1f %9.1f %6.2f  %9.1f %9.1f %9.1f %6.2f  %8.0f %8.0f %8.0f\n", sh.name, median(wo), median(w),
                        median(wl), median(w) / median(wl), median(co), median(c), median(cl), median(c) / median(cl), median(peak),
                        anonOf(mine), anonOf(before));
        // Output to a pipe or file is held back in a large buffer; flushing shows each row as soon
        // as its shape is done.
        std::fflush(stdout);
    }
    // Removed only after the loop, since ReportList still reads it. A kept folder thus ends up
    // without the report table.
    QFile::remove(rap);
    if (wanted("Printing")) {
        // The printing alone: the whole list, warm, into a file.
        const std::string out = (root + QStringLiteral("/list.csv")).toStdString();
        // No ORDER BY, unlike the List shape, so sorting stays out of the figure.
        const std::vector<std::string> all = {tool, "sql", "--csv", QStringLiteral("SELECT * FROM \"%1/CERERI.DBF\"").arg(folder).toStdString()};
        std::vector<double> t, to;
        for (int i = 0; i < warmRuns; ++i) {
            if (!old.empty()) {
                std::vector<std::string> before = all;
                before[0] = old;
                to.push_back(runProcess(before, out).ms);
            }
            t.push_back(runProcess(all, out).ms);
        }
        // The current tool writes last in each round, so this is the size of its output; the old
        // tool's speed below is worked out from the same size. For example, 50 MB in a median of
        // 250 ms is 50 / 0.25 = 200 MB/s, just on the budget.
        const double mb = double(QFileInfo(QString::fromStdString(out)).size()) / 1e6;
        std::printf("\nPrinting: CSV of the whole list, %.1f MB in %.0f ms, %.0f MB/s as a whole process (budget >= 200)", mb, median(t),
                    mb / (median(t) / 1000.0));
        if (!old.empty())
            std::printf("; old %.0f ms, %.0f MB/s", median(to), mb / (median(to) / 1000.0));
        std::printf("\n");
        QFile::remove(QString::fromStdString(out));
    }
    return 0;
}
