/*
 * Keeps one pointer per window type in a tuple and uses the type itself as the key, both for
 * storing and for looking up. The accessors return null until set() has been called for that type.
 * The table does not own the windows and deletes none of them, so whoever creates them must keep
 * them alive while they are in use.
 */
#pragma once
#include "startup/Windows.h"

#include <tuple>

// The run's window table: one slot per window, empty until its window is
// set. ProgramWindows fills every slot; a form test sets the few it needs.
class WindowSlots final : public Windows {
public:
    // W must be exactly one of the tuple's types: a pointer to a derived class does not compile
    // unless it is converted first. A second call for the same type replaces the pointer.
    template <class W> void set(W* window) { std::get<W*>(table_) = window; }

    AboutDialog* aboutDialog() const override { return get<AboutDialog>(); }
    MainWindow* mainWindow() const override { return get<MainWindow>(); }
    AdminDialog* adminDialog() const override { return get<AdminDialog>(); }
    BackupDialog* backupDialog() const override { return get<BackupDialog>(); }
    TemplateExporter* templateExporter() const override { return get<TemplateExporter>(); }
    SuggestionDialog* suggestionDialog() const override { return get<SuggestionDialog>(); }
    FeeSettingsDialog* feeSettingsDialog() const override { return get<FeeSettingsDialog>(); }
    FeeDialog* feeDialog() const override { return get<FeeDialog>(); }
    RegistryWindow* registryWindow() const override { return get<RegistryWindow>(); }
    NumberSearchDialog* numberSearchDialog() const override { return get<NumberSearchDialog>(); }
    PeriodReportDialog* periodReportDialog() const override { return get<PeriodReportDialog>(); }
    HistoryWindow* historyWindow() const override { return get<HistoryWindow>(); }
    RequestForm* requestForm() const override { return get<RequestForm>(); }
    RegimePicker* regimePicker() const override { return get<RegimePicker>(); }
    TermsWindow* termsWindow() const override { return get<TermsWindow>(); }
    StatsWindow* statsWindow() const override { return get<StatsWindow>(); }

private:
    template <class W> W* get() const { return std::get<W*>(table_); }
    // Each type may appear only once, or std::get by type stops compiling. The empty braces start
    // every pointer as null.
    std::tuple<AboutDialog*, MainWindow*, AdminDialog*, BackupDialog*, TemplateExporter*, SuggestionDialog*,
               FeeSettingsDialog*, FeeDialog*, RegistryWindow*, NumberSearchDialog*, PeriodReportDialog*,
               HistoryWindow*, RequestForm*, RegimePicker*, TermsWindow*, StatsWindow*>
        table_{};
};
