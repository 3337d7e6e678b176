// The request store on a data folder of 100,000 requests and 400,000 REGIM
// lines: reading one request whole (budget 20 ms), the regime picker opened
// and searched (budget 100 ms each), then the writes of a new request alone
// (budget 20 ms), a change and a delete, each right after the one before.
#include "database/Schema.h"
#include "requests/GeneratedProgram.h"
#include "platform/dbengine/Query.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ProgramFolders.h"
#include "requests/RegimeText.h"
#include "requests/RequestStore.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRequests = 100000;

struct Folder : bench::GeneratedProgram {
    Folder() : GeneratedProgram(kRequests, QDate(2026, 3, 15))
    {
        program->currentUser = QStringLiteral("ADMIN");
        resetRequestCounter(*program);
        // The engine trusts its kept index of a table only once the file has
        // been still for a few seconds; a clerk opens a request long after
        // the tables were last written, so that is what is measured first.
        QThread::sleep(4);
    }
};

Folder& folder()
{
    static Folder f;
    return f;
}

const requests::Officials kOfficials{QStringLiteral("Primar"), QStringLiteral("Secretar"), QStringLiteral("Arhitect sef")};

// A request as a clerk saves it: every table, all four texts over several lines.
requests::Request typed()
{
    requests::Request r;
    r.cereri = {{"NRCERE", 4711.0},       {"DATACERE", QDate(2026, 3, 15)}, {"TIPCERE", "Certificat de urbanism"},
                {"STATUT", "in lucru"},    {"SUBSEMN", "POPESCU ION"},      {"CNP", "1800101010017"},
                {"JUDET1", "Alba"},        {"LOC1", "Sebes"},               {"STRADA1", "Strada Mare"},
                {"VALOARE", 150000.0},     {"VALAB", 12.0},                 {"TAXA", 7.0},
                {"CHITNR", "123"},         {"CHITDATA", QDate(2026, 3, 15)}, {"SCOPT", "CONSTRUIRE LOCUINTA P+1"}};
    r.aut = {{"NRPR", "12/2026"}, {"DURATA", 12.0}, {"ELAB", "SC PROIECT SRL"}, {"ARHITECT", "ARH. ION"}};
    r.urb = {{"NRCERT", 4711.0}, {"X2", true}, {"X5", true}, {"E", "taxa de autorizare"}, {"POATEFI", true}};
    r.regime = {{"LUCSCOP", QStringLiteral("construire locuinta ").repeated(12)},
                {"REGJUR", QStringLiteral("teren intravilan proprietate privata ").repeated(10)},
                {"REGEC", QStringLiteral("folosinta actuala curti constructii ").repeated(6)},
                {"REGTEH", QStringLiteral("regim de inaltime P+1E, POT 35%, CUT 0.9 ").repeated(12)}};
    return r;
}

void BM_LoadRequest(benchmark::State& state)
{
    requests::RequestStore store(*folder().program);
    qint64 id = 1;
    for (auto _ : state) {
        id = id * 7919 % kRequests + 1;
        benchmark::DoNotOptimize(store.load(id));
    }
}
BENCHMARK(BM_LoadRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PickerOpen(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(requests::pickerRows(*folder().program, QStringLiteral("REGJUR"), QString()));
}
BENCHMARK(BM_PickerOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PickerSearchKeystroke(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(requests::pickerRows(*folder().program, QStringLiteral("REGJUR"), QStringLiteral("intra")));
}
BENCHMARK(BM_PickerSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddRequest(benchmark::State& state)
{
    requests::RequestStore store(*folder().program);
    const requests::Request r = typed();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.add(r, kOfficials));
}
BENCHMARK(BM_AddRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_ChangeRequest(benchmark::State& state)
{
    requests::RequestStore store(*folder().program);
    requests::Request r = *store.load(kRequests / 2);
    int n = 0;
    for (auto _ : state) {
        r.cereri["OBS"] = QString::number(++n);
        r.regime["REGEC"] = QStringLiteral("schimbat %1 ").arg(n).repeated(8);
        const auto res = store.change(r, kOfficials, true);
        benchmark::DoNotOptimize(res);
    }
}
BENCHMARK(BM_ChangeRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_DeleteRequest(benchmark::State& state)
{
    requests::RequestStore store(*folder().program);
    qint64 id = 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.remove(++id, QString()));
}
BENCHMARK(BM_DeleteRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    folder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
