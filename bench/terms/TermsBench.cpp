// The legal terms on the 100,000-request folder (twenty years, 2006 to
// 2025), seen on 15 December 2025: the four counts of the strip at login
// (budget 50 ms together) and the "Termene" window filled (budget 150 ms).
#include "admin/TownHall.h"
#include "requests/GeneratedProgram.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ProgramFolders.h"
#include "requests/TermLists.h"
#include "startup/Program.h"
#include "termswindow/TermsWindow.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRequests = 100000;

struct Folder : bench::GeneratedProgram {
    Folder() : GeneratedProgram(kRequests, QDate(2025, 12, 15)) {}
};

Folder& folder()
{
    static Folder f;
    return f;
}

void BM_TermCounts(benchmark::State& state)
{
    Program& program = *folder().program;
    const terms::TermSettings settings;
    int listed = 0;
    for (auto _ : state) {
        const TermLists lists = readTermLists(program, settings, program.clock().today());
        benchmark::DoNotOptimize(termSummary(lists, settings));
        listed = 0;
        for (const auto& l : lists.lists)
            listed += int(l.size());
    }
    state.counters["requests"] = kRequests;
    state.counters["listed"] = listed;
    state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_TermCounts)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TermsWindowFilled(benchmark::State& state)
{
    Program& program = *folder().program;
    admin::TownHall townHall(program);
    TermsWindow window(program, townHall);
    for (auto _ : state)
        window.showLists(readTermLists(program, townHall.terms(), program.clock().today()));
    state.counters["budget_ms"] = 150;
}
BENCHMARK(BM_TermsWindowFilled)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
