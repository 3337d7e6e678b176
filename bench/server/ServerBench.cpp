// The same office on both backends, side by side: a generated data folder of
// 100,000 requests, and the same folder moved to a PostgreSQL server of the
// bench's own on the loopback (initdb into a temporary folder, as the tests
// start theirs, but with its writes sent to the disk). Through the real
// registry window and request store: opening the registry (lists, year list,
// list, first screen), one keystroke in the street box, saving a new request.
// Budgets on the server at 100,000: opening <= 300 ms, keystroke <= 50 ms,
// save <= 20 ms. PRM_BENCH_REQUESTS=N measures another size.
#include "admin/TownHall.h"
#include "app/DesktopPorts.h"
#include "dbengine/RequestData.h"
#include "MedianReporter.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/ServerMigration.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ProgramFolders.h"
#include "platform/widgets/BandedGrid.h"
#include "registry/RegistryWindow.h"
#include "requests/RequestStore.h"
#include "startup/Program.h"
#include "support/PgServer.h"
#include "StreetKeystrokes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

int requestCount()
{
    const int n = qEnvironmentVariableIntValue("PRM_BENCH_REQUESTS");
    return n > 0 ? n : 100000;
}

// One workstation of the office: the registry and the store over its tables.
struct Station {
    std::unique_ptr<Program> program;
    std::unique_ptr<admin::TownHall> townHall;
    std::unique_ptr<RegistryWindow> registry;
    widgets::BandedGrid* grid = nullptr;
    QLineEdit* street = nullptr;

    Station(const QString& root, DesktopPorts& desktop, const QString& data, const QString& server)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        QDir().mkpath(root + QStringLiteral("/prog/Data"));
        program = std::make_unique<Program>(os::ProgramFolders::forExecutableFolder(root + QStringLiteral("/prog"), env),
                                            desktop.ports());
        program->folders().dataInUse = data;
        program->currentUser = QStringLiteral("ADMIN");
        if (!server.isEmpty())
            program->engine().connectServer(server, data);
        townHall = std::make_unique<admin::TownHall>(*program);
        registry = std::make_unique<RegistryWindow>(*program, *townHall);
        grid = registry->findChild<widgets::BandedGrid*>(QStringLiteral("SMDBGrid3"));
        street = registry->findChild<QComboBox*>(QStringLiteral("StradaX"))->lineEdit();
        registry->show();
        QApplication::processEvents();
    }
    void paintFirstScreen() { grid->viewport()->repaint(); }
    void key(int key, const QString& text)
    {
        bench::pressKey(street, key, text);
    }
};

struct Office {
    QTemporaryDir root;
    DesktopPorts desktop;
    std::unique_ptr<Station> folder, server;
    double migrationMs = 0;

    Office()
    {
        // PRM_BENCH_OFFICE=DIR keeps the generated folder between runs and
        // PRM_BENCH_SERVER=postgresql://... a server holding it already: a
        // million requests take minutes to generate and to move.
        const QString kept = qEnvironmentVariable("PRM_BENCH_OFFICE");
        const QString base = kept.isEmpty() ? root.path() : kept;
        const QString data = base + QStringLiteral("/office");
        QDir().mkpath(data);
        if (QDir(data).entryList({QStringLiteral("*.dbf")}, QDir::Files).isEmpty())
            bench::generate(data, base + QStringLiteral("/same.sqlite"), requestCount());
        QString address = qEnvironmentVariable("PRM_BENCH_SERVER");
        if (address.isEmpty()) {
            PgServer* pg = PgServer::shared();
            if (!pg) {
                std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(PgServer::reason()));
                std::exit(1);
            }
            address = pg->freshDatabase(QStringLiteral("bench"));
        }
        db::Engine probe;
        probe.connectServer(address, QString());
        if (!probe.tableExists(QStringLiteral("Cereri.dbf"))) {
            QElapsedTimer t;
            t.start();
            db::migrateFolderToServer(data, address);
            migrationMs = double(t.elapsed());
        }
        const QString shared = root.path() + QStringLiteral("/shared");
        QDir().mkpath(shared);
        folder = std::make_unique<Station>(root.path() + QStringLiteral("/ws1"), desktop, data, QString());
        server = std::make_unique<Station>(root.path() + QStringLiteral("/ws2"), desktop, shared, address);
    }
    Station& on(bool onServer) { return onServer ? *server : *folder; }
};

std::unique_ptr<Office>& officeHolder()
{
    static std::unique_ptr<Office> o;
    return o;
}

Office& office()
{
    if (!officeHolder())
        officeHolder() = std::make_unique<Office>();
    return *officeHolder();
}

void openRegistry(benchmark::State& s, bool onServer)
{
    Station& w = office().on(onServer);
    for (auto _ : s) {
        w.registry->openList();
        w.paintFirstScreen();
    }
    s.counters["rows"] = w.registry->requestCount();
}

// "E" then Backspace in turn over "strada mar".
void streetKeystroke(benchmark::State& s, bool onServer)
{
    Station& w = office().on(onServer);
    bench::alternateStreetKeystroke(s, w, [&] { w.paintFirstScreen(); });
    for (int i = 0; i < 10; ++i)
        w.key(Qt::Key_Backspace, QString());
}

void saveRequest(benchmark::State& s, bool onServer)
{
    Station& w = office().on(onServer);
    requests::RequestStore store(*w.program);
    requests::Request r;
    r.cereri = {{"NRCERE", 4711.0}, {"DATACERE", QDate(2026, 3, 15)}, {"TIPCERE", "Certificat de urbanism"},
                {"SUBSEMN", "POPESCU ION"}, {"STRADA1", "Strada Mare"}, {"VALOARE", 150000.0}, {"TAXA", 7.0}};
    r.aut = {{"NRPR", "12/2026"}, {"DURATA", 12.0}, {"ELAB", "SC PROIECT SRL"}};
    r.urb = {{"NRCERT", 4711.0}, {"X2", true}, {"POATEFI", true}};
    r.regime = {{"LUCSCOP", QStringLiteral("construire locuinta ").repeated(12)},
                {"REGJUR", QStringLiteral("teren intravilan proprietate privata ").repeated(10)},
                {"REGEC", QStringLiteral("folosinta actuala curti constructii ").repeated(6)},
                {"REGTEH", QStringLiteral("regim de inaltime P+1E, POT 35%, CUT 0.9 ").repeated(12)}};
    const requests::Officials officials{QStringLiteral("Primar"), QStringLiteral("Secretar"), QStringLiteral("Arhitect")};
    for (auto _ : s)
        benchmark::DoNotOptimize(store.add(r, officials));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Measured as an office runs it: every commit on the disk.
    qputenv("PRM_PG_DURABLE", "1");
    QApplication app(argc, argv);
    const struct {
        const char* name;
        void (*fn)(benchmark::State&, bool);
        int iterations;
    } benches[] = {{"Open", openRegistry, 3}, {"Keystroke", streetKeystroke, 20}, {"Save", saveRequest, 20}};
    for (const auto& b : benches)
        for (bool onServer : {false, true}) {
            const std::string name = std::string(b.name) + (onServer ? "_pg" : "_dbf");
            benchmark::RegisterBenchmark(name.c_str(), [fn = b.fn, onServer](benchmark::State& s) { fn(s, onServer); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Iterations(b.iterations);
        }
    benchmark::Initialize(&argc, argv);
    office();
    bench::MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();
    std::printf("\n%d requests, median ms     dBASE folder   PostgreSQL   budget on the server\n", requestCount());
    const int keystrokeBudget = requestCount() >= 1000000 ? 100 : 50;
    for (const auto& [what, budget] : {std::pair{"Open", 300}, std::pair{"Keystroke", keystrokeBudget}, std::pair{"Save", 20}})
        std::printf("  %-10s %20.2f %12.2f   <= %d ms\n", what, rep.ms[std::string(what) + "_dbf"],
                    rep.ms[std::string(what) + "_pg"], budget);
    if (office().migrationMs > 0)
        std::printf("  migration of the folder to the server: %.0f ms\n", office().migrationMs);
    std::fflush(stdout);
    // The windows go while the application still runs, the server after them.
    officeHolder().reset();
    PgServer::stopShared();
    return 0;
}
