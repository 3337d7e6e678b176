// The office's figures on generated folders (twenty years, 2006 to 2025,
// seen on 15 December 2025), at 100,000 and 1,000,000 requests: the figures
// of a year alone, the "Situatie" window opened on a year with its five
// charts and its table painted (budget 300 ms at 100,000, 1 s at 1,000,000),
// and a change of period there, a month of the year chosen (150 ms / 1 s).
#include "admin/TownHall.h"
#include "requests/GeneratedProgram.h"
#include "stats/OfficeFigures.h"
#include "statswindow/StatsWindow.h"

#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

const QDate kToday(2025, 12, 15);

// One folder at a time, so the larger one does not stand beside the smaller.
// A clerk's folder was not written in the last seconds, and the engine keeps
// its date indexes from the second question on: the figures are measured on
// a folder settled past the engine's 3 s and asked twice before (the first
// opening of a run, which scans, is in "first_ms").
bench::GeneratedProgram& folder(int requests, double* firstMs = nullptr)
{
    static std::unique_ptr<bench::GeneratedProgram> f;
    static int size = 0;
    static double first = 0;
    if (size != requests) {
        f.reset();
        f = std::make_unique<bench::GeneratedProgram>(requests, kToday, bench::GeneratedProgram::Keep::UnderBenchData);
        size = requests;
        QThread::msleep(3100);
        const terms::TermSettings settings;
        QElapsedTimer t;
        t.start();
        stats::readOfficeFigures(*f->program, settings, kToday, stats::StatsPeriod::year(2023), {});
        first = double(t.nsecsElapsed()) / 1e6;
        stats::readOfficeFigures(*f->program, settings, kToday, stats::StatsPeriod::year(2023), {});
    }
    if (firstMs)
        *firstMs = first;
    return *f;
}

// Everything the window shows painted, as the screen would after the event.
void paintAll(StatsWindow& window)
{
    for (QChartView* view : window.findChildren<QChartView*>())
        view->viewport()->repaint();
    window.repaint();
}

template <int N> void BM_FiguresOfAYear(benchmark::State& state)
{
    double first = 0;
    Program& program = *folder(N, &first).program;
    const terms::TermSettings settings;
    int registered = 0;
    for (auto _ : state)
        registered = stats::readOfficeFigures(program, settings, kToday, stats::StatsPeriod::year(2024), {})
                         .all.registeredTotal;
    state.counters["requests"] = N;
    state.counters["registered"] = registered;
    state.counters["first_ms"] = first;
}

template <int N> void BM_WindowOpensOnAYear(benchmark::State& state)
{
    Program& program = *folder(N).program;
    admin::TownHall townHall(program);
    for (auto _ : state) {
        StatsWindow window(program, townHall);
        window.showPeriod(stats::StatsPeriod::year(2024), {});
        window.show();
        paintAll(window);
    }
    state.counters["requests"] = N;
    state.counters["budget_ms"] = N > 100000 ? 1000 : 300;
}

template <int N> void BM_ChangeOfPeriod(benchmark::State& state)
{
    Program& program = *folder(N).program;
    admin::TownHall townHall(program);
    StatsWindow window(program, townHall);
    window.showPeriod(stats::StatsPeriod::year(2024), {});
    window.show();
    paintAll(window);
    auto* kind = window.findChild<QComboBox*>(QStringLiteral("PerioadaTip"));
    auto* month = window.findChild<QComboBox*>(QStringLiteral("LunaCombo"));
    kind->setCurrentIndex(0); // a month of 2024
    int m = 0;
    for (auto _ : state) {
        m = (m + 1) % 12;
        month->setCurrentIndex(m);
        paintAll(window);
    }
    state.counters["requests"] = N;
    state.counters["registered"] = window.figures().all.registeredTotal;
    state.counters["budget_ms"] = N > 100000 ? 1000 : 150;
}

BENCHMARK(BM_FiguresOfAYear<100000>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WindowOpensOnAYear<100000>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ChangeOfPeriod<100000>)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_FiguresOfAYear<1000000>)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowOpensOnAYear<1000000>)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangeOfPeriod<1000000>)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
