#include "updater/UpdaterWindow.h"

#include "platform/os/ErrorReport.h"
#include "platform/os/MessagePort.h"
#include "shared/MessageDialog.h"
#include "updater/SelfRemoval.h"
#include "updater/UpdateOfferDialog.h"
#include "updater/UpdateStatusWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <limits>

using namespace updatelist;

UpdaterWindow::UpdaterWindow(os::WebPort& web, MessagePort& messages, QWidget* parent)
    : QWidget(parent), service_(web, *this), messages_(messages)
{
    setObjectName(QStringLiteral("Updater"));
    setWindowTitle(QStringLiteral("Actualizare"));
    statusWindow_ = new UpdateStatusWindow;
    offerDialog_ = new UpdateOfferDialog;

    tray_ = new QSystemTrayIcon(this);
    tray_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    tray_->setToolTip(QStringLiteral("Actualizare"));
    menu_ = new QMenu;
    stopAction_ = menu_->addAction(QStringLiteral("Inchide."));
    stopAction_->setObjectName(QStringLiteral("Opreste1"));
    connect(stopAction_, &QAction::triggered, this, os::guarded(messages_, this, &UpdaterWindow::stopByUser));
    tray_->setContextMenu(menu_);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();

    startTimer_ = new QTimer(this);
    startTimer_->setObjectName(QStringLiteral("Timer1"));
    startTimer_->setInterval(kStartDelayMs);
    connect(startTimer_, &QTimer::timeout, this, os::guarded(messages_, this, &UpdaterWindow::startRun));
    connect(offerDialog_->checkTimer(), &QTimer::timeout, this,
            os::guarded(messages_, this, &UpdaterWindow::checkForUpdate));
    connect(statusWindow_->closingTimer(), &QTimer::timeout, this,
            os::guarded(messages_, this, &UpdaterWindow::closeStatusWindow));

    commandLine_ = QApplication::arguments().mid(1);
    executable_ = QApplication::applicationFilePath();
    service_.setFolder(QApplication::applicationDirPath());
    startTimer_->start();
}

UpdaterWindow::~UpdaterWindow()
{
    delete statusWindow_;
    delete offerDialog_;
    delete menu_;
}

void UpdaterWindow::setProgressMaximum(qint64 maximum)
{
    statusWindow_->setProgressMaximum(maximum);
}

void UpdaterWindow::setProgress(qint64 position)
{
    statusWindow_->setProgress(position);
}

void UpdaterWindow::advanceProgress()
{
    statusWindow_->advanceProgress();
}

void UpdaterWindow::setTrayTip(const QString& text) { tray_->setToolTip(text); }

void UpdaterWindow::startRun()
{
    startTimer_->stop();
    if (!service_.setArguments(commandLine_)) {
        end();
        return;
    }
    offerDialog_->checkTimer()->start();
}

void UpdaterWindow::checkForUpdate()
{
    offerDialog_->checkTimer()->stop();
    statusWindow_->setStatusText(UpdaterService::outcomeText(UpdateAvailable));
    const UpdaterService::Check check = service_.checkForUpdate();
    statusWindow_->setStatusText(UpdaterService::outcomeText(check.outcome));
    offerDialog_->setOffer(versionText(service_.installedVersion()),
                        check.list.newVersion ? versionText(*check.list.newVersion) : QString(), check.list.changes);
    if (ending_)
        return;
    statusWindow_->showStatusWindow();
    if (check.outcome == UpdateAvailable)
        runUpdateDialog();
    else
        startClosing();
}

void UpdaterWindow::runUpdateDialog()
{
    if (offerDialog_->exec() != QDialog::Accepted || ending_) {
        if (!ending_)
            startClosing();
        return;
    }
    const int got = service_.downloadPackage();
    if (ending_)
        return;
    if (got != UpdateAvailable) {
        messages_.mesaj(QStringLiteral("Actualizare program"), QStringLiteral("\rEroare la actualizare!"), msg::Error,
                        msg::OK);
        statusWindow_->hide();
        return;  // stays in the tray until "Inchide."
    }
    waitForMessageDialogs();
    messages_.mesaj(QStringLiteral("Actualizare program"), QStringLiteral("Redeschideti programul pentru a fi actualizat!"),
                    msg::Warning, msg::OK);
    startClosing();
}

void UpdaterWindow::waitForMessageDialogs()
{
    auto anyShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MessageDialog*>(w) && w->isVisible())
                return true;
        return false;
    };
    while (anyShown() && !ending_) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

void UpdaterWindow::startClosing() { statusWindow_->closingTimer()->start(); }

void UpdaterWindow::closeStatusWindow()
{
    statusWindow_->closingTimer()->stop();
    statusWindow_->hide();
    QApplication::processEvents();
    const QString error = selfremoval::writeAndStart(service_.folder(), executable_);
    if (!error.isEmpty()) {
        messages_.mesaj(QStringLiteral("Actualizare program"), error, msg::Error, msg::OK);
        return;  // stays in the tray until "Inchide."
    }
    end();
}

void UpdaterWindow::stopUpdate()
{
    if (startTimer_->isActive() || offerDialog_->checkTimer()->isActive()) {
        startTimer_->stop();
        offerDialog_->checkTimer()->stop();
    } else {
        service_.requestStop();
    }
}

void UpdaterWindow::stopByUser()
{
    stopUpdate();
    tray_->setToolTip(QStringLiteral("Inchidere Actualizare."));
    end();
}

void UpdaterWindow::end()
{
    ending_ = true;
    offerDialog_->checkTimer()->stop();
    statusWindow_->closingTimer()->stop();
    if (offerDialog_->isVisible())
        offerDialog_->reject();
    emit ended();
}

void UpdaterWindow::bringForward()
{
    for (QWidget* w : {static_cast<QWidget*>(offerDialog_), static_cast<QWidget*>(statusWindow_)})
        if (w->isVisible()) {
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
}
