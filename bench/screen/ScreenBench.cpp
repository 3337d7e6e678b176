// What the clerk waits for on the screen, through the real windows on the
// offscreen platform: a keystroke in a filter box until the grid and the
// count are painted again, opening the registry to its first screen, a sort
// by a click on a column title, opening the entry form for a change, and
// saving a change with the registry reloaded on the request. SQLite answers
// the same questions over the same rows in the same run.
//
// Sizes: PRM_SCREEN_SIZES="10000,100000,1000000" (default 10000,100000). A generated
// folder is kept under PRM_BENCH_DATA when it is set (one folder per size,
// made once and reused; a save adds nothing, it changes one request), else
// made in a temporary folder for the run.
// Budgets at 100,000 / 1,000,000: keystroke 30 / 50 ms, opening 300 / 500 ms,
// sort 150 / 300 ms, save 150 / 300 ms; RSS with the registry open 400 MB.
#include "admin/TownHall.h"
#include "app/DesktopPorts.h"
#include "app/WindowSlots.h"
#include "ModalWindows.h"
#include "MedianReporter.h"
#include "database/Schema.h"
#include "dbengine/RequestData.h"
#include "platform/os/MessagePort.h"
#include "platform/os/ProgramFolders.h"
#include "platform/widgets/BandedGrid.h"
#include "registry/RegistryWindow.h"
#include "requestform/RequestForm.h"
#include "startup/Program.h"
#include "StreetKeystrokes.h"
#include "ProcessMemory.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

using bench::PrintedMessages;
using bench::whenShown;

using bench::rssKb;

// The folder of `requests` generated requests and its SQLite twin: kept
// under PRM_BENCH_DATA, or in a temporary folder of the run.
struct Folder {
    std::unique_ptr<QTemporaryDir> temporary;
    QString root;
    explicit Folder(int requests)
    {
        const QString kept = qEnvironmentVariable("PRM_BENCH_DATA");
        if (kept.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>();
            root = temporary->path();
        } else {
            root = kept + QStringLiteral("/requests-%1").arg(requests);
        }
        const QString done = root + QStringLiteral("/generated");
        if (QFile::exists(done))
            return;
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/prog/Data"));
        bench::generate(root + QStringLiteral("/prog/Data"), root + QStringLiteral("/same.sqlite"), requests);
        QFile(done).open(QIODevice::WriteOnly);
    }
};

struct World {
    Folder folder;
    sqlite3* lite = nullptr;
    DesktopPorts desktop;
    PrintedMessages messages;
    std::unique_ptr<Program> program;
    std::unique_ptr<admin::TownHall> townHall;
    std::unique_ptr<RequestForm> form;
    std::unique_ptr<RegistryWindow> registry;
    WindowSlots windows;
    widgets::BandedGrid* grid = nullptr;
    QLabel* count = nullptr;
    QLineEdit* street = nullptr;
    QLineEdit* search = nullptr;
    int requests;

    explicit World(int n) : folder(n), requests(n)
    {
        sqlite3_open((folder.root + QStringLiteral("/same.sqlite")).toUtf8().constData(), &lite);
        sqlite3_exec(lite, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), folder.root + QStringLiteral("/cache"));
        Ports ports = desktop.ports();
        ports.messages = &messages;
        program = std::make_unique<Program>(os::ProgramFolders::forExecutableFolder(folder.root + QStringLiteral("/prog"), env), ports);
        createMissingTables(*program);
        program->currentUser = QStringLiteral("ADMIN");
        townHall = std::make_unique<admin::TownHall>(*program);
        form = std::make_unique<RequestForm>(*program);
        registry = std::make_unique<RegistryWindow>(*program, *townHall);
        windows.set(form.get());
        windows.set(registry.get());
        program->setWindows(&windows);
        grid = registry->findChild<widgets::BandedGrid*>(QStringLiteral("SMDBGrid3"));
        count = registry->findChild<QLabel*>(QStringLiteral("NumarCereri"));
        street = registry->findChild<QComboBox*>(QStringLiteral("StradaX"))->lineEdit();
        search = registry->findChild<QLineEdit*>(QStringLiteral("Cauta"));
        registry->show();
        QApplication::processEvents();
    }
    ~World()
    {
        program->setWindows(nullptr);
        registry.reset();
        form.reset();
        sqlite3_close(lite);
    }
    // What the clerk sees change: the grid's rows and the count above it.
    void paint()
    {
        grid->viewport()->repaint();
        if (count)
            count->repaint();
    }
    void key(int key, const QString& text, QWidget* into = nullptr)
    {
        bench::pressKey(into ? into : street, key, text);
    }
    int liteRows(const char* sql, const char* param = nullptr)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(lite, sql, -1, &st, nullptr) != SQLITE_OK)
            std::abort();
        if (param)
            sqlite3_bind_text(st, 1, param, -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(st);
        return n;
    }
    void liteExec(const char* sql)
    {
        if (sqlite3_exec(lite, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }
};

std::unique_ptr<World>& current()
{
    static std::unique_ptr<World> w;
    return w;
}

// One folder lives at a time, so the memory figure is its own.
World& world(int requests)
{
    auto& w = current();
    if (!w || w->requests != requests) {
        w.reset();
        w = std::make_unique<World>(requests);
    }
    return *w;
}

void open_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s) {
        w.registry->openList();
        w.paint();
    }
    s.counters["rows"] = w.registry->requestCount();
}

void open_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s) {
        w.liteRows("SELECT DISTINCT subsemn FROM cereri ORDER BY subsemn");
        w.liteRows("SELECT DISTINCT upper(strada2) AS strada2 FROM cereri ORDER BY strada2");
        w.liteRows("SELECT DISTINCT nrcere FROM cereri ORDER BY nrcere");
        w.liteRows("SELECT DISTINCT cartef FROM cereri ORDER BY cartef");
        w.liteRows("SELECT DISTINCT strftime('%Y', datacere) AS ancere FROM cereri ORDER BY ancere");
        w.liteRows("SELECT idcerere, nraut FROM aut");
        w.liteRows("SELECT idcerere, nrcert FROM urb");
        benchmark::DoNotOptimize(w.liteRows("SELECT * FROM cereri ORDER BY datacere, nrcere"));
    }
}

// "E" then Backspace in turn after "STRADA MAR" in the street box.
void keystroke_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    bench::alternateStreetKeystroke(s, w, [&] { w.paint(); });
}

void keystroke_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    bool add = true;
    for (auto _ : s) {
        benchmark::DoNotOptimize(w.liteRows("SELECT * FROM cereri WHERE upper(strada2) LIKE ? ORDER BY datacere, nrcere",
                                            add ? "%STRADA MARE%" : "%STRADA MAR%"));
        add = !add;
    }
}

// "m" then Backspace in turn after "stefan " in the search box: the kept
// index answers (no table changes meanwhile), the grid shows the ranked
// matches.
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
        w.paint();
    }
    s.counters["rows"] = w.registry->requestCount();
    w.search->clear();
}

// A click on the title "Strada", then on "Subsemnatul", in turn.
void sort_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    w.registry->openList();
    QHeaderView* header = w.grid->horizontalHeader();
    bool street = true;
    for (auto _ : s) {
        const int column = street ? 8 : 0;
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() - 4);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        street = !street;
        w.paint();
    }
    s.counters["rows"] = w.registry->requestCount();
}

void sort_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    bool street = true;
    for (auto _ : s) {
        benchmark::DoNotOptimize(w.liteRows(street ? "SELECT * FROM cereri ORDER BY strada2" : "SELECT * FROM cereri ORDER BY subsemn"));
        street = !street;
    }
}

// "&Modifica cerere" on a request in the middle of the list, until the form stands.
void formOpen_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    w.registry->openList();
    QPushButton* change = w.registry->findChild<QPushButton*>(QStringLiteral("CerereModiBut"));
    for (auto _ : s) {
        QElapsedTimer clock;
        double took = 0;
        w.grid->selectRow(w.registry->requestCount() / 2);
        whenShown(*w.form, [&] {
            took = double(clock.nsecsElapsed()) / 1e9;
            w.form->reject();
        });
        clock.start();
        change->click();
        s.SetIterationTime(took);
    }
}

void formOpen_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s) {
        const QByteArray id = QByteArray::number(n / 2);
        w.liteRows("SELECT * FROM cereri WHERE idcerere=?", id);
        w.liteRows("SELECT * FROM aut WHERE idcerere=?", id);
        w.liteRows("SELECT * FROM urb WHERE idcerere=?", id);
        w.liteRows("SELECT * FROM regim WHERE idcerere=? ORDER BY denum, nrlinie", id);
    }
}

// "&Memoreaza" on a changed request, until the registry stands on it again
// (the rows written, the lists the save changed, the list narrowed to the
// applicant).
void save_dbf(benchmark::State& s, int n)
{
    World& w = world(n);
    w.registry->openList();
    QPushButton* change = w.registry->findChild<QPushButton*>(QStringLiteral("CerereModiBut"));
    QPushButton* save = w.form->findChild<QPushButton*>(QStringLiteral("MemoBut"));
    QLineEdit* phone = w.form->findChild<QLineEdit*>(QStringLiteral("Tel1"));
    // The generated codes are no valid CNP: the form would refuse them.
    QLineEdit* code = w.form->findChild<QLineEdit*>(QStringLiteral("CNP1"));
    int k = 0;
    for (auto _ : s) {
        QElapsedTimer clock;
        bool refused = false;
        w.grid->selectRow(w.registry->requestCount() / 2);
        whenShown(*w.form, [&] {
            phone->setText(QStringLiteral("07%1").arg(++k, 8, 10, QLatin1Char('0')));
            code->clear();
            clock.start();
            save->click();
            if (w.form->isVisible()) {
                refused = true;
                w.form->reject();
            }
        });
        change->click();
        s.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (refused) {
            s.SkipWithError("the form refused the save");
            break;
        }
    }
}

void save_sqlite(benchmark::State& s, int n)
{
    World& w = world(n);
    int k = 0;
    for (auto _ : s) {
        const QByteArray id = QByteArray::number(n / 2);
        w.liteExec("BEGIN");
        w.liteExec(QByteArray("UPDATE cereri SET tel1='07") + QByteArray::number(++k) + "' WHERE idcerere=" + id);
        w.liteExec("UPDATE aut SET obs=obs WHERE idcerere=" + id);
        w.liteExec("UPDATE urb SET e=e WHERE idcerere=" + id);
        w.liteExec("DELETE FROM regim WHERE idcerere=-1");
        w.liteExec("INSERT INTO log (idlog, actiune) VALUES (0, 'Modificare')");
        w.liteExec("COMMIT");
        w.liteRows("SELECT * FROM cereri WHERE subsemn=? ORDER BY datacere, nrcere", "POPESCU ION");
    }
}

void rss(benchmark::State& s, int n)
{
    World& w = world(n);
    for (auto _ : s) {
        w.registry->openList();
        w.key(Qt::Key_M, QStringLiteral("m"));
        w.paint();
    }
    s.counters["rss_MB"] = double(rssKb()) / 1024.0;
    s.counters["file_MB"] = double(rssKb("RssFile:")) / 1024.0;
}

// Keeps the resident memory the runs report beside their times.
class Reporter : public bench::MedianReporter {
public:
    std::map<std::string, double> rss;
    std::map<std::string, double> mapped;   // of it, pages of mapped files

protected:
    void noteRun(const std::string& name, const Run& r) override
    {
        if (r.counters.count("rss_MB")) {
            rss[name] = r.counters.at("rss_MB");
            mapped[name] = r.counters.at("file_MB");
        }
    }
};

std::string nameOf(const char* what, int n) { return std::string(what) + "/" + std::to_string(n); }

std::vector<int> sizes()
{
    std::vector<int> out;
    const QString text = qEnvironmentVariable("PRM_SCREEN_SIZES", QStringLiteral("10000,100000"));
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const int n = part.trimmed().toInt(); n > 0)
            out.push_back(n);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const struct {
        const char* name;
        void (*fn)(benchmark::State&, int);
        int iterations;
        bool manual;
    } benches[] = {{"Open_dbf", open_dbf, 3, false},           {"Open_sqlite", open_sqlite, 1, false},
                   {"Keystroke_dbf", keystroke_dbf, 20, false}, {"Keystroke_sqlite", keystroke_sqlite, 4, false},
                   {"SearchKeystroke_dbf", searchKeystroke_dbf, 20, false},
                   {"Sort_dbf", sort_dbf, 4, false},            {"Sort_sqlite", sort_sqlite, 2, false},
                   {"FormOpen_dbf", formOpen_dbf, 4, true},     {"FormOpen_sqlite", formOpen_sqlite, 4, false},
                   {"Save_dbf", save_dbf, 4, true},             {"Save_sqlite", save_sqlite, 2, false},
                   {"Rss", rss, 1, false}};
    const std::vector<int> ns = sizes();
    for (int n : ns)
        for (const auto& b : benches) {
            auto* r = benchmark::RegisterBenchmark(nameOf(b.name, n).c_str(), [fn = b.fn, n](benchmark::State& s) { fn(s, n); });
            r->Unit(benchmark::kMillisecond)->Iterations(b.iterations);
            if (b.manual)
                r->UseManualTime();
            if (b.name[0] != 'R')
                r->Repetitions(5)->ReportAggregatesOnly(true);
        }
    benchmark::Initialize(&argc, argv);
    Reporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();

    const auto at = [&](const std::string& what, int n) { return rep.ms[nameOf(what.c_str(), n)]; };
    for (int n : ns) {
        const bool big = n >= 1000000;
        std::printf("\nat %d requests (median ms; budget; ratio to SQLite):\n", n);
        const struct {
            const char* what;
            int budget100k, budget1m;
        } lines[] = {{"Keystroke", 30, 50}, {"Open", 300, 500}, {"Sort", 150, 300}, {"Save", 150, 300}, {"FormOpen", 150, 150}};
        for (const auto& l : lines) {
            const double mine = at(std::string(l.what) + "_dbf", n), lite = at(std::string(l.what) + "_sqlite", n);
            std::printf("  %-10s %9.2f  (<= %d)  SQLite %9.2f  ratio %.2f\n", l.what, mine, big ? l.budget1m : l.budget100k,
                        lite, lite > 0 ? mine / lite : 0.0);
        }
        std::printf("  RSS with the registry open and filtered: %.1f MB (<= 400 MB), of which mapped files %.1f MB\n",
                    rep.rss[nameOf("Rss", n)], rep.mapped[nameOf("Rss", n)]);
    }
    for (size_t i = 1; i < ns.size(); ++i) {
        std::printf("\ngrowth %d -> %d requests (x%.0f rows):\n", ns[i - 1], ns[i], double(ns[i]) / ns[i - 1]);
        for (const char* what : {"Keystroke_dbf", "Open_dbf", "Sort_dbf", "Save_dbf", "FormOpen_dbf", "Keystroke_sqlite",
                                 "Open_sqlite", "Sort_sqlite"})
            std::printf("  %-18s %9.2f ms -> %9.2f ms  x%.1f\n", what, at(what, ns[i - 1]), at(what, ns[i]),
                        at(what, ns[i]) / at(what, ns[i - 1]));
    }
    std::fflush(stdout);
    // The windows go while the application still exists.
    current().reset();
    return 0;
}
