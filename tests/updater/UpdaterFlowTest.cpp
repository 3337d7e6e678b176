// The updater's run against a real HTTP server on 127.0.0.1: arguments, the
// list request, the dialog, the download, the stop and the closing.
#include "support/QtPrinters.h"
#include "platform/os/IniFile.h"
#include "platform/os/desktop/QtWeb.h"
#include "support/Fakes.h"
#include "support/FormTestSupport.h"
#include "support/LocalHttpServer.h"
#include "platform/widgets/AccessibleNames.h"
#include "support/AccessibleControls.h"
#include "updater/UpdateOfferDialog.h"
#include "updater/UpdaterWindow.h"
#include "updater/UpdateStatusWindow.h"

#include <QMenu>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs one UpdaterWindow against a local server, with its folder, settings and executable inside a
// temporary folder. Messages go to a fake that records them, so no message box holds up a test. A
// typical test sets the server's answers, arms a button press if the offer will open, and only
// then calls runCheck.
class UpdaterFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.filePath(QStringLiteral("Program Files/PRM"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Set before the updater is built, so that it finds the workstation.ini written by setBase
        // and not the user's own.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("config/Permitra")));
        setBase(server.base());
        exe = folder + QStringLiteral("/RaDezuv");
        // An empty file plays the updater's executable, so that the self-removal has something to
        // delete.
        QFile f(exe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        updater = std::make_unique<UpdaterWindow>(web, messages);
        // The window's own first timer is stopped, so the run begins only when a test calls
        // startRun.
        control<QTimer>(*updater, "Timer1")->stop();
        updater->setFolder(folder);
        updater->setExecutable(exe);
        updater->setCommandLine(args);
        QObject::connect(updater.get(), &UpdaterWindow::ended, [this] { ended = true; });
    }

    // Also called in the middle of a test, to switch between a live and a dead server. The updater
    // built earlier has to follow, so the address must be read anew for each run.
    void setBase(const QString& base)
    {
        os::IniFile::write(dir.filePath(QStringLiteral("config/Permitra/workstation.ini")), QStringLiteral("35"),
                           QStringLiteral("URLACTUALIZARE"), base);
    }

    void list(const QByteArray& text) { server.route("/rezu/UpList.php", {200, text, 0, 10}); }

    // The package address points back to the test server. SIZE counts blocks of 1024 bytes, so the
    // default 3 allows up to 3072 bytes. The closing VER=3.0021 equals the installed version and
    // adds nothing.
    QByteArray newerList(const QByteArray& size = "SIZE=3")
    {
        return "[35]\r\nVER=3.0025\r\n// Rapoarte noi\r\n// Taxe\r\nFILE=" + server.base().toLatin1() +
               "pkg/UpPRM2.exe\r\n" + size + "\r\nVER=3.0021\r\n";
    }

    // Presses `button` once its dialog is on the screen.
    void pressWhenShown(QDialog* dialog, QPushButton* button)
    {
        // The check does not return while the offer is open, so the press has to be armed before
        // runCheck. The timer then looks every 20 ms from inside the dialog's event loop, and
        // stops before the click so that one call gives one press.
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, dialog, [dialog, button, poll] {
            if (dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                button->click();
            }
        });
        poll->start(20);
    }

    // Runs the timers' work as the event loop would: the first timer, then the check.
    void runCheck()
    {
        // Calling checkForUpdate directly saves waiting for CheckUp to fire. It returns after the
        // offer and the download are over, so tests can look at the results at once. A failed
        // ASSERT here leaves only this helper, not the calling test.
        updater->startRun();
        ASSERT_TRUE(control<QTimer>(*updater->offerDialog(), "CheckUp")->isActive());
        updater->checkForUpdate();
    }

    QStringList folderFiles() const
    {
        // Hidden files are listed too, so that a leftover of that kind is noticed. The updater's
        // own executable is expected in the folder and taken out.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("RaDezuv"));
        return names;
    }

    QString descr() const { return updater->statusWindow()->statusText(); }

    QTemporaryDir dir;
    QString folder, exe;
    LocalHttpServer server;
    FakeMessages messages;
    os::QtWeb web;
    // In order: product, installed version, county, institution and a last value sent as obs. The
    // space and the ampersand in the institution must arrive in the request as %20 and %26.
    QStringList args = {QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("7"),
                        QStringLiteral("Primaria Sat & Co"), QStringLiteral("-")};
    // Declared after the server, web and messages it works with, so it is destroyed before them.
    std::unique_ptr<UpdaterWindow> updater;
    bool ended = false;
};

} // namespace

TEST_F(UpdaterFlow, NamesAndCaptions)
{
    expectCaptions(*updater->offerDialog(), {{"Download", "Permitra 3.0"},
                                             {"MemoBut", "&Actualizeaza programul"},
                                             {"CloseBut", "&Data viitoare"}});
    expectCaptions(*updater->statusWindow(), {{"ViewUp", "Actualizare"}});
    EXPECT_EQ(control<QAction>(*updater->trayIcon()->contextMenu(), "Opreste1")->text(), QStringLiteral("Inchide."));
}

TEST_F(UpdaterFlow, UpToDateClosesAndRemovesItsExecutable)
{
    list("[35]\nVER=3.0021\n");
    runCheck();
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].target,
              QByteArray("/rezu/UpList.php?pr=35&nj=7&lc=Primaria%20Sat%20%26%20Co&ver=3.0021&obs=-"));
    EXPECT_EQ(server.requests[0].userAgent, QByteArray("Actualizare"));
    EXPECT_EQ(descr(), QStringLiteral("Aveti deja ultima versiune a programului."));
    EXPECT_EQ(control<QLabel>(*updater->offerDialog(), "VerNou")->text(), QStringLiteral("3.0021"));
    EXPECT_TRUE(updater->statusWindow()->isVisible());
    EXPECT_EQ(updater->statusWindow()->height(), UpdateStatusWindow::kHeight);
    EXPECT_TRUE(control<QTimer>(*updater->statusWindow(), "Closer")->isActive());
    EXPECT_EQ(control<QTimer>(*updater->statusWindow(), "Closer")->interval(), 4000);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/info.txt")));
    EXPECT_TRUE(messages.messages.isEmpty());

    // Closes at once instead of waiting out the four seconds of Closer. The executable and the
    // script s.sh disappear in their own time, hence the wait of up to five seconds below.
    updater->closeStatusWindow();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(updater->statusWindow()->isVisible());
    for (int i = 0; i < 100 && (QFile::exists(exe) || QFile::exists(folder + QStringLiteral("/s.sh"))); ++i)
        QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(exe));
    EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(QLatin1Char(' ')).toStdString();
}

TEST_F(UpdaterFlow, AcceptedUpdateIsDownloadedBlockByBlock)
{
    list(newerList());
    // 2500 bytes make three blocks, 1024 + 1024 + 452, so the bar ends at 3, the SIZE given in the
    // list.
    const QByteArray package = QByteArray(2500, 'u');
    server.route("/pkg/UpPRM2.exe", {200, package, 0, 10});
    pressWhenShown(updater->offerDialog(), control<QPushButton>(*updater->offerDialog(), "MemoBut"));
    runCheck();

    EXPECT_EQ(control<QLabel>(*updater->offerDialog(), "VerOld")->text(), QStringLiteral("3.0021"));
    EXPECT_EQ(control<QLabel>(*updater->offerDialog(), "VerNou")->text(), QStringLiteral("3.0025"));
    EXPECT_EQ(control<QPlainTextEdit>(*updater->offerDialog(), "ModiList")->toPlainText(), QStringLiteral("Rapoarte noi\nTaxe"));
    EXPECT_EQ(updater->service().localFile(), folder + QStringLiteral("/UpPRM2.exe"));
    QFile f(folder + QStringLiteral("/UpPRM2.exe"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), package);
    EXPECT_EQ(control<QProgressBar>(*updater->statusWindow(), "Bar")->maximum(), 3);
    EXPECT_EQ(control<QProgressBar>(*updater->statusWindow(), "Bar")->value(), 3);
    EXPECT_EQ(updater->trayIcon()->toolTip(), QStringLiteral("Finalizare actualizare..."));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].title, QStringLiteral("Actualizare program"));
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Redeschideti programul pentru a fi actualizat!"));
    EXPECT_EQ(messages.messages[0].kind, 0);
    EXPECT_EQ(messages.messages[0].buttons, 4);
    EXPECT_TRUE(control<QTimer>(*updater->statusWindow(), "Closer")->isActive());
    EXPECT_EQ(folderFiles(), QStringList{QStringLiteral("UpPRM2.exe")});
}

TEST_F(UpdaterFlow, DeclinedUpdateLeavesNoPackage)
{
    list(newerList());
    server.route("/pkg/UpPRM2.exe", {200, "never fetched", 0, 10});
    // Both ways of declining run on the same updater, so the window, the timer and the request log
    // are reset first; otherwise the second pass could succeed on what the first left behind.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Data viitoare");
        updater->statusWindow()->hide();
        control<QTimer>(*updater->statusWindow(), "Closer")->stop();
        server.requests.clear();
        if (escape) {
            auto* poll = new QTimer(updater.get());
            QObject::connect(poll, &QTimer::timeout, [this, poll] {
                if (updater->offerDialog()->isVisible()) {
                    poll->stop();
                    QTest::keyClick(updater->offerDialog(), Qt::Key_Escape);
                }
            });
            poll->start(20);
        } else {
            pressWhenShown(updater->offerDialog(), control<QPushButton>(*updater->offerDialog(), "CloseBut"));
        }
        runCheck();
        // The one request is for the list, so the package was not asked for.
        EXPECT_EQ(server.requests.size(), 1);
        EXPECT_TRUE(control<QTimer>(*updater->statusWindow(), "Closer")->isActive());
        EXPECT_TRUE(folderFiles().isEmpty());
        EXPECT_TRUE(messages.messages.isEmpty());
    }
}

TEST_F(UpdaterFlow, CheckOutcomesThatEndInTheClosing)
{
    struct Case {
        const char* name;
        QByteArray answer;  // empty: nothing listens
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"error page", "<!DOCTYPE HTML PUBLIC>\n<html>Internal</html>\n", 200, "Eroare de conectare."},
        {"http error status", "[35]\nVER=4\nFILE=x/UpPRM2.exe\n", 500, "Eroare de conectare."},
        {"connection refused", "", 0, "Eroare de conectare."},
        {"newer version without a FILE line", "[35]\nVER=3.0025\n// x\n", 200,
         "Aveti deja ultima versiune a programului."},
        {"package under another name", "[35]\nVER=3.0025\nFILE=https://h.invalid/PRM2\n", 200,
         "Eroare scriere fisier."},
        {"package name climbing out", "[35]\nVER=3.0025\nFILE=https://h.invalid/..\n", 200, "Eroare scriere fisier."},
        {"no section", "[34]\nVER=9\n", 200, "Aveti deja ultima versiune a programului."},
        {"endless list", "[35]\nVER=3.0025\n" + QByteArray(200 * 1024, '/') + "\nFILE=x/UpPRM2.exe\n", 200,
         "Eroare de conectare."},
        {"package over plain http elsewhere", "[35]\nVER=3.0025\nFILE=http://example.com/UpPRM2.exe\n", 200,
         "Eroare de conectare."},
        {"package from a file", "[35]\nVER=3.0025\nFILE=file:///etc/UpPRM2.exe\n", 200, "Eroare de conectare."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updater->statusWindow()->hide();
        control<QTimer>(*updater->statusWindow(), "Closer")->stop();
        // Status 0 marks the case where nothing listens, so the address points to a closed port.
        // The comma keeps both calls inside the else; as two statements, the second would run for
        // every case.
        if (c.status == 0)
            setBase(QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort()));
        else
            setBase(server.base()), server.route("/rezu/UpList.php", {c.status, c.answer, 0, 10});
        runCheck();
        EXPECT_EQ(descr(), QString::fromLatin1(c.text));
        EXPECT_TRUE(control<QTimer>(*updater->statusWindow(), "Closer")->isActive());
        EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(messages.messages.isEmpty());
    }
}

TEST_F(UpdaterFlow, FailedPackageDownloadReportsAndStaysInTheTray)
{
    list(newerList());  // the package address answers 404 with an error page
    pressWhenShown(updater->offerDialog(), control<QPushButton>(*updater->offerDialog(), "MemoBut"));
    runCheck();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("\rEroare la actualizare!"));
    EXPECT_EQ(messages.messages[0].kind, 1);
    EXPECT_EQ(messages.messages[0].buttons, 4);
    // After a failed download the window is hidden and Closer does not run, so the updater does
    // not count down to its end as it does after the other outcomes.
    EXPECT_FALSE(updater->statusWindow()->isVisible());
    EXPECT_FALSE(control<QTimer>(*updater->statusWindow(), "Closer")->isActive());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(folderFiles().isEmpty());
}

// A package stops at the size its list announced.
TEST_F(UpdaterFlow, APackageLongerThanAnnouncedIsRefused)
{
    list(newerList("SIZE=2"));
    // 2049 bytes are one more than the two announced blocks, 2 x 1024 = 2048.
    server.route("/pkg/UpPRM2.exe", {200, QByteArray(2049, 'u'), 0, 10, LocalHttpServer::kNoLength});
    pressWhenShown(updater->offerDialog(), control<QPushButton>(*updater->offerDialog(), "MemoBut"));
    runCheck();
    EXPECT_EQ(updater->service().packageLimit(), 2048);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("\rEroare la actualizare!"));
    EXPECT_TRUE(folderFiles().isEmpty());

    // This many blocks would be about ten terabytes, so the limit stops at kMaxPackageBytes
    // whatever the list says. The service is asked directly, since runCheck would open the offer
    // with no press armed.
    list(newerList("SIZE=9999999999"));
    updater->service().checkForUpdate();
    EXPECT_EQ(updater->service().packageLimit(), UpdaterService::kMaxPackageBytes);
}

TEST_F(UpdaterFlow, InchideDuringTheDownloadStopsItAndLeavesNoPartialFile)
{
    list(newerList("SIZE=200"));
    server.route("/pkg/UpPRM2.exe", {200, QByteArray(200 * 1024, 'z'), 1024, 10});
    pressWhenShown(updater->offerDialog(), control<QPushButton>(*updater->offerDialog(), "MemoBut"));
    // Once some blocks have arrived, the user picks "Inchide." in the tray.
    QString tipAtClosing;
    auto* watch = new QTimer(updater.get());
    QObject::connect(watch, &QTimer::timeout, [this, watch, &tipAtClosing] {
        // Five blocks show that the download is under way. The timer stops first so that the
        // action is triggered once, and the tooltip is read right after it, before the run winds
        // down.
        if (control<QProgressBar>(*updater->statusWindow(), "Bar")->value() >= 5) {
            watch->stop();
            control<QAction>(*updater->trayIcon()->contextMenu(), "Opreste1")->trigger();
            tipAtClosing = updater->trayIcon()->toolTip();
        }
    });
    watch->start(5);
    runCheck();
    EXPECT_TRUE(ended);
    EXPECT_EQ(tipAtClosing, QStringLiteral("Inchidere Actualizare."));
    // A bar below 200 shows that the download was cut short and had not simply finished before the
    // stop.
    EXPECT_LT(control<QProgressBar>(*updater->statusWindow(), "Bar")->value(), 200);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty()) << folderFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(control<QTimer>(*updater->statusWindow(), "Closer")->isActive());
}

TEST_F(UpdaterFlow, TrayTooltipCountsKilobytes)
{
    list(newerList("SIZE=3"));
    server.route("/pkg/UpPRM2.exe", {200, QByteArray(3 * 1024, 'k'), 1024, 20});
    QStringList tips;
    auto* watch = new QTimer(updater.get());
    // The counts are replaced as the download goes on, so the tooltip is looked at every
    // millisecond, and a text is kept only when it differs from the last one.
    QObject::connect(watch, &QTimer::timeout, [this, &tips] {
        const QString t = updater->trayIcon()->toolTip();
        if (tips.isEmpty() || tips.last() != t)
            tips << t;
    });
    watch->start(1);
    pressWhenShown(updater->offerDialog(), control<QPushButton>(*updater->offerDialog(), "MemoBut"));
    runCheck();
    EXPECT_TRUE(tips.contains(QStringLiteral("Am preluat 1Kb...")));
    EXPECT_TRUE(tips.contains(QStringLiteral("Am preluat 2Kb...")));
    EXPECT_EQ(updater->trayIcon()->toolTip(), QStringLiteral("Finalizare actualizare..."));
}

TEST_F(UpdaterFlow, FewerThanFiveArgumentsEndWithoutARequest)
{
    // Dropping the last argument leaves four, one short of the five needed, so startRun ends the
    // run and does not start CheckUp.
    updater->setCommandLine(args.mid(0, 4));
    updater->startRun();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(control<QTimer>(*updater->offerDialog(), "CheckUp")->isActive());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdaterFlow, InchideBeforeTheCheckPreventsIt)
{
    list("[35]\nVER=3.0021\n");
    updater->startRun();
    ASSERT_TRUE(control<QTimer>(*updater->offerDialog(), "CheckUp")->isActive());
    control<QAction>(*updater->trayIcon()->contextMenu(), "Opreste1")->trigger();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(control<QTimer>(*updater->offerDialog(), "CheckUp")->isActive());
    // Gives the event loop time, in which a check still pending could reach the server and be
    // recorded.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests.isEmpty());
}

// The updater's windows are read by a screen reader as the program's are.
TEST_F(UpdaterFlow, EveryControlOfItsWindowsHasAName)
{
    widgets::nameControlsWhenShown(*qApp);
    UpdateOfferDialog offer;
    // Controls get their names when they are shown, so each window is shown and its events
    // processed before the check.
    for (QWidget* window : {static_cast<QWidget*>(updater.get()), static_cast<QWidget*>(&offer)}) {
        window->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(unnamedControls(window), QStringList()) << window->objectName().toStdString();
        window->hide();
    }
}
