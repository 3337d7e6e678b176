// The office's figures on generated folders (twenty years, 2006 to 2025,
// seen on 15 December 2025): the figures of a year at 100,000 and 1,000,000
// requests.
#include "admin/TownHall.h"
#include "requests/GeneratedProgram.h"
#include "stats/OfficeFigures.h"

#include <benchmark/benchmark.h>

namespace {

const QDate kToday(2025, 12, 15);

template <int N> bench::GeneratedProgram& folder()
{
    static bench::GeneratedProgram f(N, kToday);
    return f;
}

template <int N> void BM_FiguresOfAYear(benchmark::State& state)
{
    Program& program = *folder<N>().program;
    const terms::TermSettings settings;
    int registered = 0;
    for (auto _ : state)
        registered = stats::readOfficeFigures(program, settings, kToday, stats::StatsPeriod::year(2024), {})
                         .all.registeredTotal;
    state.counters["requests"] = N;
    state.counters["registered"] = registered;
}
BENCHMARK(BM_FiguresOfAYear<100000>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FiguresOfAYear<1000000>)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
