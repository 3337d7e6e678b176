#include "startup/Windows.h"

namespace {
// A lookup added to Windows needs an override here too, or this class becomes abstract and none()
// no longer compiles.
class NoWindows final : public Windows {
public:
    AboutDialog* aboutDialog() const override { return nullptr; }
    MainWindow* mainWindow() const override { return nullptr; }
    AdminDialog* adminDialog() const override { return nullptr; }
    BackupDialog* backupDialog() const override { return nullptr; }
    TemplateExporter* templateExporter() const override { return nullptr; }
    SuggestionDialog* suggestionDialog() const override { return nullptr; }
    FeeSettingsDialog* feeSettingsDialog() const override { return nullptr; }
    FeeDialog* feeDialog() const override { return nullptr; }
    RegistryWindow* registryWindow() const override { return nullptr; }
    NumberSearchDialog* numberSearchDialog() const override { return nullptr; }
    PeriodReportDialog* periodReportDialog() const override { return nullptr; }
    HistoryWindow* historyWindow() const override { return nullptr; }
    RequestForm* requestForm() const override { return nullptr; }
    RegimePicker* regimePicker() const override { return nullptr; }
    TermsWindow* termsWindow() const override { return nullptr; }
    StatsWindow* statsWindow() const override { return nullptr; }
};
} // namespace

const Windows& Windows::none()
{
    // Built at the first call and kept until the program exits, so Program may hold its address.
    static const NoWindows instance; // stateless
    return instance;
}
