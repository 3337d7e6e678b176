// BackupDialog, the restore and the opening of an archive for work, driven through
// the fake ports of a sandboxed program.
#include "backup/Archive.h"
#include "backup/BackupService.h"
#include "backup/FolderOps.h"
#include "platform/os/ProgressPort.h"
#include "shared/ProgressWindow.h"
#include "backup/ui/BackupDialog.h"
#include "platform/os/Failure.h"
#include "support/FormTestSupport.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ServerMigration.h"
#include "platform/os/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace backup;

namespace {

// A table file with its production-index flag set.
QByteArray indexedTable(char fill)
{
    // The size of 32 matters because the flag sits at offset 28 of this first block. With 500 fill
    // bytes and the closing 0x1a the file is 533 bytes long, and the fill character lets a test
    // tell one table from another.
    QByteArray t(32, '\0');
    t[0] = 0x03;
    t[28] = 0x01;
    return t + QByteArray(500, fill) + "\x1a";
}

// Sorted by name with case counting, so capitals come first: "CERERI.MDX" before "Cereri.dbf", and
// "gol.txt" after "PRM2.ini". Expected lists have to be written in that order. A folder that does
// not exist gives an empty list, the same as an empty one.
QStringList names(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

// Keeps the order in which listArchive reports the entries, so the exact list comparisons in the
// tests check the order as well as the names.
QStringList archiveNames(const QString& archive)
{
    QStringList out;
    for (const ArchiveEntry& e : listArchive(archive))
        out << e.name;
    return out;
}

// Folders the program cannot delete, even for root (then with the immutable
// attribute); undone when the test ends.
class Undeletable {
public:
    // Writing "held" creates the folder and makes it non-empty. Removing it then needs write
    // permission on the folder, which the read and execute mode takes away. Permission bits do not
    // stop root, hence the immutable attribute there. chattr can fail, for instance on a file
    // system without that attribute, and ok_ then stays false.
    explicit Undeletable(const QString& folder) : folder_(folder)
    {
        Sandbox::writeFile(folder + "/held", "x");
        if (geteuid() == 0)
            ok_ = QProcess::execute("chattr", {"+i", folder}) == 0;
        else
            ok_ = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Gives the folder back its normal state, without which a later cleanup could not remove it
    // either. It runs even when the constructor did not succeed.
    ~Undeletable()
    {
        if (geteuid() == 0)
            QProcess::execute("chattr", {"-i", folder_});
        else
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Ask this before relying on the folder: when it is false the folder may still be deletable
    // and the test would prove nothing.
    bool ok() const { return ok_; }
private:
    QString folder_;
    bool ok_ = false;
};

class BackupForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program reports its progress to this window, so the later contor.isVisible() checks
        // tell whether an operation closed its progress display on the way out.
        program().ports().progress = &contor;
        data = program().folders().dataInUse;
        // The four files cover the cases a backup tells apart: a table with its index flag set,
        // the index file itself with its name in another letter case, the settings, and an empty
        // file. A save is expected to keep the table and PRM2.ini alone.
        Sandbox::writeFile(data + "/Cereri.dbf", indexedTable('C'));
        Sandbox::writeFile(data + "/CERERI.MDX", "index pages");
        Sandbox::writeFile(data + "/PRM2.ini", "[CONST]\r\nLASTPACK=46000\r\n");
        Sandbox::writeFile(data + "/gol.txt", "");
    }
    Program& program() { return box.program(); }
    // Gives an empty record when nothing was shown, so a missing message fails the comparison that
    // follows; calling last() on an empty list is not allowed.
    RecordedMessage last() const { return box.messages.messages.isEmpty() ? RecordedMessage{} : box.messages.messages.last(); }

    // An archive of a folder holding the given files.
    QString archiveOf(const QString& name, const QMap<QString, QByteArray>& files)
    {
        // The source folder gets the prefix "src-" and stays beside the archive: "first" gives the
        // folder src-first and the file first.pm2. Each name should be used once per test, or
        // files of an earlier call would be packed again.
        const QString folder = box.path("src-" + name);
        for (auto it = files.begin(); it != files.end(); ++it)
            Sandbox::writeFile(folder + "/" + it.key(), it.value());
        const QString archive = box.path(name + ".pm2");
        writeArchive(archive, folder, ProgressPort::none());
        return archive;
    }

    // The order of these members matters: form is built from box.program(), so box has to come
    // first, and as members are destroyed in reverse, the form and the progress window go before
    // the sandbox.
    Sandbox box;
    ProgressWindow contor;
    BackupDialog form{box.program()};
    QString data;
};

} // namespace

TEST_F(BackupForm, NamesAndCaptions)
{
    expectCaptions(form, {{"Form6", "Copie - inlocuieste baza de date"},
                          {"SaveBut", "Salveaza o copie a datelor"},
                          {"LoadBut", "Incarca o salvare anterioara"}});
}

TEST_F(BackupForm, SaveDateStoresTablesWithoutIndexesAndLeavesTheDataAsTheyWere)
{
    box.pickers.answers << box.path("out/copie");   // no extension: ".pm2" is added
    // The target folder has to exist beforehand, since a save into a missing folder ends in
    // os::Failure.
    QDir().mkpath(box.path("out"));
    form.saveBackup();

    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_EQ(last().title, "Informatie");
    EXPECT_EQ(last().text, "Salvare incheiata cu succes !");
    EXPECT_EQ(last().kind, msg::Information);
    EXPECT_EQ(box.pickers.titles, QStringList{"Unde salvam datele ?"});
    const QString archive = box.path("out/copie.pm2");
    // The index pages and the zero-length gol.txt are left out.
    EXPECT_EQ(archiveNames(archive), (QStringList{"Cereri.dbf", "PRM2.ini"}));

    QDir().mkpath(box.path("back"));
    ASSERT_TRUE(extractArchive(archive, box.path("back"), ProgressPort::none()));
    // The index is not in the archive, so the stored table must not claim to have one: byte 28
    // goes from 1 to 0. The change belongs to the archived copy alone, and the next line compares
    // the table in use byte for byte with what SetUp wrote.
    EXPECT_EQ(Sandbox::readFile(box.path("back/Cereri.dbf"))[28], '\0');
    EXPECT_EQ(Sandbox::readFile(data + "/Cereri.dbf"), indexedTable('C'));
    EXPECT_TRUE(QFileInfo::exists(data + "/CERERI.MDX"));

    const QString temp = program().folders().systemTemp;
    // No name containing "GMT" may remain in the temporary folder after a save; the failing saves
    // below check the same.
    EXPECT_TRUE(names(temp).filter("GMT").isEmpty());
    // In Qt's permission flags 0x0070 is the group and 0x0007 is everybody else, so the mask
    // requires that neither has any access to the temporary folder.
    EXPECT_EQ(QFileInfo(temp).permissions() & 0x0077, QFileDevice::Permissions{});
    EXPECT_FALSE(contor.isVisible());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(BackupForm, SaveDateRefusesTheDataFoldersInAnyLetterCase)
{
    const QString local = program().folders().localData;
    // Only the last part of the path is put in capitals, so a folder ending in /Data is also tried
    // as /DATA. The refusal therefore cannot depend on an exact match of the text.
    const QString otherCase = QFileInfo(local).absolutePath() + "/" + QFileInfo(local).fileName().toUpper();
    for (const QString& target : {otherCase + "/x.pm2", data + "/x.pm2"}) {
        // Emptied on each pass so that the count of 1 below refers to this target alone.
        box.messages.messages.clear();
        box.pickers.answers << target;
        form.saveBackup();
        ASSERT_EQ(box.messages.messages.size(), 1) << target.toStdString();
        EXPECT_EQ(last().title, "Salvare date");
        EXPECT_EQ(last().text, "\rNu puteti salva aici!");
        EXPECT_EQ(last().kind, msg::Error);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    box.messages.messages.clear();
    form.saveBackup();   // the dialog cancelled
    EXPECT_TRUE(box.messages.messages.isEmpty());
}

TEST_F(BackupForm, SaveDateOverAnExistingFileAsksFirst)
{
    const QString target = box.path("out/old.pm2");
    Sandbox::writeFile(target, "older backup");

    box.pickers.answers << target;
    box.messages.answers << msg::No;
    form.saveBackup();
    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_EQ(last().title, "Atentionare");
    EXPECT_EQ(last().text, "Vreti sa inlocuiti salvarea " + target + "?");
    EXPECT_EQ(last().buttons, msg::Da | msg::Nu);
    // Answering No leaves the old file exactly as it was, and the question is the only message.
    EXPECT_EQ(Sandbox::readFile(target), "older backup");

    box.pickers.answers << target;
    box.messages.answers << msg::Yes;
    form.saveBackup();
    EXPECT_EQ(last().text, "Salvare incheiata cu succes !");
    // Two entries, the table and PRM2.ini, show that the old text was replaced by a real archive.
    EXPECT_EQ(archiveNames(target).size(), 2);

    // A "file" that cannot be deleted.
    const QString folderNamed = box.path("out/dir.pm2");
    // Writing a file below it turns dir.pm2 into a non-empty folder, which deleting as a file
    // cannot remove. The user agrees to the replacement and still gets the error message.
    Sandbox::writeFile(folderNamed + "/inside", "x");
    box.pickers.answers << folderNamed;
    box.messages.answers << msg::Yes;
    form.saveBackup();
    EXPECT_EQ(last().title, "Salvare");
    EXPECT_EQ(last().text, "Fisierul " + folderNamed + " nu poate fi sters?");
}

TEST_F(BackupForm, NothingToBackUp)
{
    // Everything from SetUp goes and a zero-length table takes its place. Empty files are not
    // stored, so there is nothing to put in an archive even though the folder is not empty.
    for (const QString& n : names(data))
        QFile::remove(data + "/" + n);
    Sandbox::writeFile(data + "/gol.dbf", "");
    box.pickers.answers << box.path("x.pm2");
    form.saveBackup();
    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_EQ(last().title, "Salvare");
    EXPECT_EQ(last().text, "Nu pot scrie pe harddisk!!");
    EXPECT_FALSE(QFileInfo::exists(box.path("x.pm2")));
    EXPECT_TRUE(names(program().folders().systemTemp).filter("GMT").isEmpty());
    EXPECT_FALSE(contor.isVisible());

    // Called directly, backupToFile shows the same message by itself and returns false, so a
    // caller need not report this case again.
    EXPECT_FALSE(form.backupToFile(box.path("y.pm2")));
    EXPECT_EQ(last().text, "Nu pot scrie pe harddisk!!");
}

TEST_F(BackupForm, SaveDateThatCannotWriteEndsInTheErrorReportWithEverythingCleanedUp)
{
    // A visible, active main window stands behind the dialog, so that the check after the
    // exception can tell whether it was left disabled.
    QWidget mainWindow;
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    form.show();
    box.pickers.answers << box.path("no/such/folder/x.pm2");
    // A target that cannot be written leaves saveBackup as an exception, not as a message box. The
    // checks after it require the dialog and progress window to be hidden and the temporary files
    // gone on this path too.
    EXPECT_THROW(form.saveBackup(), os::Failure);
    EXPECT_TRUE(box.messages.messages.isEmpty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(contor.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(names(program().folders().systemTemp).filter("GMT").isEmpty());
}

TEST_F(BackupForm, ClosingBackupWritesOverTheOpenedArchiveOnlyWhenComplete)
{
    const QString target = box.path("saved/closing.pm2");
    Sandbox::writeFile(target, "");   // the caller's writability probe
    // Unlike saveBackup, this call neither asks before replacing an existing file nor announces
    // success: the empty file is overwritten and no message appears.
    EXPECT_TRUE(form.backupToFile(target));
    EXPECT_EQ(archiveNames(target), (QStringList{"Cereri.dbf", "PRM2.ini"}));
    EXPECT_TRUE(box.messages.messages.isEmpty());

    EXPECT_THROW(form.backupToFile(box.path("no/such/folder/x.pm2")), os::Failure);
    EXPECT_FALSE(contor.isVisible());
    EXPECT_TRUE(names(program().folders().systemTemp).filter("GMT").isEmpty());
}

TEST_F(BackupForm, LoadDateKeepsThePreviousDataInDataBAK)
{
    // The engine's private folder has a TMP name like the restore's own working folders and is in
    // use, so the restore has to clean up its own without touching this one.
    program().enginePrivateFolder = program().folders().programFolder + "/TMP0";
    Sandbox::writeFile(program().enginePrivateFolder + "/engine.tmp", "in use");
    const QString first = archiveOf("first", {{"Cereri.dbf", "first restore"}, {"PRM2.ini", "[35]"}});
    // This archive has no PRM2.ini on purpose. After the second restore the data folder must hold
    // Cereri.dbf alone, which proves that the folder is replaced and not merged with the earlier
    // files.
    const QString second = archiveOf("second", {{"Cereri.dbf", "second restore"}});
    const QString bak = program().folders().programFolder + "/DataBAK";

    box.messages.answers << msg::Yes;
    box.pickers.answers << first;
    form.restoreBackup();
    // The two messages are the question before the restore and the result after it.
    ASSERT_EQ(box.messages.messages.size(), 2);
    EXPECT_EQ(box.messages.messages[0].title, "Incarcare date");
    EXPECT_EQ(box.messages.messages[0].buttons, msg::Da | msg::Nu);
    EXPECT_EQ(last().title, "Informatie");
    EXPECT_EQ(last().text, "Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !");
    EXPECT_TRUE(form.restoreCompleted());
    EXPECT_EQ(box.pickers.titles, QStringList{"Indicati o salvare Permitra 3!"});
    EXPECT_EQ(names(data), (QStringList{"Cereri.dbf", "PRM2.ini"}));
    EXPECT_EQ(Sandbox::readFile(data + "/Cereri.dbf"), "first restore");
    // All four original files are here, also the index and the empty file that a backup would
    // skip, because the previous data folder is kept whole.
    EXPECT_EQ(names(bak), (QStringList{"CERERI.MDX", "Cereri.dbf", "PRM2.ini", "gol.txt"}));

    // A second restore replaces DataBAK with the data just before it.
    box.messages.answers << msg::Yes;
    box.pickers.answers << second;
    form.restoreBackup();
    EXPECT_EQ(last().title, "Informatie");
    EXPECT_EQ(names(data), QStringList{"Cereri.dbf"});
    EXPECT_EQ(Sandbox::readFile(data + "/Cereri.dbf"), "second restore");
    // DataBAK keeps one generation: the four original files are gone and the result of the first
    // restore has taken their place.
    EXPECT_EQ(names(bak), (QStringList{"Cereri.dbf", "PRM2.ini"}));
    EXPECT_EQ(Sandbox::readFile(bak + "/Cereri.dbf"), "first restore");

    // Only the engine's folder is left of the TMP folders.
    EXPECT_EQ(names(program().folders().programFolder).filter("TMP"), QStringList{"TMP0"});
    EXPECT_TRUE(QFileInfo::exists(program().enginePrivateFolder + "/engine.tmp"));
}

TEST_F(BackupForm, LoadDateFailuresLeaveTheDataUntouched)
{
    const QString zero = box.path("zero.pm2");
    Sandbox::writeFile(zero, QByteArray(4, '\0'));   // an entry count of 0
    const QString broken = archiveOf("broken", {{"Cereri.dbf", QByteArray(5000, 'x')}});
    QByteArray cut = Sandbox::readFile(broken);
    // Without its last 10 bytes the archive ends too early, so the failure appears during reading
    // and not from a missing file or an empty list.
    cut.chop(10);
    Sandbox::writeFile(broken, cut);
    // Taken before the loop, so both failed restores are compared with the same untouched state.
    const QStringList before = names(data);

    for (const QString& archive : {zero, broken}) {
        box.messages.messages.clear();
        box.messages.answers << msg::Yes;
        box.pickers.answers << archive;
        form.restoreBackup();
        ASSERT_EQ(box.messages.messages.size(), 2) << archive.toStdString();
        EXPECT_EQ(last().title, "Restaurare date");
        EXPECT_EQ(last().text, "Restaurare esuata!");
        EXPECT_EQ(last().kind, msg::Error);
        EXPECT_FALSE(form.restoreCompleted());
        EXPECT_EQ(names(data), before);
        EXPECT_EQ(Sandbox::readFile(data + "/Cereri.dbf"), indexedTable('C'));
        // A failed restore must not leave a DataBAK behind, nor any TMP folder in the program
        // folder.
        EXPECT_FALSE(QFileInfo::exists(program().folders().programFolder + "/DataBAK"));
        EXPECT_TRUE(names(program().folders().programFolder).filter("TMP").isEmpty());
        EXPECT_FALSE(contor.isVisible());
    }

    box.messages.messages.clear();
    box.messages.answers << msg::Yes;
    // A file that does not exist gets its own message with the path, distinct from the general
    // failure for a damaged archive.
    box.pickers.answers << box.path("missing.pm2");
    form.restoreBackup();
    EXPECT_EQ(last().title, "Eroare");
    EXPECT_EQ(last().text, "Salvarea " + box.path("missing.pm2") + " nu exista !");

    box.messages.messages.clear();
    // The earlier restores have filled this list. It is emptied so that the last check can show
    // that answering No ends the restore before a file is asked for.
    box.pickers.titles.clear();
    box.messages.answers << msg::No;
    form.restoreBackup();
    EXPECT_EQ(box.messages.messages.size(), 1);
    EXPECT_TRUE(box.pickers.titles.isEmpty());
}

// The save dialog proposes the next free closing-backup name in the backup
// folder and the restore's open dialog starts there; without that folder both
// start in the home folder.
TEST_F(BackupForm, TheChoosersStartInTheBackupFolder)
{
    const QString backups = box.path("Salvari_Date");
    // Number 0 of that day is taken, so the proposal must be 15032026_1.pm2. The expected name
    // also relies on the program seeing 15.03.2026 as the current day.
    Sandbox::writeFile(backups + "/15032026_0.pm2", "earlier");
    for (const QString& folder : {backups, box.path("missing")}) {
        box.pickers.starts.clear();
        // showBackupDialog does not return until the dialog closes, so the clicks are queued first
        // and run from its event loop. No picker answers are given: both choosers count as
        // cancelled and only their starting places are recorded. reject() then ends the dialog.
        QTimer::singleShot(0, &form, [this] {
            control<QPushButton>(form, "SaveBut")->click();
            // The restore asks its question before opening the chooser; without this Yes the
            // second starting place would not be recorded.
            box.messages.answers << msg::Yes;
            control<QPushButton>(form, "LoadBut")->click();
            form.reject();
        });
        form.showBackupDialog(folder);
        const QString home = QDir::homePath();
        EXPECT_EQ(box.pickers.starts,
                  folder == backups ? QStringList({backups + "/15032026_1.pm2", backups}) : QStringList({home, home}));
    }
}

TEST_F(BackupForm, ShowBackupDialogDisablesLoadButInsideAnArchiveAndEscClosesIt)
{
    // The first pass has no opened archive and LoadBut must be enabled; the second works inside
    // work.pm2 and it must be disabled. SaveBut stays enabled in both.
    for (const QString& opened : {QString(), box.path("work.pm2")}) {
        program().folders().openedBackup = opened;
        QTimer::singleShot(0, &form, [this] { QTest::keyClick(&form, Qt::Key_Escape); });
        // Accepting gives a result other than Rejected, so a dialog that ignores Esc fails the
        // test instead of hanging it.
        QTimer::singleShot(5000, &form, &QDialog::accept);   // only if Esc did nothing
        EXPECT_FALSE(form.showBackupDialog(box.path("Salvari_Date")));
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(control<QPushButton>(form, "LoadBut")->isEnabled(), opened.isEmpty());
        EXPECT_TRUE(control<QPushButton>(form, "SaveBut")->isEnabled());
    }
    EXPECT_EQ(control<QPushButton>(form, "SaveBut")->text(), "Salveaza o copie a datelor");
    EXPECT_EQ(control<QPushButton>(form, "LoadBut")->text(), "Incarca o salvare anterioara");
}

TEST_F(BackupForm, OpenBackupForWorkSkipsAWorkingFolderThatCannotBeDeleted)
{
    const QString archive = archiveOf("work", {{"Cereri.dbf", "in the archive"}});
    const QString temp = program().folders().systemTemp;
    // openBackupForWork changes the current folder of the whole process, so the old one is kept
    // here and put back at the end for the tests that follow.
    const QString previous = QDir::currentPath();
    {
        // DIR1 is the first working folder to be tried. As it cannot be cleared, the program must
        // move on to DIR2 without showing a message. The enclosing block makes the folder
        // deletable again as soon as the archive is open.
        Undeletable dir1(temp + "/DIR1");
        if (!dir1.ok())
            GTEST_SKIP() << "cannot make a folder undeletable here";
        ASSERT_TRUE(openBackupForWork(program(), contor, archive));
    }
    const os::ProgramFolders& f = program().folders();
    EXPECT_EQ(f.programFolder, temp + "/DIR2");
    EXPECT_EQ(f.localData, temp + "/DIR2/Data");
    // From here on the program works on the extracted copy: program folder, local data and data in
    // use all lie under DIR2, while openedBackup remembers the archive they came from.
    EXPECT_EQ(f.dataInUse, f.localData);
    EXPECT_EQ(f.openedBackup, archive);
    EXPECT_TRUE(f.worksLocally());
    EXPECT_EQ(Sandbox::readFile(f.dataInUse + "/Cereri.dbf"), "in the archive");
    EXPECT_EQ(QDir::currentPath(), f.programFolder);
    EXPECT_EQ(QFileInfo(f.programFolder).permissions() & 0x0077, QFileDevice::Permissions{});
    EXPECT_TRUE(box.messages.messages.isEmpty());
    QDir::setCurrent(previous);
}

TEST_F(BackupForm, OpenBackupForWorkWithoutAWorkingFolderEndsTheProgram)
{
    const QString temp = program().folders().systemTemp;
    const QString programFolder = program().folders().programFolder;
    // With a plain file in place of the temporary folder, no working folder can be created under
    // any number.
    deleteFolder(temp);
    Sandbox::writeFile(temp, "a file where the folder should be");
    // any.pm2 was never created, yet the message is about the temporary folder: the working folder
    // is prepared before the archive is looked at.
    EXPECT_FALSE(openBackupForWork(program(), contor, box.path("any.pm2")));
    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_EQ(last().title, "Deschidere Salvare");
    EXPECT_EQ(last().text, "\rNu pot scrie in " + temp + " !");
    // A failed opening must leave the program's folders as they were, with no archive recorded as
    // opened.
    EXPECT_EQ(program().folders().programFolder, programFolder);
    EXPECT_TRUE(program().folders().openedBackup.isEmpty());
}

TEST_F(BackupForm, AnInterruptedRestoreWithoutDataFolderGetsDataBAKBack)
{
    const QString bak = program().folders().programFolder + "/DataBAK";
    // Reproduces the state of a restore stopped halfway: the old data already moved to DataBAK and
    // nothing yet in the data folder. Finishing it moves DataBAK back, so that name is gone
    // afterwards.
    ASSERT_TRUE(moveFolder(data, bak));
    finishInterruptedRestore(program().folders());
    EXPECT_EQ(Sandbox::readFile(data + "/Cereri.dbf"), indexedTable('C'));
    EXPECT_FALSE(QFileInfo::exists(bak));

    // With a data folder in place DataBAK is the previous data and stays.
    Sandbox::writeFile(bak + "/Cereri.dbf", "previous");
    finishInterruptedRestore(program().folders());
    EXPECT_EQ(Sandbox::readFile(bak + "/Cereri.dbf"), "previous");
}

TEST(BackupNames, TheNextNameTakesTheSmallestFreeNumber)
{
    Sandbox s;
    const QString folder = s.path(QStringLiteral("b"));
    const QDate day(2026, 3, 5);
    // The name is day, month and year in eight digits, then the number: 5 March 2026 gives
    // 05032026_0.
    EXPECT_EQ(backup::nextBackupName(folder, day), folder + QStringLiteral("/05032026_0.pm2"));
    Sandbox::writeFile(folder + QStringLiteral("/05032026_0.pm2"), "x");
    Sandbox::writeFile(folder + QStringLiteral("/05032026_1.pm2"), "x");
    // A file of another day must not count. Numbers 0 and 1 are taken for the 5th, so the next is
    // 2, although the 4th already has a 2.
    Sandbox::writeFile(folder + QStringLiteral("/04032026_2.pm2"), "x");
    EXPECT_EQ(backup::nextBackupName(folder, day), folder + QStringLiteral("/05032026_2.pm2"));
    // Leaves 1 in use and 0 free. The answer goes back to 0, so gaps are filled and the number is
    // not simply the highest plus one.
    QFile::remove(folder + QStringLiteral("/05032026_0.pm2"));
    EXPECT_EQ(backup::nextBackupName(folder, day), folder + QStringLiteral("/05032026_0.pm2"));
}

// A backup of an office on a PostgreSQL server: the shared folder's files and
// the server's tables as dBASE files (a stale table left in the folder giving
// way), the counters in PRM2.ini; the archive opens as a data folder, and
// moves back onto a server with every value.
TEST(ServerOfficeBackup, HoldsTheServersTablesAsDbaseFiles)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase("backup");
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    Sandbox box;
    Program& program = box.program();
    const QString shared = box.path("shared");
    QDir().mkpath(shared);
    program.folders().dataInUse = shared;
    // The shared path is given along with the address, so the table created below by its path
    // under that folder lives on the server, while ordinary files stay in the folder.
    program.engine().connectServer(address, shared);
    Sandbox::writeFile(shared + "/PRM2.ini", "[CONST]\r\nPRIMARIA=Sebes\r\n");
    Sandbox::writeFile(shared + "/ModelAut.rtf", "{\\rtf1 model}");
    const QString cereri = "\"" + shared + "/Cereri.dbf\"";
    // Runs one statement on the program's engine; the values in params fill the question marks in
    // order.
    auto exec = [&](const QString& sql, const QVariantList& params = {}) {
        db::Query q(program.engine());
        q.sql << sql;
        q.params = params;
        q.exec();
    };
    exec("CREATE TABLE " + cereri + " (IDCERERE DECIMAL(10,0), SUBSEMN CHAR(60), DATACERE DATE)");
    // The first row tests a letter outside ASCII and a date, the second tests empty fields: NULL
    // must come back as empty text, not as a zero or a made-up date.
    exec("INSERT INTO " + cereri + " VALUES (7, ?, \"02.03.2026\"), (8, NULL, NULL)", {QString::fromUtf8("ŞTEFAN")});
    // Taking 9 makes 10 the next number, and that is the value the backup has to write under INDEX
    // in PRM2.ini.
    ASSERT_EQ(program.engine().takeServerCounter("IDCERERE", 9).value(), 9);
    // What the folder held before the move: no longer the office's rows.
    Sandbox::writeFile(shared + "/CERERI.DBF", "stale");

    const QString target = box.path("saved/office.pm2");
    QDir().mkpath(box.path("saved"));
    // This is the free function, which takes the program and a progress port and needs no dialog.
    ASSERT_TRUE(backupToFile(program, program.progress(), target));
    EXPECT_EQ(archiveNames(target), (QStringList{"Cereri.dbf", "ModelAut.rtf", "PRM2.ini"}));

    const QString opened = box.path("opened");
    QDir().mkpath(opened);
    QString error;
    ASSERT_TRUE(extractArchive(target, opened, ProgressPort::none(), &error)) << error.toStdString();
    // This query is not given the program's engine, which is connected to the server; it addresses
    // the table by its path in the extracted folder.
    db::Query q;
    q.sql << "SELECT * FROM \"" + opened + "/Cereri.dbf\" ORDER BY IDCERERE";
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << q.fieldByName("IDCERERE").asString() + "|" + q.fieldByName("SUBSEMN").asString() + "|" +
                    q.fieldByName("DATACERE").asString();
    EXPECT_EQ(rows, (QStringList{QString::fromUtf8("7|ŞTEFAN|02.03.2026"), "8||"}));
    // The setting that was in the shared PRM2.ini survives next to the counter added by the
    // backup.
    EXPECT_EQ(os::IniFile::read(opened + "/PRM2.ini", "CONST", "PRIMARIA"), "Sebes");
    EXPECT_EQ(os::IniFile::read(opened + "/PRM2.ini", "INDEX", "IDCERERE"), "10");
    EXPECT_EQ(Sandbox::readFile(shared + "/CERERI.DBF"), "stale") << "the shared folder itself is left alone";

    const QString again = pg->freshDatabase("restored");
    // Goes into a second, fresh database, so the two rows counted can come only from the extracted
    // folder.
    const db::MigrationResult back = db::migrateFolderToServer(opened, again);
    EXPECT_EQ(back.rows, 2);
}
