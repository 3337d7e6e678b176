// Start-up of PRM2 from the splash timer to the login strip, on a data folder
// of 100,000 requests that was already packed today (budget: 300 ms).
#include "admin/TownHall.h"
#include "dbengine/RequestData.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ProgramFolders.h"
#include "app/DesktopPorts.h"
#include "app/ProgramWindows.h"
#include "app/StartupSequence.h"
#include "app/SubsystemHooks.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Handed to `bench::generate` as the number of requests. The folder is generated once, so a larger
// value lengthens the preparation before the loop as well as the start-up being measured.
constexpr int kRequests = 100000;

// The program folder is `prog` under a temporary root, with its tables in `prog/Data`; the SQLite
// file that `generate` also takes stays outside the program folder. The root is deleted when the
// static object goes, at exit.
struct Folder {
    QTemporaryDir root;
    QString prog() const { return root.path() + QStringLiteral("/prog"); }
    Folder()
    {
        QDir().mkpath(prog() + QStringLiteral("/Data"));
        bench::generate(prog() + QStringLiteral("/Data"), root.path() + QStringLiteral("/same.sqlite"), kRequests);
    }
};

Folder& folder()
{
    // Built at the first call, which the benchmark makes before its loop, so generating the tables
    // is not timed.
    static Folder f;
    return f;
}

void BM_StartupToLoginStrip(benchmark::State& state)
{
    Folder& f = folder();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only this copy of the environment is changed: the folders worked out from it lie under the
    // temporary root, not in the user's own configuration and cache.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), f.root.path() + QStringLiteral("/cache"));
    DesktopPorts desktop;
    Program program(os::ProgramFolders::forExecutableFolder(f.prog(), env), desktop.ports());
    admin::TownHall townHall(program);
    ProgramWindows windows(program, townHall);
    // Packed today already; the first round brings the folder to the current layout.
    program.settings().writeSettingNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK"),
                                          double(os::dayNumber(desktop.clock.today())));
    for (auto _ : state) {
        // The hooks are made anew each round, inside the timing. Four are then replaced by empty
        // functions, so the updater, the main window, the removal of the temporary folder and the
        // registering of the backup extension add nothing to the figure.
        StartupHooks hooks = subsystemHooks(program, townHall);
        hooks.startUpdater = [] {};
        hooks.showMainWindow = [] {};
        hooks.removeTemporaryFolder = [](const QString&) {};
        hooks.registerBackupExtension = [](const QString&, const QString&) {};
        StartupSequence sequence(program, nullptr, hooks, {});
        if (sequence.run() != StartupSequence::Outcome::Finished)
            state.SkipWithError("start-up did not finish");
    }
    // Shown beside the measured time for the reader; nothing compares the two.
    state.counters["budget_ms"] = 300;
}
// Five rounds in one run, so the first, with its layout work, weighs a fifth of the mean.
BENCHMARK(BM_StartupToLoginStrip)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
