/*
 * Checks the desktop ports through their public calls: folder mapping, file names without regard
 * to case, the single running instance, file type registration, the folder picker and program
 * launching. All but the folder mapping test work in a Sandbox of their own. Where an answer comes
 * through the Qt event loop, that loop must be kept running: the signal spy and qWaitFor() do so
 * for the wake-up and for ended programs, and the modal dialog runs its own while a timer plays
 * the user.
 */
#include "platform/os/desktop/FileAssociation.h"
#include "platform/os/FileNames.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/desktop/QtPickers.h"
#include "platform/os/desktop/QtShell.h"
#include "platform/os/desktop/SingleInstance.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(ProgramFolders, MapTheOriginalFoldersOntoXdgFolders)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QStringLiteral("/home/ana"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/cfg"));
    // The slash at the end is dropped, so /opt/prm/ gives /opt/prm and the folders below it join
    // with a single slash.
    os::ProgramFolders f = os::ProgramFolders::forExecutableFolder(QStringLiteral("/opt/prm/"), env);
    EXPECT_EQ(f.programFolder, QStringLiteral("/opt/prm"));
    EXPECT_EQ(f.localData, QStringLiteral("/opt/prm/Data"));
    EXPECT_EQ(f.dataInUse, f.localData);
    EXPECT_EQ(f.tempFolder, QStringLiteral("/opt/prm/TEMP"));
    EXPECT_EQ(f.windowsFolder, QStringLiteral("/cfg/Permitra"));
    EXPECT_EQ(f.workstationSettingsFile(), QStringLiteral("/cfg/Permitra/workstation.ini"));
    EXPECT_EQ(f.systemTemp, QStringLiteral("/home/ana/.cache/Permitra/temp"));   // XDG_CACHE_HOME unset
    EXPECT_TRUE(f.worksLocally());
    // dataInUse can be moved after construction, and worksLocally() follows its present value.
    f.dataInUse = QStringLiteral("/mnt/server/data");
    EXPECT_FALSE(f.worksLocally());
}

TEST(FileNames, FoundWithoutRegardToCase)
{
    Sandbox box;
    Sandbox::writeFile(box.path(QStringLiteral("d/CERERI.DBF")), "x");
    EXPECT_EQ(os::findNoCase(box.path(QStringLiteral("d")), QStringLiteral("Cereri.dbf")), box.path(QStringLiteral("d/CERERI.DBF")));
    // With no match the path comes back spelled as asked, so the caller still has a usable name.
    EXPECT_EQ(os::findNoCase(box.path(QStringLiteral("d")), QStringLiteral("Aut.dbf")), box.path(QStringLiteral("d/Aut.dbf")));
    EXPECT_TRUE(os::isInsideNoCase(QStringLiteral("/opt/PRM/data/x.pm2"), QStringLiteral("/opt/prm/Data")));
    // The folder must match as a whole path part: DataBAK begins with Data but is not inside it.
    EXPECT_FALSE(os::isInsideNoCase(QStringLiteral("/opt/prm/DataBAK/x.pm2"), QStringLiteral("/opt/prm/Data")));
    EXPECT_TRUE(os::samePathNoCase(QStringLiteral("/a/B/"), QStringLiteral("/A/b")));
}

TEST(SingleInstance, SecondLaunchWakesTheFirst)
{
    Sandbox box;
    // Set before either instance exists, so both meet in the sandbox and not in the user's real
    // runtime folder.
    qputenv("XDG_RUNTIME_DIR", box.path(QStringLiteral("runtime")).toUtf8());
    os::SingleInstance first(QStringLiteral("Permitra 3"));
    EXPECT_FALSE(first.activateRunning());   // nobody yet: a start never finds itself
    ASSERT_TRUE(first.listen());
    QSignalSpy woken(&first, &os::SingleInstance::activationRequested);
    os::SingleInstance second(QStringLiteral("Permitra 3"));
    EXPECT_TRUE(second.activateRunning());
    // wait() counts signals that arrive while it runs, so the wake-up must come through the event
    // loop and not from inside activateRunning().
    EXPECT_TRUE(woken.wait(3000));
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(FileAssociation, RegistersOnceAndLeavesAnExistingOneAlone)
{
    Sandbox box;
    QProcessEnvironment env = box.environment();
    const QString mimeapps = box.path(QStringLiteral("config/mimeapps.list"));
    // The entry already there is not plain ASCII, so a rewrite of the list that lost the UTF-8
    // would show below.
    Sandbox::writeFile(mimeapps, QString::fromUtf8("[Default Applications]\ntext/plain=Ștefan.desktop\n").toUtf8());
    os::registerBackupExtension(QStringLiteral("pm2"), QStringLiteral("/opt/prm/PRM2"), env);
    const QString desktop = box.path(QStringLiteral("home/.local/share/applications/permitra-pm2file.desktop"));
    ASSERT_TRUE(QFile::exists(desktop));
    EXPECT_TRUE(Sandbox::readFile(desktop).contains("Exec=\"/opt/prm/PRM2\" %f"));
    const QByteArray list = Sandbox::readFile(mimeapps);
    EXPECT_TRUE(list.contains(QString::fromUtf8("text/plain=Ștefan.desktop").toUtf8()));   // others' entries kept
    EXPECT_TRUE(list.contains("application/x-permitra-pm2=permitra-pm2file.desktop"));

    // Already ours: nothing is written again, even for a program that moved.
    QFile::remove(desktop);
    // The entry left in mimeapps.list is enough to stop the call; the desktop file was deleted so
    // that a second write would be seen.
    os::registerBackupExtension(QStringLiteral("pm2"), QStringLiteral("/elsewhere/PRM2"), env);
    EXPECT_FALSE(QFile::exists(desktop));
}

// The folder it opens in is no choice: Enter at once chooses nothing, a
// folder the user went into or selected is the answer.
TEST(QtPickers, AFolderIsChosenOnlyWhenTheUserPickedOne)
{
    Sandbox box;
    QDir().mkpath(box.path(QStringLiteral("start/salvari")));
    struct Case { const char* what; std::function<void(QFileDialog*)> act; QString expected; };
    const Case cases[] = {
        {"Enter at once", [](QFileDialog* d) {
             QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
             // chooseFolder() blocks until the dialog closes, so a dialog that Enter left open has
             // to be rejected here.
             if (d->isVisible()) d->reject();
         }, QString()},
        {"typed a folder", [](QFileDialog* d) {
             QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), QStringLiteral("salvari"));
             QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
             if (d->isVisible()) d->reject();
         },
         box.path(QStringLiteral("start/salvari"))},
        {"cancelled", [](QFileDialog* d) { d->reject(); }, QString()},
    };
    for (const Case& c : cases) {
        // Armed before chooseFolder() because that call does not return while the dialog is up;
        // the timer fires inside the dialog's own event loop.
        QTimer::singleShot(200, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no folder dialog";
                return;
            }
            c.act(d);
        });
        os::QtPickers pickers;
        EXPECT_EQ(pickers.chooseFolder(nullptr, QStringLiteral("Alegeti"), box.path(QStringLiteral("start"))), c.expected) << c.what;
    }
}

TEST(QtShell, ARunProgramReportsItsEndAndWhetherItSucceeded)
{
    Sandbox box;
    os::QtShell shell;
    struct Case {
        const char* script;
        bool succeeded;
    };
    // A shell that kills itself has no exit code of its own, yet must count as a failure just like
    // exit 3.
    for (const Case& c : {Case{"echo done > out", true}, Case{"exit 3", false}, Case{"kill -9 $$", false}}) {
        SCOPED_TRACE(c.script);
        int calls = 0;
        // Starts as the opposite of what is expected, so a callback that never sets it cannot
        // pass.
        bool result = !c.succeeded;
        ASSERT_TRUE(shell.runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.script)},
                                     box.path(QString()), [&](bool ok) {
                                         ++calls;
                                         result = ok;
                                     }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 60000));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result, c.succeeded);
    }
    EXPECT_EQ(Sandbox::readFile(box.path(QStringLiteral("out"))), QByteArray("done\n")) << "run in the folder given";

    // A program that cannot start ends as a failure, once.
    int calls = 0;
    bool result = true;
    // True does not mean that the program started: the failed start is reported through the
    // callback, like any other end.
    ASSERT_TRUE(shell.runProgram(box.path(QStringLiteral("no-such-program")), {}, box.path(QString()), [&](bool ok) {
        ++calls;
        result = ok;
    }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 60000));
    // One more round of events gives a second callback the chance to show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
}
