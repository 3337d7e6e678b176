// The legal terms on generated folders (twenty years, 2006 to 2025), seen
// on 15 December 2025: the four counts of the strip at login (budget 50 ms
// together at 100,000 requests, 300 ms at 1,000,000) and the "Termene"
// window opened on its lists, its tables read afresh (budget 150 ms at
// 100,000). Folders are kept under PRM_BENCH_DATA when it is set.
#include "admin/TownHall.h"
#include "requests/GeneratedProgram.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ProgramFolders.h"
#include "requests/TermLists.h"
#include "startup/Program.h"
#include "termswindow/TermsWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int kRequests = 100000;
constexpr int kManyRequests = 1000000;

// One folder per size, generated the first time a bench asks for it.
Program& programOf(int requests)
{
    static std::map<int, std::unique_ptr<bench::GeneratedProgram>> folders;
    auto& f = folders[requests];
    if (!f)
        f = std::make_unique<bench::GeneratedProgram>(requests, QDate(2025, 12, 15),
                                                       bench::GeneratedProgram::Keep::UnderBenchData);
    return *f->program;
}

// As the main window's strip reads them: again after every window that may
// have changed the tables, from what was kept while they stand as read. The
// first read of a run, which reads the tables, is "first_ms"; the folder is
// settled past the engine's 3 s, as a clerk's is.
void BM_TermCounts(benchmark::State& state)
{
    const int requests = int(state.range(0));
    Program& program = programOf(requests);
    const terms::TermSettings settings;
    QThread::msleep(3100);
    TermListReader reader;
    const QString data = program.folders().dataInUse;
    QElapsedTimer first;
    first.start();
    reader.read(data, program.engine(), settings, program.clock().today());
    state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    int listed = 0;
    for (auto _ : state) {
        const TermLists lists = reader.read(data, program.engine(), settings, program.clock().today());
        benchmark::DoNotOptimize(termSummary(lists, settings));
        listed = 0;
        for (const auto& l : lists.lists)
            listed += int(l.size());
    }
    state.counters["requests"] = requests;
    state.counters["listed"] = listed;
    state.counters["kept"] = reader.lastReadTables() ? 0 : 1;
    state.counters["budget_ms"] = requests > kRequests ? 300 : 50;
}
BENCHMARK(BM_TermCounts)->Arg(kRequests)->Arg(kManyRequests)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every table read afresh, as the first read of a run (the login's) and
// every read after a table changed do.
void BM_TermCountsRead(benchmark::State& state)
{
    const int requests = int(state.range(0));
    Program& program = programOf(requests);
    const terms::TermSettings settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(termSummary(readTermLists(program, settings, program.clock().today()), settings));
    state.counters["requests"] = requests;
    state.counters["budget_ms"] = requests > kRequests ? 300 : 50;
}
BENCHMARK(BM_TermCountsRead)->Arg(kRequests)->Arg(kManyRequests)->Unit(benchmark::kMillisecond)->Iterations(10);

// Read, filled and painted: what the clerk waits for between the click and
// the first screen of the window.
void BM_TermsWindowOpened(benchmark::State& state)
{
    Program& program = programOf(kRequests);
    admin::TownHall townHall(program);
    TermsWindow window(program, townHall);
    window.show();
    int rows = 0;
    for (auto _ : state) {
        window.showLists(readTermLists(program, townHall.terms(), program.clock().today()));
        benchmark::DoNotOptimize(window.grab());
        rows = window.findChild<QTableView*>(QStringLiteral("Depasite"))->model()->rowCount();
    }
    state.counters["requests"] = kRequests;
    state.counters["late_rows"] = rows;
    state.counters["budget_ms"] = 150;
}
BENCHMARK(BM_TermsWindowOpened)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
