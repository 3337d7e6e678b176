/*
 * Runs the startup sequence on a sandboxed program with hooks that record their calls, then
 * compares calls, status texts, messages and outcome with the path expected for local work, a
 * shared folder, a PostgreSQL server, an archive argument or a failing step. Settings and files
 * have to be in place before the run, because the sequence acts on them while it runs. The last
 * tests drive the same sequence through the splash window and check its timer, progress bar and
 * closing.
 */
#include "app/StartupSequence.h"
#include "platform/os/NameClaim.h"
#include "support/ClaimHolder.h"
#include "app/SplashWindow.h"
#include "support/FormTestSupport.h"
#include "support/PgServer.h"
#include "database/Schema.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Records which hooks ran, in order, so each test states the path it expects.
struct Recorder {
    // Holds hook names and, for some hooks, their arguments in one list, so a single comparison
    // checks order and values together.
    QStringList calls;
    QString status;
    QStringList statusTexts;
    // The lambdas capture this, so the Recorder has to stay at its address and outlive every
    // sequence or splash that holds these hooks.
    StartupHooks hooks()
    {
        StartupHooks h;
        // Makes a hook without arguments. The inner lambda keeps just the name pointer, which
        // stays valid because the callers below pass string literals.
        auto note = [this](const char* name) { return [this, name] { calls << QLatin1String(name); }; };
        // False lets the run go on; a test that returns true here gets the outcome HandedOff.
        h.runUpdatePackage = [this] { calls << QStringLiteral("runUpdatePackage"); return false; };
        h.registerBackupExtension = [this](const QString& ext, const QString&) { calls << QStringLiteral("register ") + ext; };
        // Keeps the file name without its folder, so the expected text does not depend on where
        // the sandbox lies.
        h.openBackupForWork = [this](const QString& a) { calls << QStringLiteral("open ") + QFileInfo(a).fileName(); return true; };
        h.createMissingTables = note("createMissingTables");
        h.createUsersFile = note("createUsersFile");
        h.loadSettings = note("loadSettings");
        h.pruneLog = note("pruneLog");
        h.writeInstalledFiles = note("writeInstalledFiles");
        h.upgradeSchema = note("upgradeSchema");
        // Reports positions 1 to 5 before it returns, which is where the splash test gets a bar
        // standing at 5.
        h.dailyPacking = [this](const std::function<void(int)>& progress) {
            calls << QStringLiteral("dailyPacking");
            for (int i = 1; i <= 5; ++i)
                progress(i);
        };
        // Status texts have their own list, so they do not turn up between the hook names in
        // calls.
        h.setStatusText = [this](const QString& t) { statusTexts << t; };
        h.showServerFolder = [this](const QString& f) { calls << QStringLiteral("server ") + f; };
        h.resetRequestCounter = note("resetRequestCounter");
        // Adds both texts bare, without a hook name, so they appear as two neighbouring items in
        // the expected order.
        h.setVersionTexts = [this](const QString& a, const QString& c) { calls << a << c; };
        h.startUpdater = note("startUpdater");
        h.showMainWindow = note("showMainWindow");
        // Really deletes the folder besides recording the call, because the first test checks that
        // the temporary folder is gone.
        h.removeTemporaryFolder = [this](const QString& f) {
            calls << QStringLiteral("removeTemporaryFolder");
            QDir(f).removeRecursively();
        };
        return h;
    }
};

struct Sequence : ::testing::Test {
    Sandbox box;
    Recorder rec;
    // Takes fresh hooks from rec on each call, but rec itself is not emptied: a test that runs
    // twice has to clear the calls or use a second Recorder.
    StartupSequence::Outcome run(const QStringList& args = {}) { return run(args, rec.hooks()); }
    // The hooks come by value and are moved into the sequence, so a test can change and reuse its
    // own copy. The sequence object is gone when this returns; what the tests check afterwards
    // lives in the sandbox.
    StartupSequence::Outcome run(const QStringList& args, StartupHooks hooks)
    {
        StartupSequence seq(box.program(), nullptr, std::move(hooks), args);
        return seq.run();
    }
    // One byte per file is enough, since the tests expect such a folder to be accepted by its file
    // names.
    void makeServer(const QString& folder, const QStringList& tables)
    {
        for (const QString& t : tables)
            Sandbox::writeFile(folder + QLatin1Char('/') + t, "x");
    }
};

} // namespace

TEST_F(Sequence, RunsEveryStepInOrderAndCleansUp)
{
    const os::ProgramFolders& f = box.program().folders();
    // After the run 3.pdf and 11.pdf must be gone while 12.pdf stays, so the pair 11 and 12 pins
    // the edge of what the cleanup takes.
    Sandbox::writeFile(f.programFolder + QStringLiteral("/3.pdf"), "x");
    Sandbox::writeFile(f.programFolder + QStringLiteral("/11.pdf"), "x");
    Sandbox::writeFile(f.programFolder + QStringLiteral("/12.pdf"), "x");
    EXPECT_EQ(run(), StartupSequence::Outcome::Finished);
    EXPECT_EQ(rec.calls, (QStringList{"runUpdatePackage", "register pm2", "createMissingTables", "createUsersFile",
                                      "loadSettings", "pruneLog", "writeInstalledFiles", "upgradeSchema", "dailyPacking",
                                      "resetRequestCounter", "versiunea  3.0021", "Permitra 3  ver.3.0021",
                                      "startUpdater", "showMainWindow", "removeTemporaryFolder"}));
    EXPECT_EQ(rec.statusTexts, QStringList{"Lucru local."});
    EXPECT_FALSE(QDir(f.tempFolder).exists());
    EXPECT_FALSE(QFile::exists(f.programFolder + QStringLiteral("/3.pdf")));
    EXPECT_FALSE(QFile::exists(f.programFolder + QStringLiteral("/11.pdf")));
    EXPECT_TRUE(QFile::exists(f.programFolder + QStringLiteral("/12.pdf")));
    EXPECT_TRUE(QDir(f.localData).exists());
    // TMP0 is the first candidate, and nothing stands in its way here; two later tests block it
    // and expect TMP1.
    EXPECT_EQ(box.program().enginePrivateFolder, f.programFolder + QStringLiteral("/TMP0"));
    const Settings& s = box.program().settings();
    // The version has to be stored in two places, the workstation settings and the local ones
    // under section 35.
    EXPECT_EQ(s.readWorkstationSetting(QStringLiteral("VER")), QStringLiteral("3.0021"));
    EXPECT_EQ(s.readWorkstationSetting(QStringLiteral("CALE")), f.programFolder);
    EXPECT_EQ(s.readLocalSetting(QStringLiteral("35"), QStringLiteral("VER")), QStringLiteral("3.0021"));
    EXPECT_TRUE(box.messages.messages.isEmpty());
}

TEST_F(Sequence, ServerFolderNeedsTheFourTablesButNotTheLog)
{
    const QString ok = box.path(QStringLiteral("srv"));
    // The mixed spelling, such as CERERI.DBF and urb.dbf, checks that case does not matter even on
    // a file system that tells it apart. Log.dbf is left out on purpose and must not be missed.
    makeServer(ok, {"CERERI.DBF", "Aut.dbf", "urb.dbf", "Regim.dbf"});
    box.program().settings().writeWorkstationSetting(QStringLiteral("SERVER"), ok);
    run();
    EXPECT_EQ(box.program().folders().dataInUse, ok);
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("server ") + ok));
    EXPECT_EQ(rec.statusTexts.last(), QStringLiteral("Lucru in retea: ") + ok);
    EXPECT_TRUE(box.messages.messages.isEmpty());
}

TEST_F(Sequence, IncompleteServerIsReportedAndTheRunStaysLocal)
{
    const QString bad = box.path(QStringLiteral("srv"));
    // There are four files here too, but Log.dbf stands where Regim.dbf should be, so merely
    // counting files would wrongly accept the folder.
    makeServer(bad, {"Cereri.dbf", "Aut.dbf", "Urb.dbf", "Log.dbf"});
    box.program().settings().writeWorkstationSetting(QStringLiteral("SERVER"), bad);
    run();
    // An ASSERT, because first() on an empty list is undefined.
    ASSERT_EQ(box.messages.messages.size(), 1);
    const RecordedMessage& m = box.messages.messages.first();
    EXPECT_EQ(m.title, QStringLiteral("Conectare server"));
    EXPECT_EQ(m.text, QStringLiteral("Baza de date ") + bad +
                          QStringLiteral("\rNU este accesibila sau este incompleta!\rVerificati conexiunea si baza si "
                                         "reporniti programul!"));
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.buttons, 4);
    EXPECT_TRUE(box.program().folders().worksLocally());
    EXPECT_EQ(rec.statusTexts.last(), QStringLiteral("Lucru local."));
    // Falling back to local work must leave the setting alone, so that a later start can try the
    // same server again.
    EXPECT_EQ(box.program().settings().readWorkstationSetting(QStringLiteral("SERVER")), bad);
}

// An office on a PostgreSQL server: the shared folder holds the settings, the
// database the tables; the server keeps its own tables in order, so neither
// the schema upgrade nor the daily packing runs.
TEST_F(Sequence, AServerAddressWorksOnTheDatabaseWithTheSharedFolder)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase(QStringLiteral("startup"));
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    const QString shared = box.path(QStringLiteral("shared"));
    QDir().mkpath(shared);
    {
        // A second sandbox plays the office that set up the server. It creates the tables and is
        // closed before the run, so the sequence finds a complete database but has to make its own
        // connection.
        Sandbox office;
        office.program().folders().dataInUse = shared;
        office.program().engine().connectServer(address, shared);
        createMissingTables(office.program());
    }
    const Settings& s = box.program().settings();
    s.writeWorkstationSetting(QStringLiteral("SERVER"), address);
    s.writeWorkstationSetting(QStringLiteral("SERVERFOLDER"), shared);
    EXPECT_EQ(run(), StartupSequence::Outcome::Finished);
    EXPECT_TRUE(box.messages.messages.isEmpty());
    EXPECT_EQ(box.program().folders().dataInUse, shared);
    EXPECT_NE(box.program().engine().server(), nullptr);
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("upgradeSchema")));
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("dailyPacking")));
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("showMainWindow")));
    // The tables belong in the database, so none may appear as files in the shared folder. The
    // name filter ignores case by default and would catch *.DBF as well.
    EXPECT_TRUE(QDir(shared).entryList({QStringLiteral("*.dbf")}, QDir::Files).isEmpty());
    // The status line names the server, not the shared folder.
    EXPECT_EQ(rec.statusTexts.last(), QStringLiteral("Lucru pe serverul: 127.0.0.1:%1/%2")
                                          .arg(pg->port())
                                          .arg(address.section(QLatin1Char('/'), -1)));
}

// A server that cannot be reached, or a database without the tables: the
// message names the server and why; "Da" works on the local data folder,
// "Nu" ends the run.
TEST_F(Sequence, AnUnreachableServerOffersTheLocalDataFolder)
{
    const QString shared = box.path(QStringLiteral("shared"));
    QDir().mkpath(shared);
    // Port 1 on the local machine is expected to have no listener, and connect_timeout limits the
    // wait to 5 seconds if the connection hangs instead of being refused.
    const QString address = QStringLiteral("postgresql://permitra@127.0.0.1:1/office?connect_timeout=5");
    const Settings& s = box.program().settings();
    s.writeWorkstationSetting(QStringLiteral("SERVER"), address);
    s.writeWorkstationSetting(QStringLiteral("SERVERFOLDER"), shared);
    struct Case {
        int answer;
        StartupSequence::Outcome outcome;
        bool mainWindow;
    };
    // Both answers run on the same sandbox, so messages, answers and calls are cleared on each
    // pass. Without that, the showMainWindow recorded after Yes would still be there when No is
    // checked.
    for (const Case& c : {Case{msg::Yes, StartupSequence::Outcome::Finished, true},
                          Case{msg::No, StartupSequence::Outcome::Ended, false}}) {
        SCOPED_TRACE(c.answer);
        box.messages.messages.clear();
        box.messages.answers.clear();
        // The answer has to be queued before the run, as the question is asked and answered inside
        // it.
        box.messages.answers.enqueue(c.answer);
        rec.calls.clear();
        EXPECT_EQ(run(), c.outcome);
        ASSERT_EQ(box.messages.messages.size(), 1);
        const RecordedMessage& m = box.messages.messages.first();
        EXPECT_EQ(m.title, QStringLiteral("Conectare server"));
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Serverul ") + address + QStringLiteral("\rNU este accesibil")))
            << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("nu poate fi contactat"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.endsWith(QStringLiteral("\rLucrati pe datele locale?")));
        EXPECT_EQ(m.buttons, msg::Da | msg::Nu);
        // Holds for both answers: even when the run ends, no half-made server connection or shared
        // folder may stay behind in the program.
        EXPECT_TRUE(box.program().folders().worksLocally());
        EXPECT_EQ(box.program().engine().server(), nullptr);
        EXPECT_EQ(rec.calls.contains(QStringLiteral("showMainWindow")), c.mainWindow);
    }
}

TEST_F(Sequence, ArchiveArgumentOpensItAndIgnoresTheServer)
{
    // The extension is written Pm2 to show that an archive is recognised whatever the case of its
    // letters.
    const QString archive = box.path(QStringLiteral("saved/15032026_0.Pm2"));
    Sandbox::writeFile(archive, "x");
    const QString srv = box.path(QStringLiteral("srv"));
    // This server folder is complete and would be accepted in a run without the archive, so the
    // local status texts below prove that the archive takes precedence.
    makeServer(srv, {"Cereri.dbf", "Aut.dbf", "Urb.dbf", "Regim.dbf"});
    box.program().settings().writeWorkstationSetting(QStringLiteral("SERVER"), srv);
    run({archive});
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("open 15032026_0.Pm2")));
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("register pm2")));
    // The full path is shown first, then the bare name with the extension in capitals. The hook
    // and openedBackup keep the spelling that was passed in.
    EXPECT_EQ(rec.statusTexts,
              (QStringList{QStringLiteral("Salvare: ") + archive, QStringLiteral("Lucru in salvarea: 15032026_0.PM2.")}));
    EXPECT_EQ(box.program().folders().openedBackup, archive);
    EXPECT_TRUE(box.messages.messages.isEmpty());
}

TEST_F(Sequence, OtherExistingFileIsIgnoredWithoutRegisteringTheAssociation)
{
    const QString doc = box.path(QStringLiteral("letter.rtf"));
    Sandbox::writeFile(doc, "x");
    // The file exists but is no archive, so work goes on locally. Registration is skipped as well,
    // unlike in the first test, which passes no arguments.
    run({doc, QStringLiteral("ignored")});
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("register pm2")));
    // Joined into one text because contains() on a list matches whole items and would miss "open
    // letter.rtf".
    EXPECT_FALSE(rec.calls.join(' ').contains(QStringLiteral("open ")));
    EXPECT_TRUE(box.program().folders().openedBackup.isEmpty());
    EXPECT_EQ(rec.statusTexts, QStringList{"Lucru local."});
}

TEST_F(Sequence, HandOffAndUnopenableArchiveEndAtOnce)
{
    StartupHooks h = rec.hooks();
    h.runUpdatePackage = [] { return true; };
    EXPECT_EQ(run({}, h), StartupSequence::Outcome::HandedOff);
    // Empty because the replaced hook records nothing and no later hook may run after a hand-off.
    EXPECT_TRUE(rec.calls.isEmpty());

    const QString archive = box.path(QStringLiteral("a.pm2"));
    Sandbox::writeFile(archive, "x");
    // Fresh hooks bring back the runUpdatePackage that returns false; with the one above, the run
    // would end before it reached the archive.
    h = rec.hooks();
    h.openBackupForWork = [](const QString&) { return false; };
    EXPECT_EQ(run({archive}, h), StartupSequence::Outcome::Ended);
    EXPECT_EQ(rec.calls, QStringList{"runUpdatePackage"});
}

TEST_F(Sequence, DatabaseErrorIsReportedAndGoesNoFurther)
{
    StartupHooks h = rec.hooks();
    // The exception leaves the hook inside run(), which has to turn it into a message and the
    // outcome Failed instead of letting it reach the caller.
    h.upgradeSchema = [] { throw std::runtime_error("Tabela Cereri.dbf este folosita de alt program."); };
    EXPECT_EQ(run({}, h), StartupSequence::Outcome::Failed);
    EXPECT_EQ(box.messages.errors, QStringList{"Tabela Cereri.dbf este folosita de alt program."});
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("dailyPacking")));
    // After a failed start the temporary folder is not cleaned up, unlike after the failures of
    // the updater and the main window in the next test.
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("removeTemporaryFolder")));
}

// The data are ready once the database steps are done: an updater that
// cannot be written or started is reported, and the clerk still gets the
// main window to work in instead of a program that ends at its start.
TEST_F(Sequence, AnUpdaterThatFailsIsReportedAndTheClerkStillWorks)
{
    StartupHooks h = rec.hooks();
    h.startUpdater = [] { throw std::runtime_error("updater"); };
    EXPECT_EQ(run({}, h), StartupSequence::Outcome::Finished);
    EXPECT_EQ(box.messages.errors, QStringList{"updater"});
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("showMainWindow")));
    EXPECT_EQ(rec.calls.last(), QStringLiteral("removeTemporaryFolder"));

    // A new Recorder, so that last() below speaks of the second run and cannot be met by the
    // removal recorded in the first.
    Recorder again;
    h = again.hooks();
    h.showMainWindow = [] { throw std::runtime_error("window"); };
    box.messages.errors.clear();
    EXPECT_EQ(run({}, h), StartupSequence::Outcome::Finished);
    EXPECT_EQ(box.messages.errors, QStringList{"window"});
    EXPECT_EQ(again.calls.last(), QStringLiteral("removeTemporaryFolder"));
}

TEST_F(Sequence, EnginePrivateFolderSkipsOnesThatCannotBeUsed)
{
    const QString prog = box.program().folders().programFolder;
    // A plain file where TMP0 would go cannot be removed as a folder.
    Sandbox::writeFile(prog + QStringLiteral("/TMP0"), "not a folder");
    // TMP1 holds a leftover but nobody claims it, so the run may empty it and take it.
    Sandbox::writeFile(prog + QStringLiteral("/TMP1/left.tmp"), "x");
    run();
    EXPECT_EQ(box.program().enginePrivateFolder, prog + QStringLiteral("/TMP1"));
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("/TMP1/left.tmp")));
}

TEST_F(Sequence, EnginePrivateFolderInUseElsewhereIsLeftAloneAndHeldForTheRun)
{
    const QString prog = box.program().folders().programFolder;
    Sandbox::writeFile(prog + QStringLiteral("/TMP0/theirs.tmp"), "x");
    {
        // Stands in for another running program. It lives until the block closes, so TMP0 stays
        // claimed for the whole run.
        ClaimHolder other({prog + QStringLiteral("/TMP0")});
        // Without a held claim the run would be free to empty TMP0, and the test would say nothing
        // about claims.
        ASSERT_TRUE(other.holds());
        run();
    }
    EXPECT_EQ(box.program().enginePrivateFolder, prog + QStringLiteral("/TMP1"));
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/TMP0/theirs.tmp")));
    // The sequence object is already destroyed, so the claim has to be kept by something that
    // outlasts it; a second take of TMP1 must therefore fail.
    EXPECT_FALSE(os::NameClaim::take(prog + QStringLiteral("/TMP1")).isHeld());
}

TEST(Splash, ShowsTitleVersionAndStartsTheSequenceOnItsTimer)
{
    Sandbox box;
    Recorder rec;
    SplashWindow splash(box.program(), rec.hooks(), {});
    expectCaptions(splash, {{"Form1", "Start..."},
                            {"Label2", "PERMITRA 3.0"},
                            {"Ver1", "ver. 3.0021"},
                            {"Label5", "Incarcare date"}});
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* timer = control<QTimer>(splash, "Timer1");
    EXPECT_EQ(timer->interval(), 1000);
    // Construction alone must not start the countdown; show() does, so the one-second interval
    // begins when the splash appears.
    EXPECT_FALSE(timer->isActive());
    splash.show();
    EXPECT_TRUE(timer->isActive());
    // Called directly instead of waiting for the timer, which keeps the test free of a real delay.
    splash.runSequence();
    EXPECT_TRUE(splash.finished());
    auto* bar = control<QProgressBar>(splash, "Bar1");
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(control<QLabel>(splash, "Label5")->text(), QStringLiteral("Verific baza de date ..."));
    EXPECT_FALSE(splash.isVisible());
}

// Esc or a close request during the start would end the program half-started:
// the splash ignores both until the sequence has handed over, and can be
// closed once a failed start left it up with its message.
TEST(Splash, EscAndCloseAreIgnoredUntilTheSequenceHandsOver)
{
    Sandbox box;
    Recorder rec;
    StartupHooks hooks = rec.hooks();
    // The hooks are passed to the constructor, so they have to exist before the splash does. The
    // pointer bridges that gap and must be set before tryToClose runs for the first time.
    SplashWindow* shown = nullptr;
    auto tryToClose = [&] {
        QTest::keyClick(shown, Qt::Key_Escape);
        shown->close();
    };
    // Tries to close in the middle of the sequence, the moment when a half-started program could
    // be left behind.
    hooks.createMissingTables = [&] { tryToClose(); rec.calls << QStringLiteral("createMissingTables"); };
    SplashWindow splash(box.program(), hooks, {});
    shown = &splash;
    // Esc on a QDialog normally ends in reject(), so a count of zero shows that no attempt got
    // through, and that the hand-over itself does not count as a rejection.
    QSignalSpy rejected(&splash, &QDialog::rejected);
    splash.show();
    tryToClose();
    EXPECT_TRUE(splash.isVisible());
    // A refused close must also leave the timer running, or the visible splash would wait for a
    // start that does not come.
    EXPECT_TRUE(control<QTimer>(splash, "Timer1")->isActive());
    splash.runSequence();
    EXPECT_TRUE(splash.finished());
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("showMainWindow")));
    EXPECT_EQ(rejected.count(), 0);

    Recorder other;
    StartupHooks failing = other.hooks();
    failing.upgradeSchema = [] { throw std::runtime_error("Tabela Cereri.dbf este folosita de alt program."); };
    SplashWindow stuck(box.program(), failing, {});
    QSignalSpy closed(&stuck, &QDialog::rejected);
    stuck.show();
    stuck.runSequence();
    // The same key that was ignored above has to work now, because the failed sequence has left
    // the splash unfinished.
    ASSERT_FALSE(stuck.finished());
    QTest::keyClick(&stuck, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}
