#pragma once

class AboutDialog;
class MainWindow;
class AdminDialog;
class BackupDialog;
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
class TermsWindow;
class StatsWindow;

// How a window finds the other windows of the run. The program's composition
// root answers with the windows it created once at start; form tests answer
// with the few they need. Only declarations here, so a window can look up
// another without this folder depending on any of them. A window not created
// gives null. Each accessor is named after its class.
class Windows {
public:
    virtual ~Windows() = default;

    virtual AboutDialog* aboutDialog() const = 0;
    virtual MainWindow* mainWindow() const = 0;
    virtual AdminDialog* adminDialog() const = 0;
    virtual BackupDialog* backupDialog() const = 0;
    virtual TemplateExporter* templateExporter() const = 0;
    virtual SuggestionDialog* suggestionDialog() const = 0;
    virtual FeeSettingsDialog* feeSettingsDialog() const = 0;
    virtual FeeDialog* feeDialog() const = 0;
    virtual RegistryWindow* registryWindow() const = 0;
    virtual NumberSearchDialog* numberSearchDialog() const = 0;
    virtual PeriodReportDialog* periodReportDialog() const = 0;
    virtual HistoryWindow* historyWindow() const = 0;
    virtual RequestForm* requestForm() const = 0;
    virtual RegimePicker* regimePicker() const = 0;
    virtual TermsWindow* termsWindow() const = 0;
    virtual StatsWindow* statsWindow() const = 0;

    // A run with no windows at all (prm2-tool, tests of the services).
    static const Windows& none();
};
