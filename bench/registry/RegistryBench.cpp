// The requests registry through its real window code (the item model, the
// value lists, the filtering pass, the grid painting its first screen), on
// generated data folders of 10,000 and 100,000 requests, with SQLite doing
// the same queries over the same rows in the same run.
// Budgets at 100,000: opening <= 300 ms and <= SQLite; a keystroke in the
// street box <= 50 ms median and <= 1.0 x SQLite; a sort by street <= 150 ms;
// RSS with the registry open and filtered <= 400 MB; linear growth.
#include "admin/TownHall.h"
#include "dbengine/RequestData.h"
#include "platform/os/ProgramFolders.h"
#include "platform/widgets/BandedGrid.h"
#include "registry/RegistryWindow.h"
#include "startup/Program.h"
#include "app/DesktopPorts.h"
#include "ProcessMemory.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kSizes[] = {10000, 100000};

using bench::rssKb;

// One data folder, the same rows in SQLite, and the registry over the folder.
struct World {
    // Members are destroyed in reverse order: the window first, then townHall, program and the
    // ports they use, and the folder last.
    QTemporaryDir root;
    sqlite3* lite = nullptr;
    DesktopPorts desktop;
    std::unique_ptr<Program> program;
    std::unique_ptr<admin::TownHall> townHall;
    std::unique_ptr<RegistryWindow> registry;
    // These three are borrowed from registry, which owns the widgets. They are found by object
    // name, so renaming one in the window breaks the lookup here.
    widgets::BandedGrid* grid = nullptr;
    QLineEdit* street = nullptr;
    QLineEdit* search = nullptr;

    explicit World(int requests)
    {
        const QString prog = root.path() + QStringLiteral("/prog");
        QDir().mkpath(prog + QStringLiteral("/Data"));
        const QString liteFile = root.path() + QStringLiteral("/same.sqlite");
        bench::generate(prog + QStringLiteral("/Data"), liteFile, requests);
        sqlite3_open(liteFile.toUtf8().constData(), &lite);
        // LIKE ignores ASCII case in SQLite by default. The street query folds the column with
        // upper() itself, so its pattern can be matched exactly.
        sqlite3_exec(lite, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.path() + QStringLiteral("/cache"));
        program = std::make_unique<Program>(os::ProgramFolders::forExecutableFolder(prog, env), desktop.ports());
        townHall = std::make_unique<admin::TownHall>(*program);
        registry = std::make_unique<RegistryWindow>(*program, *townHall);
        grid = registry->findChild<widgets::BandedGrid*>(QStringLiteral("SMDBGrid3"));
        street = registry->findChild<QComboBox*>(QStringLiteral("StradaX"))->lineEdit();
        search = registry->findChild<QLineEdit*>(QStringLiteral("Cauta"));
        // Lets the first layout and paint events run here rather than inside a timed loop.
        registry->show();
        QApplication::processEvents();
    }
    ~World()
    {
        registry.reset();
        sqlite3_close(lite);
    }
    // The grid paints what the list now shows.
    void paintFirstScreen() { grid->viewport()->repaint(); }
    // Sends a press and a release straight to the widget, the street box unless into names
    // another. sendEvent returns after the handlers have run, so work done in them falls inside
    // the timing. Printable characters can come with key 0, since the line edit inserts from text.
    void key(int key, const QString& text, QWidget* into = nullptr)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(into ? into : street, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(into ? into : street, &release);
    }
    // Steps through the whole result, so SQLite has to produce each row, and returns their number.
    // A statement that does not compile aborts the run. param fills the one placeholder and must
    // live until the return, as it is not copied.
    int liteRows(const char* sql, const char* param = nullptr)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(lite, sql, -1, &st, nullptr) != SQLITE_OK)
            std::abort();
        if (param)
            sqlite3_bind_text(st, 1, param, -1, SQLITE_STATIC);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(st);
        return n;
    }
};

std::map<int, std::unique_ptr<World>>& worlds()
{
    static std::map<int, std::unique_ptr<World>> w;
    return w;
}

// Only one data folder lives at a time, so the memory figure is its own.
World& world(int requests)
{
    auto& w = worlds();
    // Asking for another size destroys the present World before building the new one, so
    // references to it die at that point. Alternating sizes would generate the data anew each
    // time, which the outer loop over sizes in main avoids.
    if (!w.count(requests)) {
        w.clear();
        w[requests] = std::make_unique<World>(requests);
    }
    return *w[requests];
}

void openRegistry_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s) {
        w.registry->openList();
        w.paintFirstScreen();
    }
    s.counters["rows"] = w.registry->requestCount();
}

void openRegistry_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s) {
        // The five DISTINCT queries stand for the value lists and the last one for the list
        // itself. strftime and the sort by datacere work because dates are stored as yyyy-MM-dd.
        w.liteRows("SELECT DISTINCT subsemn FROM cereri ORDER BY subsemn");
        w.liteRows("SELECT DISTINCT upper(strada2) AS strada2 FROM cereri ORDER BY strada2");
        w.liteRows("SELECT DISTINCT nrcere FROM cereri ORDER BY nrcere");
        w.liteRows("SELECT DISTINCT cartef FROM cereri ORDER BY cartef");
        w.liteRows("SELECT DISTINCT strftime('%Y', datacere) AS ancere FROM cereri ORDER BY ancere");
        benchmark::DoNotOptimize(w.liteRows("SELECT * FROM cereri ORDER BY datacere, nrcere"));
    }
}

// One keystroke in the street box, "E" then Backspace in turn over "STRADA MAR".
void streetKeystroke_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    w.registry->openList();
    for (QChar c : QStringLiteral("strada mar"))
        w.key(0, QString(c));
    // Alternating keeps the box between two states: the first pass adds the e, the second takes it
    // away, and after an even number of passes the text is back where it began.
    bool add = true;
    for (auto _ : s) {
        if (add)
            w.key(Qt::Key_E, QStringLiteral("e"));
        else
            w.key(Qt::Key_Backspace, QString());
        add = !add;
        w.paintFirstScreen();
    }
    s.counters["rows"] = w.registry->requestCount();
}

void streetKeystroke_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    bool add = true;
    for (auto _ : s) {
        // The same two filter texts in the same turn. In the generated data both match only Strada
        // Mare, so the row count does not change between them.
        benchmark::DoNotOptimize(w.liteRows("SELECT * FROM cereri WHERE upper(strada2) LIKE ? ORDER BY datacere, nrcere",
                                            add ? "%STRADA MARE%" : "%STRADA MAR%"));
        add = !add;
    }
}

// One keystroke in the search box, " m" then Backspace in turn after
// "stefan": the kept index answers (no table changes meanwhile), the grid
// shows the ranked matches.
void searchKeystroke_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    w.registry->setSearchTrustWindow(0);
    w.registry->openList();
    for (QChar c : QStringLiteral("stefan "))
        w.key(0, QString(c), w.search);
    bool add = true;
    for (auto _ : s) {
        if (add)
            w.key(Qt::Key_M, QStringLiteral("m"), w.search);
        else
            w.key(Qt::Key_Backspace, QString(), w.search);
        add = !add;
        w.paintFirstScreen();
    }
    // Read before the box is cleared. With 20 iterations the last key was Backspace, so the figure
    // belongs to the text without the m.
    s.counters["rows"] = w.registry->requestCount();
    // The World is reused by the next repetition, which has to start from an empty box.
    w.search->clear();
}

void sortByStreet_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    w.registry->openList();
    for (auto _ : s) {
        // The index must be that of the street column for the comparison with ORDER BY strada2 to
        // hold.
        w.registry->sortByColumn(7);
        w.paintFirstScreen();
    }
    s.counters["rows"] = w.registry->requestCount();
}

void sortByStreet_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s)
        benchmark::DoNotOptimize(w.liteRows("SELECT * FROM cereri ORDER BY strada2"));
}

void rssOpenAndFiltered(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s) {
        w.registry->openList();
        w.key(Qt::Key_M, QStringLiteral("m"));
        w.paintFirstScreen();
    }
    // Read once after the loop, with the list still open and filtered; the kilobytes are divided
    // by 1024.
    s.counters["rss_MB"] = double(rssKb()) / 1024.0;
}

// Prints like the console reporter and also keeps the figures main needs for its summary, under
// the registered name, such as Open_dbf/10000.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    std::map<std::string, double> rss;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            // The median of a repeated benchmark wins. A single run, which has no aggregate name,
            // is kept only when nothing is stored yet.
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && !ms.count(name)))
                ms[name] = r.GetAdjustedRealTime();
            if (r.counters.count("rss_MB"))
                rss[name] = r.counters.at("rss_MB");
        }
    }
};

std::string nameOf(const char* what, int n) { return std::string(what) + "/" + std::to_string(n); }

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const struct {
        const char* name;
        void (*fn)(benchmark::State&, int);
        int repetitions;
    } benches[] = {{"Open_dbf", openRegistry_dbf, 5},          {"Open_sqlite", openRegistry_sqlite, 5},
                   {"Keystroke_dbf", streetKeystroke_dbf, 9},  {"Keystroke_sqlite", streetKeystroke_sqlite, 9},
                   {"SearchKeystroke_dbf", searchKeystroke_dbf, 9},
                   {"SortStreet_dbf", sortByStreet_dbf, 5},     {"SortStreet_sqlite", sortByStreet_sqlite, 5},
                   {"Rss", rssOpenAndFiltered, 1}};
    for (int n : kSizes)
        for (const auto& b : benches) {
            // fn and n are captured by value, because the lambda runs after this loop has ended.
            auto* r = benchmark::RegisterBenchmark(nameOf(b.name, n).c_str(), [fn = b.fn, n](benchmark::State& s) { fn(s, n); });
            r->Unit(benchmark::kMillisecond);
            // The iteration count follows the name: those starting with K or Search run 20
            // keystrokes per repetition, the others 3 rounds. Keystroke_dbf thus gets 9 x 20 = 180
            // keystrokes at each size.
            if (b.repetitions > 1)
                r->Repetitions(b.repetitions)->ReportAggregatesOnly(true)->Iterations(b.name[0] == 'K' || qstrncmp(b.name, "Search", 6) == 0 ? 20 : 3);
            else
                r->Iterations(1);
        }
    benchmark::Initialize(&argc, argv);
    Reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();

    // A name with no result, for example one excluded by a command-line filter, reads as 0,
    // because operator[] adds it.
    const auto at = [&](const char* what, int n) { return rep.ms[nameOf(what, n)]; };
    std::printf("\nat 100,000 requests (median ms, budget):\n");
    std::printf("  opening      %8.2f  vs SQLite %8.2f  ratio %.2f  (<= 300 ms, <= 1.0)\n", at("Open_dbf", 100000),
                at("Open_sqlite", 100000), at("Open_dbf", 100000) / at("Open_sqlite", 100000));
    std::printf("  keystroke    %8.2f  vs SQLite %8.2f  ratio %.2f  (<= 50 ms, <= 1.0)\n", at("Keystroke_dbf", 100000),
                at("Keystroke_sqlite", 100000), at("Keystroke_dbf", 100000) / at("Keystroke_sqlite", 100000));
    std::printf("  sort street  %8.2f  vs SQLite %8.2f  (<= 150 ms)\n", at("SortStreet_dbf", 100000), at("SortStreet_sqlite", 100000));
    std::printf("  RSS open and filtered: %.1f MB (<= 400 MB)\n", rep.rss[nameOf("Rss", 100000)]);
    std::printf("growth 10,000 -> 100,000 requests (x10 rows; <= 10 is linear or better):\n");
    for (const char* what : {"Open_dbf", "Keystroke_dbf", "SortStreet_dbf", "Open_sqlite", "Keystroke_sqlite"})
        std::printf("  %-16s %8.2f ms -> %8.2f ms  x%.1f\n", what, at(what, 10000), at(what, 100000),
                    at(what, 100000) / at(what, 10000));
    std::fflush(stdout);
    // The windows go while the application still exists.
    worlds().clear();
    // The exit code stays 0 even when a budget is exceeded; the budgets are only printed beside
    // the figures.
    return 0;
}
