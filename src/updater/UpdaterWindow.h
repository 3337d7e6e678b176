#pragma once
#include "updater/UpdaterService.h"

#include <QWidget>

class MessagePort;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class UpdateOfferDialog;
class UpdateStatusWindow;

// The updater's main window: never shown. It owns the tray icon and the first
// timer, and leads the run: arguments, check, dialog, download, closing.
class UpdaterWindow : public QWidget, private UpdaterView {
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 4000;

    UpdaterWindow(os::WebPort& web, MessagePort& messages, QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    // The folder and the command line (after the program name) the run uses;
    // by default the executable's folder and its arguments.
    void setFolder(const QString& folder) { service_.setFolder(folder); }
    void setCommandLine(const QStringList& arguments) { commandLine_ = arguments; }
    void setExecutable(const QString& executable) { executable_ = executable; }

    UpdaterService& service() { return service_; }
    UpdateStatusWindow* statusWindow() const { return statusWindow_; }
    UpdateOfferDialog* offerDialog() const { return offerDialog_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }

    // The second launch asks the running one to come forward.
    void bringForward();

signals:
    // The updater has to end now (the application quits on it).
    void ended();

public slots:
    // The first timer's end: reads the command line and arms the check.
    void startRun();
    // The offer dialog's timer: asks the service and offers what it found.
    void checkForUpdate();
    // "Inchide." in the tray menu.
    void stopByUser();
    // The status window's closing timer: the run is over.
    void closeStatusWindow();
    void stopUpdate();

private:
    void setProgressMaximum(qint64 maximum) override;
    void setProgress(qint64 position) override;
    void advanceProgress() override;
    void setTrayTip(const QString& text) override;

    void runUpdateDialog();
    void startClosing();
    void waitForMessageDialogs();
    void end();

    QTimer* startTimer_;
    QAction* stopAction_;
    UpdaterService service_;
    MessagePort& messages_;
    UpdateStatusWindow* statusWindow_;
    UpdateOfferDialog* offerDialog_;
    QSystemTrayIcon* tray_;
    QMenu* menu_;
    QStringList commandLine_;
    QString executable_;
    bool ending_ = false;
};
