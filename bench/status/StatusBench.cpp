// The status page on a data folder of 100,000 requests: one lookup alone,
// then 200 concurrent clients on the loopback making 100,000 requests on
// kept-alive connections (budget: p99 50 ms, no error, memory flat).
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ReadOnly.h"
#include "requests/GeneratedProgram.h"
#include "status/StatusLookup.h"
#include "status/StatusServer.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusSecret.h"
#include "status/LoadClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>

namespace {

constexpr int kRequests = 100000;

struct Asked {
    QByteArray target;
    status::StatusQuery query;
};

struct Folder : bench::GeneratedProgram {
    Folder() : GeneratedProgram(kRequests, QDate(2026, 3, 15))
    {
        const QString keyFile = statuscode::StatusSecret::fileBeside(program->settings().sharedFile());
        code = std::make_unique<statuscode::CheckCode>(statuscode::StatusSecret::readOrCreate(keyFile));
        db::Query q;
        q.sql = {QStringLiteral("SELECT IDCERERE, NRCERE, DATACERE FROM ")
                 + quotedTable(tableFile(*program, QStringLiteral("Cereri")))};
        q.open();
        for (int row = 0; row < q.recordCount(); row += 97) {
            q.moveTo(row);
            const QDate d = q.fieldByName(QStringLiteral("DATACERE")).asDate();
            if (!d.isValid())
                continue;
            Asked a;
            a.query.number = q.fieldByName(QStringLiteral("NRCERE")).asInteger();
            a.query.year = d.year();
            a.query.code = code->codeFor(q.fieldByName(QStringLiteral("IDCERERE")).asInteger());
            a.target = QStringLiteral("/stare?nr=%1&an=%2&cod=%3")
                           .arg(a.query.number)
                           .arg(a.query.year)
                           .arg(a.query.code)
                           .toLatin1();
            asked.push_back(a);
        }
        // From here on the process reads only, as the server does.
        db::forbidWrites();
        lookup = std::make_unique<status::StatusLookup>(*program, *code);
        // The engine trusts its kept index of a table only once the file has
        // been still for a few seconds, as an office's tables mostly are.
        QThread::sleep(4);
    }
    std::unique_ptr<statuscode::CheckCode> code;
    std::unique_ptr<status::StatusLookup> lookup;
    std::vector<Asked> asked;
};

Folder& folder()
{
    static Folder f;
    return f;
}

// Arg 0: the request found; 1: its number with a wrong code; 2: a number
// that does not exist. The last two must cost the same.
void BM_StatusLookup(benchmark::State& state)
{
    Folder& f = folder();
    const int kind = int(state.range(0));
    const QString wrong = f.code->codeFor(0);
    size_t i = 0;
    for (auto _ : state) {
        status::StatusQuery q = f.asked[i++ % f.asked.size()].query;
        if (kind == 1)
            q.code = wrong;
        else if (kind == 2)
            q.number += 50000000;
        const auto found = f.lookup->find(q);
        if (found.has_value() != (kind == 0))
            state.SkipWithError("a lookup gave the wrong answer");
    }
}
BENCHMARK(BM_StatusLookup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    const auto m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.captured(1).toLongLong();
}

void BM_StatusUnderLoad(benchmark::State& state)
{
    constexpr int kClients = 200;
    constexpr int kEach = 500; // 100,000 requests in all
    Folder& f = folder();
    // The server on a thread of its own, as it runs in its own process.
    QThread thread;
    status::StatusServer* server = nullptr;
    quint16 port = 0;
    thread.start();
    auto* holder = new QObject;
    holder->moveToThread(&thread);
    QMetaObject::invokeMethod(holder, [&] {
        server = new status::StatusServer(*f.lookup, {});
        QString error;
        server->listen(QHostAddress::LocalHost, 0, &error);
        port = server->port();
    }, Qt::BlockingQueuedConnection);
    // One round to warm up, one measured: memory that grows from the first
    // to the second is memory that would grow without end.
    QList<QByteArray> targets;
    for (const Asked& a : f.asked)
        targets << a.target;
    // One round to warm up, one measured: memory that grows from the first
    // to the second is memory that would grow without end.
    for (auto _ : state) {
        LoadTally warm;
        runLoad(port, targets, kClients, kEach, warm, QDeadlineTimer::Forever, "<dl>");
        LoadTally load;
        const qint64 before = residentKb();
        QElapsedTimer wall;
        wall.start();
        runLoad(port, targets, kClients, kEach, load, QDeadlineTimer::Forever, "<dl>");
        std::vector<qint64>& micros = load.micros;
        std::sort(micros.begin(), micros.end());
        state.counters["requests"] = double(micros.size());
        state.counters["errors"] = load.errors + warm.errors;
        state.counters["p50_ms"] = micros.empty() ? 0 : micros[micros.size() / 2] / 1000.0;
        state.counters["p99_ms"] = micros.empty() ? 0 : micros[micros.size() * 99 / 100] / 1000.0;
        state.counters["wall_s"] = wall.elapsed() / 1000.0;
        state.counters["rss_growth_mb"] = (residentKb() - before) / 1024.0;
    }
    QMetaObject::invokeMethod(holder, [&] {
        delete server;
        delete holder;
    }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}
BENCHMARK(BM_StatusUnderLoad)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
