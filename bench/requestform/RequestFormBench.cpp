// The request form and the regime picker on a data folder of 100,000
// requests with 400,000 REGIM lines. Budgets: opening the form for a change
// 150 ms, one keystroke in the designer box 5 ms, the picker opened with one
// search keystroke 100 ms.
#include "dbengine/RequestData.h"
#include "database/Schema.h"
#include "platform/os/ProgramFolders.h"
#include "requestform/RegimePicker.h"
#include "requestform/RequestForm.h"
#include "requests/RequestStore.h"
#include "startup/app/DesktopPorts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRequests = 100000;

struct World {
    QTemporaryDir root;
    DesktopPorts desktop;
    std::unique_ptr<Program> program;
    QString prog() const { return root.path() + QStringLiteral("/prog"); }
    World()
    {
        QDir().mkpath(prog() + QStringLiteral("/Data"));
        bench::generate(prog() + QStringLiteral("/Data"), root.path() + QStringLiteral("/same.sqlite"), kRequests);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.path() + QStringLiteral("/cache"));
        program = std::make_unique<Program>(os::ProgramFolders::forExecutableFolder(prog(), env), desktop.ports());
        createMissingTables(*program);
        program->currentUser = QStringLiteral("BENCH");
    }
};

World& world()
{
    static World w;
    return w;
}

// Cleared, the request read whole and put in, the form shown with its lists
// and lookup; closed again as soon as it stands. With `afterAWrite` every
// table has been written since the last opening, so the lists and the
// designer lookup are read anew; otherwise the ones read last time stand.
void openFormForChange(benchmark::State& state, bool afterAWrite)
{
    Program& program = *world().program;
    RequestForm form(program);
    requests::RequestStore store(program);
    qint64 id = kRequests / 2;
    QDateTime stamp = QDateTime::currentDateTime();
    for (auto _ : state) {
        if (afterAWrite) {
            state.PauseTiming();
            stamp = stamp.addSecs(1);
            for (const char* table : {"Cereri", "Aut", "Urb"}) {
                QFile f(tableFile(program, QLatin1String(table)));
                if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(stamp, QFileDevice::FileModificationTime))
                    state.SkipWithError("cannot stamp the table");
            }
            state.ResumeTiming();
        }
        form.clearRequestForm();
        const auto request = store.load(++id);
        if (!request) {
            state.SkipWithError("request missing");
            break;
        }
        form.loadRequest(*request);
        QTimer::singleShot(0, &form, [&form] { form.reject(); });
        form.editRequest(false);
    }
    state.counters["budget_ms"] = 150;
}

void BM_OpenFormForChange(benchmark::State& state) { openFormForChange(state, false); }
BENCHMARK(BM_OpenFormForChange)->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_OpenFormForChangeAfterAWrite(benchmark::State& state) { openFormForChange(state, true); }
BENCHMARK(BM_OpenFormForChangeAfterAWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DesignerKeystroke(benchmark::State& state)
{
    Program& program = *world().program;
    RequestForm form(program);
    form.clearRequestForm();
    form.openDesignerLookup();
    QComboBox* designer = form.findChild<QComboBox*>(QStringLiteral("Elab"));
    const QString name = QStringLiteral("SC PROIECT SRL");
    int at = 0;
    for (auto _ : state) {
        // Typed key by key, then wiped key by key: every key looks the name up.
        if (at < name.size())
            QTest::keyClick(designer, name.at(at).toLatin1());
        else
            QTest::keyClick(designer, Qt::Key_Backspace);
        at = (at + 1) % (2 * int(name.size()));
    }
    form.closeDesignerLookup();
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_DesignerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

// Opening the picker (the list of distinct opening lines and the first
// preview) and closing it again.
void BM_RegimePickerOpen(benchmark::State& state)
{
    Program& program = *world().program;
    RegimePicker picker(program);
    for (auto _ : state) {
        QTimer::singleShot(0, &picker, [&picker] { picker.reject(); });
        picker.chooseRegimeText(QStringLiteral("REGJUR"));
    }
    state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_RegimePickerOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

// One keystroke in the search box of the open picker: the list again and the preview.
void BM_RegimePickerSearchKeystroke(benchmark::State& state)
{
    Program& program = *world().program;
    RegimePicker picker(program);
    QLineEdit* search = picker.findChild<QLineEdit*>(QStringLiteral("cautare"));
    QTimer::singleShot(0, &picker, [&] {
        const QString word = QStringLiteral("intra");
        int at = 0;
        for (auto _ : state) {
            if (at < word.size())
                QTest::keyClick(search, word.at(at).toLatin1());
            else
                QTest::keyClick(search, Qt::Key_Backspace);
            at = (at + 1) % (2 * int(word.size()));
        }
        picker.reject();
    });
    picker.chooseRegimeText(QStringLiteral("REGJUR"));
    state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_RegimePickerSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
