// The request form and the regime picker on a data folder of 100,000
// requests with 400,000 REGIM lines. Budgets: opening the form for a change
// 150 ms, saving a new request with the registry reloaded on it 300 ms (the
// writes alone 20 ms), one keystroke in the designer box 5 ms, the picker
// opened with one search keystroke 100 ms.
#include "admin/TownHall.h"
#include "dbengine/RequestData.h"
#include "database/Schema.h"
#include "platform/os/MessagePort.h"
#include "platform/os/ProgramFolders.h"
#include "registry/RegistryWindow.h"
#include "requestform/RegimePicker.h"
#include "requestform/RequestForm.h"
#include "requests/RequestStore.h"
#include "app/DesktopPorts.h"
#include "app/WindowSlots.h"
#include "ModalWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <benchmark/benchmark.h>

namespace {

using bench::PrintedMessages;
using bench::whenShown;

constexpr int kRequests = 100000;

struct World {
    QTemporaryDir root;
    DesktopPorts desktop;
    PrintedMessages messages;
    std::unique_ptr<Program> program;
    QString prog() const { return root.path() + QStringLiteral("/prog"); }
    World()
    {
        QDir().mkpath(prog() + QStringLiteral("/Data"));
        bench::generate(prog() + QStringLiteral("/Data"), root.path() + QStringLiteral("/same.sqlite"), kRequests);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.path() + QStringLiteral("/cache"));
        Ports ports = desktop.ports();
        ports.messages = &messages;
        program = std::make_unique<Program>(os::ProgramFolders::forExecutableFolder(prog(), env), ports);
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
        whenShown(form, [&form] { form.reject(); });
        form.editRequest(false);
    }
    state.counters["budget_ms"] = 150;
}

void BM_OpenFormForChange(benchmark::State& state) { openFormForChange(state, false); }
BENCHMARK(BM_OpenFormForChange)->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_OpenFormForChangeAfterAWrite(benchmark::State& state) { openFormForChange(state, true); }
BENCHMARK(BM_OpenFormForChangeAfterAWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

// From "&Memoreaza" on a new request to the registry standing on it: the
// request written whole, the list reloaded, narrowed to the applicant and
// positioned. (Clearing and showing the form before are not counted.)
void BM_SaveNewRequestWithRegistryReload(benchmark::State& state)
{
    Program& program = *world().program;
    RequestForm form(program);
    admin::TownHall townHall(program);
    RegistryWindow registry(program, townHall);
    WindowSlots windows;
    windows.set(&form);
    windows.set(&registry);
    program.setWindows(&windows);
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("Subsemn"));
    auto* save = form.findChild<QPushButton*>(QStringLiteral("MemoBut"));
    int n = 0;
    whenShown(registry, [&] {
        for (auto _ : state) {
            QElapsedTimer clock;
            whenShown(form, [&] {
                name->setText(QStringLiteral("SOLICITANT BENCH %1").arg(++n));
                clock.start();
                save->click();
            });
            registry.addRequest();
            state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        }
        registry.reject();
    });
    registry.showRegistry();
    program.setWindows(nullptr);
    state.counters["budget_ms"] = 300;
}
BENCHMARK(BM_SaveNewRequestWithRegistryReload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The writes of a new request alone: rows, regime lines, log and counters.
void BM_SaveNewRequestWrites(benchmark::State& state)
{
    Program& program = *world().program;
    RequestForm form(program);
    form.clearRequestForm();
    form.findChild<QLineEdit*>(QStringLiteral("Subsemn"))->setText(QStringLiteral("SOLICITANT BENCH"));
    const requests::Request typed = form.request();
    requests::RequestStore store(program);
    for (auto _ : state)
        store.add(typed, {});
    state.counters["budget_ms"] = 20;
}
BENCHMARK(BM_SaveNewRequestWrites)->Unit(benchmark::kMillisecond)->Iterations(20);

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
        whenShown(picker, [&picker] { picker.reject(); });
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
    whenShown(picker, [&] {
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
