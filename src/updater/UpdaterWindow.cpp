#include "updater/UpdaterWindow.h"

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
    viewUp_ = new UpdateStatusWindow;
    download_ = new UpdateOfferDialog;

    tray_ = new QSystemTrayIcon(this);
    tray_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    tray_->setToolTip(QStringLiteral("Actualizare"));
    menu_ = new QMenu;
    Opreste1 = menu_->addAction(QStringLiteral("Inchide."));
    Opreste1->setObjectName(QStringLiteral("Opreste1"));
    connect(Opreste1, &QAction::triggered, this, &UpdaterWindow::Opreste1Click);
    tray_->setContextMenu(menu_);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimer1Ms);
    connect(Timer1, &QTimer::timeout, this, &UpdaterWindow::Timer1Timer);
    connect(download_->CheckUp, &QTimer::timeout, this, &UpdaterWindow::CheckUpTimer);
    connect(viewUp_->Closer, &QTimer::timeout, this, &UpdaterWindow::CloserTimer);

    commandLine_ = QApplication::arguments().mid(1);
    executable_ = QApplication::applicationFilePath();
    service_.setFolder(QApplication::applicationDirPath());
    Timer1->start();
}

UpdaterWindow::~UpdaterWindow()
{
    delete viewUp_;
    delete download_;
    delete menu_;
}

void UpdaterWindow::setProgressMaximum(qint64 maximum)
{
    viewUp_->Bar->setMaximum(int(qMin<qint64>(maximum, std::numeric_limits<int>::max())));
}

void UpdaterWindow::setProgress(qint64 position)
{
    viewUp_->Bar->setValue(int(qMin<qint64>(position, viewUp_->Bar->maximum())));
}

void UpdaterWindow::advanceProgress()
{
    if (viewUp_->Bar->value() < viewUp_->Bar->maximum())
        viewUp_->Bar->setValue(viewUp_->Bar->value() + 1);
}

void UpdaterWindow::setTrayTip(const QString& text) { tray_->setToolTip(text); }

void UpdaterWindow::Timer1Timer()
{
    Timer1->stop();
    if (!service_.setArguments(commandLine_)) {
        end();
        return;
    }
    download_->CheckUp->start();
}

void UpdaterWindow::CheckUpTimer()
{
    download_->CheckUp->stop();
    viewUp_->Descr->setText(UpdaterService::outcomeText(UpdateAvailable));
    const UpdaterService::Check check = service_.checkForUpdate();
    viewUp_->Descr->setText(UpdaterService::outcomeText(check.outcome));
    download_->VerOld->setText(versionText(service_.installedVersion()));
    download_->VerNou->setText(check.list.newVersion ? versionText(*check.list.newVersion) : QString());
    download_->ModiList->setPlainText(check.list.changes.join(QLatin1Char('\n')));
    if (ending_)
        return;
    viewUp_->showStatusWindow();
    if (check.outcome == UpdateAvailable)
        runUpdateDialog();
    else
        startClosing();
}

void UpdaterWindow::runUpdateDialog()
{
    if (download_->exec() != QDialog::Accepted || ending_) {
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
        viewUp_->hide();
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

void UpdaterWindow::startClosing() { viewUp_->Closer->start(); }

void UpdaterWindow::CloserTimer()
{
    viewUp_->Closer->stop();
    viewUp_->hide();
    QApplication::processEvents();
    const QString error = selfremoval::writeAndStart(service_.folder(), executable_);
    if (!error.isEmpty()) {
        messages_.mesaj(QStringLiteral("Actualizare program"), error, msg::Error, msg::OK);
        return;  // stays in the tray until "Inchide."
    }
    end();
}

void UpdaterWindow::StopUpdate()
{
    if (Timer1->isActive() || download_->CheckUp->isActive()) {
        Timer1->stop();
        download_->CheckUp->stop();
    } else {
        service_.requestStop();
    }
}

void UpdaterWindow::Opreste1Click()
{
    StopUpdate();
    tray_->setToolTip(QStringLiteral("Inchidere Actualizare."));
    end();
}

void UpdaterWindow::end()
{
    ending_ = true;
    download_->CheckUp->stop();
    viewUp_->Closer->stop();
    if (download_->isVisible())
        download_->reject();
    emit ended();
}

void UpdaterWindow::bringForward()
{
    for (QWidget* w : {static_cast<QWidget*>(download_), static_cast<QWidget*>(viewUp_)})
        if (w->isVisible()) {
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
}
