// Daily packing of a data folder of 100,000 requests against copying the
// same files with cp, measured in the same run (budget: at most twice cp),
// and the database work of every start on such a folder.
#include "database/ChangeLog.h"
#include "database/DailyPacking.h"
#include "database/Schema.h"
#include "database/SchemaUpgrade.h"
#include "platform/dbengine/Query.h"
#include "storage/TableFile.h"
#include "storage/TextCodec.h"
#include "platform/os/SystemClock.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Also sets the size of the regime table, which gets four rows per request.
constexpr int kRequests = 100000;

// Appends `count` rows built by `fill(row, record)` straight through the
// engine's file layer, so the fixture takes seconds, not minutes.
template <typename Fill>
void appendRows(const QString& file, int count, Fill fill)
{
    db::TableFile table(file, db::TableFile::Mode::Write);
    const db::DbfHeader& h = table.header();
    // Each row starts as a copy of the blank record, so fields that `fill` does not put stay
    // blank.
    const QByteArray blank = db::blankRecord(h);
    QByteArray all;
    // The rows are gathered in one buffer, reserved to its full size, and appended in one call.
    // That is fast, but the whole table's new rows are in memory at once.
    all.reserve(qsizetype(blank.size()) * count);
    for (int i = 0; i < count; ++i) {
        QByteArray rec = blank;
        fill(i, h, rec);
        all += rec;
    }
    // The buffer has to hold exactly `count` records of the table's length, so `fill` may
    // overwrite bytes of its record but must not resize it.
    table.appendRecords(all.constData(), quint32(count));
}

// Encodes one value into its place in the record. `field` must be a field of that table, as the
// index found is used as it comes.
void put(const db::DbfHeader& h, QByteArray& rec, const char* field, const db::Value& v)
{
    const int i = h.fieldIndex(QLatin1String(field));
    db::encodeField(h.fields[size_t(i)], h.codec(), v, rec.data(), QStringLiteral("bench"));
}

// A complete small installation in a temporary folder, with a `Program` over it. Both benchmarks
// share it through `folder()`, so what one changes in the tables the other finds.
struct Folder {
    QTemporaryDir dir;
    std::unique_ptr<Program> program;
    os::SystemClock clock;

    Folder()
    {
        os::ProgramFolders f;
        f.programFolder = dir.path();
        f.localData = f.dataInUse = dir.path() + QStringLiteral("/Data");
        f.windowsFolder = dir.path() + QStringLiteral("/config");
        f.tempFolder = dir.path() + QStringLiteral("/TEMP");
        // The folders are made before the `Program` is built and the tables are created in them.
        for (const QString& d : {f.localData, f.windowsFolder, f.tempFolder})
            QDir().mkpath(d);
        Ports ports;
        ports.clock = &clock;
        program = std::make_unique<Program>(f, ports);
        // Has to come before the rows: `appendRows` takes the record length and the fields from
        // the header of a table that is already there.
        createMissingTables(*program);
        Program& p = *program;
        appendRows(tableFile(p, "Cereri"), kRequests, [](int i, const db::DbfHeader& h, QByteArray& r) {
            put(h, r, "IDCERERE", db::Value::ofNumber(i + 1));
            put(h, r, "NRCERE", db::Value::ofNumber(i + 1));
            // The dates repeat after 2000 days, running from 1 January 2020 to 22 June 2025.
            put(h, r, "DATACERE", db::Value::ofDate(QDate(2020, 1, 1).addDays(i % 2000)));
            put(h, r, "TIPCERE", db::Value::ofText(QStringLiteral("Certificat de urbanism")));
            put(h, r, "SUBSEMN", db::Value::ofText(QStringLiteral("Popescu Ion %1").arg(i)));
            put(h, r, "STRADA1", db::Value::ofText(QStringLiteral("Strada Mare")));
            put(h, r, "CARTEF", db::Value::ofText(QStringLiteral("CF %1").arg(i)));
        });
        appendRows(tableFile(p, "Aut"), kRequests, [](int i, const db::DbfHeader& h, QByteArray& r) {
            put(h, r, "IDCERERE", db::Value::ofNumber(i + 1));
            put(h, r, "NRAUT", db::Value::ofText(QString::number(i)));
        });
        appendRows(tableFile(p, "Urb"), kRequests, [](int i, const db::DbfHeader& h, QByteArray& r) {
            put(h, r, "IDCERERE", db::Value::ofNumber(i + 1));
            put(h, r, "BB1", db::Value::ofText(QStringLiteral("aviz")));
        });
        appendRows(tableFile(p, "Regim"), 4 * kRequests, [](int i, const db::DbfHeader& h, QByteArray& r) {
            // Four rows in a run share a request: rows 0 to 3 go to request 1, and the last,
            // 399,999, to request 100,000.
            put(h, r, "IDCERERE", db::Value::ofNumber(i / 4 + 1));
            put(h, r, "DENUM", db::Value::ofText(QStringLiteral("REGJUR")));
            put(h, r, "NRLINIE", db::Value::ofNumber(1));
            put(h, r, "LINIE", db::Value::ofText(QStringLiteral("Imobilul se afla in intravilan")));
        });
        appendRows(tableFile(p, "Log"), 5000, [](int i, const db::DbfHeader& h, QByteArray& r) {
            put(h, r, "IDLOG", db::Value::ofNumber(i + 1));
            put(h, r, "ACTIUNE", db::Value::ofText(QStringLiteral("Pornire program")));
        });
    }
};

Folder& folder()
{
    // Filled at the first call. Both benchmarks make that call before their loops, so it is not
    // timed.
    static Folder f;
    return f;
}

// A day's work that leaves rows to remove: one request deleted from the four
// request tables and the oldest log entries pruned.
void deleteOneRequestAndOldLog(Program& p, int day)
{
    for (const char* t : {"Cereri", "Aut", "Urb", "Regim"}) {
        db::Query q;
        // The id depends on the day, 1001 on the first and 2001 on the second, so each round
        // deletes a request that is still there and packing has rows to remove from all four
        // tables.
        q.sql << QStringLiteral("DELETE FROM ") + quotedTable(tableFile(p, QLatin1String(t)))
              << QStringLiteral("WHERE IDCERERE=") + QString::number(day * 1000 + 1);
        q.exec();
    }
    db::Query q;
    // The limit moves up by ten a day: the first day deletes entries 1 to 9, the second 10 to 19.
    q.sql << QStringLiteral("DELETE FROM ") + quotedTable(tableFile(p, QStringLiteral("Log")))
          << QStringLiteral("WHERE IDLOG<") + QString::number(day * 10);
    q.exec();
}

double copySeconds(const QString& from, const QString& to)
{
    // Done before the timer starts. It is also needed for a fair copy: given an existing target
    // folder, `cp -r` would put the copy inside it instead of in its place.
    QDir(to).removeRecursively();
    QElapsedTimer t;
    t.start();
    // Waits for cp to end, so the time includes starting the process.
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_DailyPackingAgainstCp(benchmark::State& state)
{
    Folder& f = folder();
    Program& p = *f.program;
    const QString data = p.folders().dataInUse;
    const QString copy = f.dir.path() + QStringLiteral("/copy");
    double packing = 0, copying = 0;
    int day = 0;
    for (auto _ : state) {
        // The deletions and the copy are kept out of benchmark's own time. The two sums behind the
        // counters come from separate timers.
        state.PauseTiming();
        deleteOneRequestAndOldLog(p, ++day);
        // Copied after the deletions and before packing, so cp reads the same files, deleted rows
        // included, that packing is about to read.
        copying += copySeconds(data, copy);
        // Clears the mark of the last packing. Without it the rounds after the first would find
        // the folder already packed today and measure next to nothing.
        p.settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("LASTPACK"), QStringLiteral("0"));
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        packDataFolderOncePerDay(p, {});
        packing += double(t.nsecsElapsed()) / 1e9;
    }
    // Means per round, in seconds. The ratio is taken from the sums, so one slow copy weighs by
    // its length and not as a ratio of its own.
    state.counters["cp_s"] = copying / double(state.iterations());
    state.counters["pack_s"] = packing / double(state.iterations());
    state.counters["ratio_to_cp"] = copying > 0 ? packing / copying : 0;
}
// The count is fixed, so the days run from 1 to 5 and the deleted requests from 1001 to 5001.
BENCHMARK(BM_DailyPackingAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the database services add to every start on a current folder:
// pruning the log, the upgrade probes and the request id counter.
void BM_StartupDatabaseWork(benchmark::State& state)
{
    // The same folder the packing benchmark works on; when both run, that one is registered first
    // and has already deleted its five requests.
    Program& p = *folder().program;
    // Written once, before the loop, so that `upgradeSchema` meets this version in the first round
    // as in the later ones.
    p.settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("VER3"), QStringLiteral("3.0021"));
    for (auto _ : state) {
        createMissingTables(p);
        pruneLog(p);
        upgradeSchema(p);
        resetRequestCounter(p);
    }
}
BENCHMARK(BM_StartupDatabaseWork)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
