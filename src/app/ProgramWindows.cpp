/*
 * Builds the windows of the run, keeps them alive and takes them down in a controlled order. Each
 * window passes through keep(), which stores the ownership and hands back a plain pointer for the
 * lookup or the progress port. The Program sees the windows only through those pointers, so the
 * destructor clears them first.
 */
#include "app/ProgramWindows.h"

#include "admin/ui/AdminDialog.h"
#include "admin/ui/FeeSettingsDialog.h"
#include "admin/ui/FeeDialog.h"
#include "shared/ProgressWindow.h"
#include "backup/ui/BackupDialog.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/MainWindow.h"
#include "registry/NumberSearchDialog.h"
#include "registry/RegistryWindow.h"
#include "reports/TemplateExporter.h"
#include "reports/ui/HistoryWindow.h"
#include "reports/ui/PeriodReportDialog.h"
#include "requestform/RegimePicker.h"
#include "requestform/RequestForm.h"
#include "startup/Program.h"
#include "suggestions/SuggestionDialog.h"
#include "statswindow/StatsWindow.h"
#include "termswindow/TermsWindow.h"

#include <type_traits>

// Takes ownership and returns the bare pointer. QObjects can be deleted through QObject's virtual
// destructor; for other types shared_ptr<void> remembers how to delete the real type.
template <class T> T* ProgramWindows::keep(std::unique_ptr<T> window)
{
    T* raw = window.get();
    if constexpr (std::is_base_of_v<QObject, T>)
        owned_.push_back(std::move(window));
    else
        plain_.push_back(std::shared_ptr<T>(std::move(window)));
    return raw;
}

ProgramWindows::ProgramWindows(Program& program, admin::TownHall& townHall) : program_(program)
{
    // Named before the first window is made, so a window can find the ones made before it.
    program.setWindows(&windows_);
    WindowSlots& w = windows_;
    w.set(keep(std::make_unique<AboutDialog>()));
    w.set(keep(std::make_unique<MainWindow>(program, townHall)));
    w.set(keep(std::make_unique<AdminDialog>(program, townHall)));
    w.set(keep(std::make_unique<BackupDialog>(program)));
    w.set(keep(std::make_unique<RegistryWindow>(program, townHall)));
    w.set(keep(std::make_unique<NumberSearchDialog>(program)));
    // The progress window is reached through the Program's ports, not through the window slots.
    program.ports().progress = keep(std::make_unique<ProgressWindow>());
    w.set(keep(std::make_unique<TemplateExporter>(program)));
    w.set(keep(std::make_unique<SuggestionDialog>(program)));
    // Made before FeeDialog, which keeps a reference to it; the reverse destruction then removes
    // FeeDialog first.
    FeeSettingsDialog* feeSettings = keep(std::make_unique<FeeSettingsDialog>(program));
    w.set(feeSettings);
    w.set(keep(std::make_unique<FeeDialog>(program, *feeSettings)));
    w.set(keep(std::make_unique<PeriodReportDialog>(program, townHall)));
    w.set(keep(std::make_unique<HistoryWindow>(program)));
    w.set(keep(std::make_unique<RequestForm>(program)));
    w.set(keep(std::make_unique<RegimePicker>(program)));
    w.set(keep(std::make_unique<TermsWindow>(program, townHall)));
    w.set(keep(std::make_unique<StatsWindow>(program, townHall)));
}

ProgramWindows::~ProgramWindows()
{
    // Both pointers are cleared before any window goes, so a lookup made during the teardown
    // cannot return a destroyed window.
    program_.setWindows(nullptr);
    program_.ports().progress = nullptr;
    // Popping from the back fixes the reverse order, which clearing a vector does not promise. The
    // windows that are not QObjects go after all of these, wherever they stood in the creation
    // order.
    while (!owned_.empty())
        owned_.pop_back();
    while (!plain_.empty())
        plain_.pop_back();
}
