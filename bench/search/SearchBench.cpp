// The search of the requests on generated data folders of 100,000 requests
// (400,000 regime lines) and 1,000,000: building what it keeps, a keystroke
// (the search of what is typed so far, answered from what is kept), and the
// memory it keeps.
// Budgets: build <= 1 s at 100,000; a keystroke <= 30 ms at 100,000 and
// <= 150 ms at 1,000,000; kept memory <= 150 MB at 1,000,000.
#include "dbengine/RequestData.h"
#include "search/SearchIndex.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

using bench::rssKb;

// The folder is generated under a temporary directory that is removed with this object. root is
// declared before data because members are initialised in that order and data takes its path from
// root.
struct Folder {
    QTemporaryDir root;
    QString data;
    explicit Folder(int requests) : data(root.path() + QStringLiteral("/Data"))
    {
        QDir().mkpath(data);
        bench::generate(data, root.path() + QStringLiteral("/same.sqlite"), requests);
        QFile::remove(root.path() + QStringLiteral("/same.sqlite"));
    }
};

// Makes the folder of a given size on first use and hands the same one to later benchmarks, which
// therefore must not change it. Callers ask for it before their timed loop, so generating it is
// not measured.
Folder& folder(int requests)
{
    static std::map<int, std::unique_ptr<Folder>> made;
    auto& f = made[requests];
    if (!f)
        f = std::make_unique<Folder>(requests);
    return *f;
}

// What a clerk types, keystroke by keystroke: the applicant, the street,
// the number, the year.
const QStringList& keystrokes()
{
    static const QStringList typed = [] {
        QStringList out;
        const QString text = QStringLiteral("stefan mihai viteazu 12 2024");
        // Starts at 1, so the list runs "s", "st", "ste" up to the whole text of 28 characters,
        // with no empty search in it.
        for (int i = 1; i <= text.size(); ++i)
            out << text.left(i);
        return out;
    }();
    return typed;
}

void build(benchmark::State& s, int n)
{
    Folder& f = folder(n);
    for (auto _ : s) {
        // Made anew in each pass, so no pass can answer from what an earlier one kept.
        search::SearchIndex index(f.data);
        index.setSettleMs(0);
        benchmark::DoNotOptimize(index.find(search::SearchQuery::parse(QStringLiteral("popescu"))));
        s.counters["kept_MB"] = double(index.keptBytes()) / (1024.0 * 1024.0);
    }
}

void keystroke(benchmark::State& s, int n)
{
    Folder& f = folder(n);
    search::SearchIndex index(f.data);
    index.setSettleMs(0);
    // The first search is made outside the timed loop, so that the timed ones find a copy already
    // kept; the check on lastFindRead() below reports an error if one did not use it.
    index.find(search::SearchQuery::parse(QStringLiteral("x")));
    size_t i = 0;
    size_t found = 0;
    for (auto _ : s) {
        const auto hits = index.find(search::SearchQuery::parse(keystrokes()[int(i++ % size_t(keystrokes().size()))]));
        found += hits.size();
        if (index.lastFindRead())
            s.SkipWithError("the kept copy was not used");
    }
    s.counters["hits_per_keystroke"] = double(found) / double(std::max<size_t>(1, i));
}

void memory(benchmark::State& s, int n)
{
    Folder& f = folder(n);
    for (auto _ : s) {
        // Free heap pages go back to the system first; otherwise the index could fill them without
        // the resident size growing.
        malloc_trim(0);
        const long before = rssKb();
        auto index = std::make_unique<search::SearchIndex>(f.data);
        index->setSettleMs(0);
        index->find(search::SearchQuery::parse(QStringLiteral("popescu")));
        // Drops what building freed, while the index is still alive, so the second reading keeps
        // its memory but less of the building's leftovers.
        malloc_trim(0);
        const long after = rssKb();
        s.counters["rss_growth_MB"] = double(after - before) / 1024.0;
        s.counters["rss_MB"] = double(after) / 1024.0;
        s.counters["kept_MB"] = double(index->keptBytes()) / (1024.0 * 1024.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("SearchBuild/100000", build, 100000)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("SearchKeystroke/100000", keystroke, 100000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SearchBuild/1000000", build, 1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("SearchKeystroke/1000000", keystroke, 1000000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SearchMemory/1000000", memory, 1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
