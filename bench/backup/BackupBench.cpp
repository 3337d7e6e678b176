// The backup of a data folder of 100,000 requests against gzip -9 over the
// same files in the same run. Budget: wall time at most 0.6 of gzip's on two
// or more cores.
#include "backup/Archive.h"
#include "backup/BackupService.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <thread>

namespace {

constexpr int kRequests = 100000;

const char* const kSurnames[] = {"POPESCU", "IONESCU", "POPA", "RADU", "STOICA", "GHEORGHE", "MATEI", "DINU",
                                 "CONSTANTIN", "MUNTEANU", "STAN", "ENACHE", "TUDOR", "BARBU", "NISTOR"};
const char* const kNames[] = {"ION", "MARIA", "ELENA", "VASILE", "ANA", "GHEORGHE", "IOANA", "MIHAI",
                              "CRISTINA", "DAN", "ADRIAN", "LUMINITA"};
const char* const kStreets[] = {"STR. LIBERTATII", "STR. MIHAI EMINESCU", "B-DUL REPUBLICII", "STR. FLORILOR",
                                "STR. GARII", "CALEA VICTORIEI", "STR. MORII", "ALEEA TEILOR"};
const char* const kWorks[] = {"CONSTRUIRE LOCUINTA P+1E", "EXTINDERE ANEXA GOSPODAREASCA", "DESFIINTARE CONSTRUCTIE C1",
                              "IMPREJMUIRE TEREN", "BRANSAMENT GAZE NATURALE", "RECOMPARTIMENTARE SPATIU COMERCIAL"};

// A table file built in memory. For each row the caller calls `beginRecord`, then `text` and
// `number` in column order, then `endRecord`; `save` writes header, rows and end mark at once.
// Nothing checks the order: a field added before `beginRecord` is lost when that call resets the
// record.
class Table {
public:
    explicit Table(int recordLength) : length_(recordLength)
    {
        // A dBASE header: version, date, count, header and record length; byte 28 set.
        header_ = std::string(32 + 32 * 8 + 1, '\0');
        // The header has 289 bytes: 32 fixed ones, room for eight field descriptors of 32 bytes,
        // and the 0x0D that closes them. Apart from the three bytes set here it stays zero, so the
        // file has the bulk of a table but does not describe its fields.
        header_[0] = 0x03;
        header_[28] = 0x01;
        header_.back() = 0x0D;
    }
    // The leading space is dBASE's mark of a row that is not deleted. It counts towards the record
    // length given to the constructor.
    void beginRecord() { record_.assign(1, ' '); }
    // Cuts or pads with spaces to exactly `width` bytes, which keeps the columns after it in
    // place.
    void text(const std::string& s, size_t width)
    {
        std::string f = s.substr(0, width);
        f.resize(width, ' ');
        record_ += f;
    }
    // Right-aligned, as dBASE stores numbers: `number(42, 5)` gives three spaces and "42". With
    // more digits than `width` the subtraction is skipped, as it would wrap round, and `text` then
    // keeps the leading digits.
    void number(long v, size_t width)
    {
        std::string s = std::to_string(v);
        text(std::string(width > s.size() ? width - s.size() : 0, ' ') + s, width);
    }
    void endRecord()
    {
        // Brings each row to the same length, padding a short one and cutting a long one. An `aut`
        // row, for example, has 156 bytes with its deletion mark and is padded to 180.
        record_.resize(size_t(length_), ' ');
        body_ += record_;
    }
    void save(const QString& path) const
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(header_.data(), qint64(header_.size()));
        f.write(body_.data(), qint64(body_.size()));
        // 0x1A is the end-of-file mark that dBASE puts after the last row.
        f.write("\x1a", 1);
    }

private:
    int length_;
    std::string header_, record_, body_;
};

// Eight digits, YYYYMMDD, with years 2000 to 2025. The day stops at 28 so that the date exists in
// every month; the ninth byte of the buffer holds the terminator.
std::string date(std::mt19937& rng)
{
    char b[9];
    std::snprintf(b, sizeof b, "20%02u%02u%02u", unsigned(rng() % 26), unsigned(rng() % 12 + 1), unsigned(rng() % 28 + 1));
    return b;
}

// The array length is deduced from the argument, so a list can gain entries without another change
// here and the index stays within it.
template <size_t N>
const char* pick(std::mt19937& rng, const char* const (&list)[N])
{
    return list[rng() % N];
}

// Tables shaped like the program's five, with 100,000 requests.
void makeDataFolder(const QString& folder)
{
    QDir().mkpath(folder);
    // A fixed seed: runs of the same build compress the same bytes and their figures can be
    // compared.
    std::mt19937 rng(20260315);
    Table cereri(330), aut(180), urb(240), regim(80), log(100);
    for (int id = 1; id <= kRequests; ++id) {
        const std::string person = std::string(pick(rng, kSurnames)) + " " + pick(rng, kNames);
        // Made once per request because the `cereri` and `urb` rows both carry it, so the same
        // text repeats across two files.
        const std::string street = std::string(pick(rng, kStreets)) + " NR. " + std::to_string(rng() % 200 + 1);
        cereri.beginRecord();
        cereri.number(id, 10);
        // Numbers run from 1 to 5000 and start over: id 4999 gives 5000, id 5000 gives 1.
        cereri.number(id % 5000 + 1, 8);
        cereri.text(date(rng), 8);
        cereri.text(person, 60);
        // The generator yields at most 4,294,967,295, so the sum has 13 digits and fills its
        // column with no padding.
        cereri.number(1000000000000L + long(rng() % 900000000000L), 13);
        cereri.text(street, 80);
        cereri.text("LOCALITATEA DE TEST", 40);
        cereri.text(pick(rng, kWorks), 100);
        cereri.text(rng() % 3 ? "in lucru" : "aprobata", 10);
        cereri.number(long(rng() % 5000), 12);
        cereri.endRecord();

        aut.beginRecord();
        aut.number(id, 10);
        aut.text(rng() % 2 ? "X" : " ", 1);
        aut.text(date(rng), 8);
        aut.text(pick(rng, kWorks), 120);
        aut.number(long(rng() % 1000000), 14);
        aut.text(rng() % 2 ? "DA" : "NU", 2);
        aut.endRecord();

        urb.beginRecord();
        urb.number(id, 10);
        urb.text(street, 80);
        urb.number(long(rng() % 100000), 10);
        urb.text("CF " + std::to_string(rng() % 90000 + 10000), 40);
        urb.text(pick(rng, kWorks), 120);
        urb.endRecord();

        // Two rows per request, 200,000 in all: the first line is the same text for each request,
        // the second one of the works.
        for (int line = 0; line < 2; ++line) {
            regim.beginRecord();
            regim.number(id, 10);
            regim.number(line + 1, 2);
            regim.text(line == 0 ? "Terenul se afla in intravilanul localitatii." : pick(rng, kWorks), 70);
            regim.endRecord();
        }
        log.beginRecord();
        log.text(date(rng), 8);
        log.text(pick(rng, kNames), 20);
        log.text("Adaugare " + std::to_string(id), 80);
        log.endRecord();
    }
    cereri.save(folder + "/Cereri.dbf");
    aut.save(folder + "/Aut.dbf");
    urb.save(folder + "/Urb.dbf");
    regim.save(folder + "/Regim.dbf");
    log.save(folder + "/Log.dbf");
    QFile ini(folder + "/PRM2.ini");
    ini.open(QIODevice::WriteOnly);
    // IDCERERE is one past the last id written above, so it has to follow `kRequests` if that
    // changes.
    ini.write("[CONST]\r\nLASTPACK=46000\r\n[INDEX]\r\nIDCERERE=100001\r\n");
}

// Answers each question with `ResultOK` and drops the rest, so a backup run here never waits for a
// person.
class SilentMessages : public MessagePort {
public:
    int mesaj(const QString&, const QString&, int, int) override { return msg::ResultOK; }
    void warningBalloon(const QString&, QWidget*) override {}
    void showError(const QString&) override {}
};

// The data folder is filled in the constructor. `main` calls `world()` to add up the file sizes
// before it runs the benchmarks, which keeps the generation out of their times.
struct World {
    QTemporaryDir dir;
    QString data;
    World()
    {
        data = dir.path() + "/prog/Data";
        makeDataFolder(data);
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_GzipBest(benchmark::State& state)
{
    const QStringList files = QDir(world().data).entryList(QDir::Files);
    for (auto _ : state) {
        for (const QString& f : files) {
            QProcess gzip;
            // gzip's output is thrown away, so its time holds no writing to disk, while the
            // backup's includes writing the target file.
            gzip.setStandardOutputFile(QProcess::nullDevice());
            gzip.start("gzip", {"-9", "-c", world().data + "/" + f});
            // Waits without a time limit, and so compresses one file after another, each in a
            // process of its own.
            gzip.waitForFinished(-1);
        }
    }
}

void BM_BackupToFile(benchmark::State& state)
{
    os::ProgramFolders folders;
    folders.programFolder = world().dir.path() + "/prog";
    // `localData` and `dataInUse` are the same folder: the program works directly on the generated
    // files.
    folders.localData = folders.dataInUse = world().data;
    folders.systemTemp = world().dir.path() + "/cache/temp";
    SilentMessages messages;
    Ports ports;
    ports.messages = &messages;
    Program program(folders, ports);
    const QString target = world().dir.path() + "/backup.pm2";
    for (auto _ : state)
        backup::backupToFile(program, ProgressPort::none(), target);
    // Read after the loop, so it is the size of the last backup, in units of 1,000,000 bytes.
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
}

// The same archive call as in `BM_WriteArchive` but with 1 as its last argument, which the other
// leaves at its default; the two times show what the threads gain.
void BM_WriteArchiveOneThread(benchmark::State& state)
{
    const QString target = world().dir.path() + "/one.pm2";
    for (auto _ : state)
        backup::writeArchive(target, world().data, ProgressPort::none(), 1);
}

// Real time is needed because gzip works in a child process, whose work is missing from this
// process's CPU time. The iteration count and `UseRealTime` become part of the reported name,
// which `main` looks up in full, so a change here needs the same change there.
BENCHMARK(BM_GzipBest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BackupToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The archive without `backupToFile` around it; `main` prints its ratio to gzip next to the whole
// backup's.
void BM_WriteArchive(benchmark::State& state)
{
    const QString target = world().dir.path() + "/all.pm2";
    for (auto _ : state)
        backup::writeArchive(target, world().data, ProgressPort::none());
}

BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteArchiveOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Keeps each benchmark's real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Holds the time in the unit the benchmark asked for, which is milliseconds for all those
    // registered here. As only ratios are taken from it, the unit cancels out.
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qint64 bytes = 0;
    // The first call of `world()`, which generates the folder, even when a filter then leaves out
    // the benchmarks.
    for (const QFileInfo& fi : QDir(world().data).entryInfoList(QDir::Files))
        bytes += fi.size();
    std::printf("data folder: %.1f MB, %u cores\n", double(bytes) / 1e6, unsigned(QThread::idealThreadCount()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A name that was not run is added here with 0. The test below then prints no ratio unless
    // both gzip and the backup ran; if just the archive benchmark was left out, its ratio prints
    // as 0.00.
    const double gzip = reporter.seconds["BM_GzipBest/iterations:2/real_time"];
    const double ours = reporter.seconds["BM_BackupToFile/iterations:3/real_time"];
    const double archive = reporter.seconds["BM_WriteArchive/iterations:3/real_time"];
    if (gzip > 0 && ours > 0)
        std::printf("backup / gzip -9 wall time: %.2f (budget 0.60); archive writing alone: %.2f\n", ours / gzip,
                    archive / gzip);
    return 0;
}
