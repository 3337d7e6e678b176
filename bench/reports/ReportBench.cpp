// The period reports and the history viewer on the 100,000-request folder
// (twenty years, 2006 to 2025): the A.C. report of one year (budget 500 ms,
// from the confirmed dialog to the file written), of all twenty years
// (budget 3 s, linear in the rows), and the history viewer on 5,000 log
// entries, opened (100 ms) and exported (300 ms).
#include "admin/TownHallSettings.h"
#include "database/ChangeLog.h"
#include "database/Schema.h"
#include "dbengine/RequestData.h"
#include "platform/dbengine/Query.h"
#include "platform/os/MessagePort.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/ShellPort.h"
#include "platform/os/SystemClock.h"
#include "reports/HistoryExport.h"
#include "reports/PeriodReport.h"
#include "reports/TemplateExporter.h"
#include "reports/ui/HistoryWindow.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// Times the yearly A.C. report, the history window and the history export against one generated
// data folder. The first benchmark to ask for the folder builds it, with its program, exporter,
// town hall settings and log; the others reuse it. That call stands before each timed loop, so the
// generation is not counted. Budgets are only printed as counters beside the times; nothing here
// compares them.
constexpr int kRequests = 100000;
constexpr int kLogEntries = 5000;

// Answers OK at once, so a message raised during a timed loop cannot wait for a click.
class SilentMessages : public MessagePort {
public:
    int mesaj(const QString&, const QString&, int, int) override { return msg::ResultOK; }
    void warningBalloon(const QString&, QWidget*) override {}
    void showError(const QString&) override {}
};

// Reports success without starting anything, so no outside program adds to the times.
class NoShell : public os::ShellPort {
public:
    bool openDocument(const QString&) override { return true; }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return true; }
};

// Member order matters: the program gets pointers to the messages, shell and clock, and the
// exporter is built on the program. Destruction runs in reverse, so exporter and program go first
// and the temporary directory last.
struct Folder {
    QTemporaryDir root;
    SilentMessages messages;
    NoShell shell;
    os::SystemClock clock;
    std::unique_ptr<Program> program;
    std::unique_ptr<TemplateExporter> exporter;

    QString prog() const { return root.path() + QStringLiteral("/prog"); }
    Folder()
    {
        QDir().mkpath(prog() + QStringLiteral("/Data"));
        QDir().mkpath(prog() + QStringLiteral("/TEMP"));
        bench::generate(prog() + QStringLiteral("/Data"), root.path() + QStringLiteral("/same.sqlite"), kRequests);
        // A copy of the environment, so pointing config and cache into the temporary root leaves
        // the process's own variables as they were.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.path() + QStringLiteral("/cache"));
        Ports ports;
        ports.messages = &messages;
        ports.shell = &shell;
        ports.clock = &clock;
        program = std::make_unique<Program>(os::ProgramFolders::forExecutableFolder(prog(), env), ports);
        exporter = std::make_unique<TemplateExporter>(*program);
        TownHallData th;
        th.primaria = QStringLiteral("Beius");
        th.judet = 4;
        // Must be stored before the report benchmark runs, which reads the town hall back from
        // these settings in each iteration.
        writeTownHall(program->settings(), th);
        Payloads::writeInstalledFiles(*program);
        // The log as pruning keeps it: 5,000 entries.
        QFile::remove(tableFile(*program, QStringLiteral("Log")));
        for (int i = 0; i < kLogEntries; ++i)
            writeLog(*program, QStringLiteral("Modificare Autorizatie de construire - POPESCU ION %1").arg(i));
    }
};

Folder& folder()
{
    static Folder f;
    return f;
}


// Arg: the number of years, from 2006 on.
void BM_PermitReport(benchmark::State& state)
{
    Folder& f = folder();
    PeriodReportRequest r;
    r.scope = QStringLiteral("AC");
    // Both end years count, hence the + 1: Arg(5) gives 2025 - 5 + 1 = 2021, so 01.01.2021 to
    // 31.12.2025.
    r.from = QDate(2025 - int(state.range(0)) + 1, 1, 1);
    r.to = QDate(2025, 12, 31);
    const QString out = f.root.path() + QStringLiteral("/raport.xls");
    QElapsedTimer clock;
    qint64 totalNs = 0;
    for (auto _ : state) {
        // Building the report object and reading the settings are timed too, not just produce().
        clock.start();
        PeriodReport report(*f.program, ProgressPort::none(), *f.exporter, readTownHall(f.program->settings()));
        if (report.produce(r, out).isEmpty())
            state.SkipWithError("no report");
        totalNs += clock.nsecsElapsed();
    }
    // Rows reported, so the time per row shows that the report grows linearly.
    db::Query count;
    // Runs after the loop, so the count costs the measured time nothing.
    count.sql << QStringLiteral("SELECT COUNT(*) AS N FROM ") + quotedTable(tableFile(*f.program, QStringLiteral("Aut"))) + QStringLiteral(" A")
              << QStringLiteral("FULL JOIN ") + quotedTable(tableFile(*f.program, QStringLiteral("Cereri"))) + QStringLiteral(" B")
              << QStringLiteral("ON A.IDCERERE=B.IDCERERE")
              << QStringLiteral("WHERE B.TIPCERE=\"Autorizatie de construire\"")
              << QStringLiteral("AND A.DATAAUT>=\"%1\" AND A.DATAAUT<=\"%2\"")
                     .arg(r.from.toString(QStringLiteral("dd.MM.yyyy")), r.to.toString(QStringLiteral("dd.MM.yyyy")));
    count.open();
    const double rows = count.fieldByName(QStringLiteral("N")).asFloat();
    state.counters["rows"] = rows;
    // Nanoseconds to microseconds, then per iteration, then per row: 1.5 s over 3 iterations and
    // 5,000 rows is 1,500,000 / 3 / 5,000 = 100. With no rows it is 0 instead of a division by
    // zero.
    state.counters["us_per_row"] = rows > 0 ? double(totalNs) / 1000.0 / double(state.iterations()) / rows : 0;
    // 0 marks the 5 and 10 year runs, which have no budget.
    state.counters["budget_ms"] = state.range(0) == 1 ? 500 : state.range(0) == 20 ? 3000 : 0;
}
BENCHMARK(BM_PermitReport)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HistoryViewerOpened(benchmark::State& state)
{
    Folder& f = folder();
    // Built once outside the loop, so the iterations time showHistory() on the same window, not
    // its construction.
    HistoryWindow window(*f.program);
    int shown = 0;
    for (auto _ : state) {
        // Closed as soon as its event loop runs: the list read, the window shown and laid out.
        QTimer::singleShot(0, &window, [&] {
            // Read before reject(), while the list is still on show. It stays 0 if the timer never
            // fires, which the check below reports.
            shown = window.entryCount();
            window.reject();
        });
        window.showHistory();
    }
    // Looks at the last opening only, and accepts more entries than were written.
    if (shown < kLogEntries)
        state.SkipWithError("the log was not listed whole");
    state.counters["entries"] = shown;
    state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_HistoryViewerOpened)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HistoryExport(benchmark::State& state)
{
    Folder& f = folder();
    const QString out = f.root.path() + QStringLiteral("/istoric.xls");
    // Every iteration writes to the same path, so later ones meet the file of the one before.
    for (auto _ : state)
        exportHistory(*f.program, *f.exporter, out);
    state.counters["budget_ms"] = 300;
}
BENCHMARK(BM_HistoryExport)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
