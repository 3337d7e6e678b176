#pragma once
#include "platform/dbengine/Engine.h"
#include "platform/os/ProgramFolders.h"
#include "startup/Settings.h"

class MessagePort;
namespace os {
class ShellPort;
class PickerPort;
class ClockPort;
class WebPort;
}

class AboutDialog;
class MainWindow;
class AdminDialog;
class BackupDialog;
class ProgressWindow;
class TemplateExporter;
class SuggestionDialog;
class FeeSettingsDialog;
class FeeDialog;
class RegistryWindow;
class NumberSearchDialog;
class PeriodReportDialog;
class HistoryWindow;
class RequestForm;
class RegimePicker;

// The windows of a run, each created once at start and reused; a form reaches
// another through here. A slot stays empty until its window is created (form
// tests create only the ones they need). Each slot is named after its class.
struct Windows {
    AboutDialog* aboutDialog = nullptr;
    MainWindow* mainWindow = nullptr;
    AdminDialog* adminDialog = nullptr;
    BackupDialog* backupDialog = nullptr;
    ProgressWindow* progressWindow = nullptr;
    TemplateExporter* templateExporter = nullptr;
    SuggestionDialog* suggestionDialog = nullptr;
    FeeSettingsDialog* feeSettingsDialog = nullptr;
    FeeDialog* feeDialog = nullptr;
    RegistryWindow* registryWindow = nullptr;
    NumberSearchDialog* numberSearchDialog = nullptr;
    PeriodReportDialog* periodReportDialog = nullptr;
    HistoryWindow* historyWindow = nullptr;
    RequestForm* requestForm = nullptr;
    RegimePicker* regimePicker = nullptr;
};

// The ports a run talks to the outside through; tests put fakes here.
struct Ports {
    MessagePort* messages = nullptr;
    os::ShellPort* shell = nullptr;
    os::PickerPort* pickers = nullptr;
    os::ClockPort* clock = nullptr;
    os::WebPort* web = nullptr;
};

// The one context object of a run: folders, settings access, the engine's
// private folder and the ports. Every form and service receives it; there is
// no global mutable state.
class Program {
public:
    Program(const os::ProgramFolders& folders, const Ports& ports);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    os::ProgramFolders& folders() { return folders_; }
    const os::ProgramFolders& folders() const { return folders_; }
    const Settings& settings() const { return settings_; }
    Ports& ports() { return ports_; }

    MessagePort& messages() const { return *ports_.messages; }
    os::ShellPort& shell() const { return *ports_.shell; }
    os::PickerPort& pickers() const { return *ports_.pickers; }
    os::ClockPort& clock() const { return *ports_.clock; }
    os::WebPort& web() const { return *ports_.web; }
    Windows& windows() { return windows_; }

    // The run's database engine: what its statements keep between them (the
    // tables' kept indexes). The program's queries run on it; a one-off
    // statement (a schema step, a distinct list) may run without.
    db::Engine& engine() const { return *engine_; }

    // The database engine's private folder for its temporary files; empty when unset.
    QString enginePrivateFolder;

    // Name of the user logged in (the login name box of the main window).
    QString currentUser;

private:
    os::ProgramFolders folders_;
    Settings settings_;
    Ports ports_;
    Windows windows_;
    std::unique_ptr<db::Engine> engine_;
};
