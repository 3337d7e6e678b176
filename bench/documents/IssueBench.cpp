// Issuing a certificate from the registry's current row on a data folder of
// 100,000 requests, every regime slot filled (budget: 30 ms median), and
// reopening a kept one (budget: 5 ms).
#include "database/Schema.h"
#include "dbengine/RequestData.h"
#include "documents/DocumentIssuer.h"
#include "platform/dbengine/Query.h"
#include "platform/os/ClockPort.h"
#include "platform/os/MessagePort.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/ShellPort.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRequests = 100000;

// Answers each message at once with OK and shows nothing, so no dialog can halt a run.
struct QuietMessages : MessagePort {
    int mesaj(const QString&, const QString&, int, int) override { return msg::ResultOK; }
    void warningBalloon(const QString&, QWidget*) override {}
    void showError(const QString&) override {}
};
// Reports success without starting a viewer, so the time measured covers the document work and not
// another application.
struct RecordingShell : os::ShellPort {
    int opened = 0;
    bool openDocument(const QString&) override { return ++opened > 0; }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return true; }
};
// Keeps the date and time the program sees the same from run to run.
struct FixedClock : os::ClockPort {
    QDate today() const override { return QDate(2026, 3, 15); }
    QDateTime now() const override { return QDateTime(today(), QTime(10, 0)); }
};

// The program is given pointers to the three ports and its files lie under root. Members are
// destroyed in reverse order, so program must stay declared after them.
struct Folder {
    QTemporaryDir root;
    QuietMessages messages;
    RecordingShell shell;
    FixedClock clock;
    std::unique_ptr<Program> program;
    int certificate = 0;

    QString prog() const { return root.path() + QStringLiteral("/prog"); }
    Folder()
    {
        QDir().mkpath(prog() + QStringLiteral("/Data"));
        bench::generate(prog() + QStringLiteral("/Data"), root.path() + QStringLiteral("/same.sqlite"), kRequests);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the per-user configuration and cache folders into the temporary root, away from
        // the real ones of whoever runs the benchmark.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.path() + QStringLiteral("/cache"));
        os::ProgramFolders f = os::ProgramFolders::forExecutableFolder(prog(), env);
        QDir().mkpath(f.tempFolder);
        Ports ports;
        ports.messages = &messages;
        ports.shell = &shell;
        ports.clock = &clock;
        program = std::make_unique<Program>(f, ports);
        Payloads::writeInstalledFiles(*program);

        // A certificate in the middle of the table, its four texts long
        // enough for every slot: six segments alone and the rest together.
        db::Query q;
        // The smallest matching IDCERERE above 50,000, so a scan from the start has to pass about
        // half of the rows to reach it.
        q.sql << QStringLiteral("SELECT MIN(IDCERERE) AS ID FROM ") + quotedTable(tableFile(*program, QStringLiteral("Cereri")))
              << QStringLiteral("WHERE TIPCERE=\"Certificat de urbanism\" AND IDCERERE>50000");
        q.open();
        certificate = int(q.fieldByName(QStringLiteral("ID")).asInteger());
        q.clear();
        const QString regim = tableFile(*program, QStringLiteral("Regim"));
        q.sql << QStringLiteral("DELETE FROM ") + quotedTable(regim) << QStringLiteral("WHERE IDCERERE=") + QString::number(certificate);
        q.exec();
        QString text;
        // The ten sentences make 721 characters, nine of 72 and one of 73. Cut into pieces of 120,
        // each text takes 7 rows, numbered 1 to 7, the last holding a single character.
        for (int s = 1; s <= 10; ++s)
            text += QStringLiteral("conditia %1 a regimului, cu prevederile regulamentului local de urbanism;").arg(s);
        for (const char* name : {"LUCSCOP", "REGJUR", "REGEC", "REGTEH"})
            for (int n = 0; n * 120 < text.size(); ++n) {
                db::Query ins;
                ins.sql << QStringLiteral("INSERT INTO ") + quotedTable(regim) << QStringLiteral("(IDCERERE, DENUM, NRLINIE, LINIE)")
                        << QStringLiteral("VALUES (?, ?, ?, ?)");
                ins.params = {certificate, QLatin1String(name), n + 1, text.mid(n * 120, 120)};
                ins.exec();
            }
    }
};

// Built on first use and shared by both benchmarks, so the costly generation happens once and
// outside the timed loops.
Folder& folder()
{
    static Folder f;
    return f;
}

const documents::IssueContext kContext{QStringLiteral("Bihor"), QStringLiteral("Beius"), QStringLiteral("ANA")};

// The engine keeps an index of a table only once its file has been left
// alone for a few seconds. Argument 1: the request was saved a while before
// the print. Argument 0: its texts were rewritten just before every print,
// so the tables are scanned.
void BM_IssueCertificateWithEveryRegimeSlot(benchmark::State& state)
{
    Folder& f = folder();
    const bool settled = state.range(0) == 1;
    documents::DocumentIssuer issuer(*f.program);
    if (settled)
        QThread::msleep(3500);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the issuer would find the document kept by the iteration before and only
        // reopen it. A first pass with nothing to remove does no harm.
        QFile::remove(issuer.keptDocument(QString::number(f.certificate)));
        if (!settled) {
            db::Query touch;
            // Writes the values back unchanged: the table has just been modified while the
            // certificate's text stays the same. The paused timer keeps the update out of the
            // measurement.
            touch.sql << QStringLiteral("UPDATE ") + quotedTable(tableFile(*f.program, QStringLiteral("Regim")))
                      << QStringLiteral("SET NRLINIE=NRLINIE WHERE IDCERERE=") + QString::number(f.certificate);
            touch.exec();
        }
        state.ResumeTiming();
        // An empty result marks the benchmark as failed instead of passing as a very fast issue.
        if (issuer.issue(documents::DocumentKind::Act, f.certificate, kContext).isEmpty())
            state.SkipWithError("no document");
    }
    // Only reported beside the timings; nothing here compares against it.
    state.counters["budget_ms"] = 30;
}
BENCHMARK(BM_IssueCertificateWithEveryRegimeSlot)->ArgName("settled")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)
    ->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReopenKeptCertificate(benchmark::State& state)
{
    Folder& f = folder();
    documents::DocumentIssuer issuer(*f.program);
    // The untimed first call makes sure a kept document exists, so the loop measures reopening
    // alone.
    issuer.issue(documents::DocumentKind::Act, f.certificate, kContext);
    for (auto _ : state)
        issuer.issue(documents::DocumentKind::Act, f.certificate, kContext);
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_ReopenKeptCertificate)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
