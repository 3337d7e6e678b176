// A restore killed at any moment leaves the data folder either as it was or
// completely restored, and the next restore works.
#include "backup/Archive.h"
#include "backup/BackupService.h"
#include "backup/FolderOps.h"
#include "platform/os/ProgressPort.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace backup;

namespace {

QStringList names(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
}

} // namespace

TEST(RestoreKill, KilledAnywhereTheDataFolderIsOldOrNewNeverAMix)
{
    Sandbox box;
    Program& program = box.program();
    const QString data = program.folders().dataInUse;
    const QString source = box.path("new");
    for (int i = 0; i < 6; ++i)
        Sandbox::writeFile(source + QString("/T%1.dbf").arg(i), QByteArray(20000 + i, char('a' + i)));
    const QString archive = box.path("new.pm2");
    writeArchive(archive, source, ProgressPort::none());
    const QString child = QCoreApplication::applicationDirPath() + "/backup_restore_child";

    for (const char* killAt : {"entry 2", "entry 5", "step 1", "step 2", "step 3"}) {
        deleteFolder(data);
        Sandbox::writeFile(data + "/Cereri.dbf", "old data");
        Sandbox::writeFile(data + "/PRM2.ini", "old settings");

        QProcess p;
        p.start(child, {program.folders().programFolder, data, archive});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray seen;
        while (!seen.contains(QByteArray(killAt)) && p.waitForReadyRead(10000))
            seen += p.readAllStandardOutput();
        ASSERT_TRUE(seen.contains(QByteArray(killAt))) << seen.toStdString();
        p.kill();
        p.waitForFinished();

        const QStringList now = names(data);
        const bool old = now == QStringList{"Cereri.dbf", "PRM2.ini"} && Sandbox::readFile(data + "/Cereri.dbf") == "old data";
        bool restored = now == names(source);
        for (const QString& n : now)
            restored = restored && Sandbox::readFile(data + "/" + n) == Sandbox::readFile(source + "/" + n);
        EXPECT_TRUE(old || restored) << "killed at " << killAt << ": " << now.join(',').toStdString();

        EXPECT_EQ(restoreData(program, ProgressPort::none(), archive), RestoreResult::Restored);
        EXPECT_EQ(names(data), names(source));
    }
}

// On a share without the atomic exchange a restore stopped between its two
// moves leaves the server's data only in DataBAK; the next start knows just
// the local data folder when it looks, and still puts the server's data back.
TEST(RestoreKill, AnInterruptedServerRestoreIsFinishedAtTheNextStart)
{
    Sandbox box;
    Program& program = box.program();
    const QString server = box.path("share/Data");
    Sandbox::writeFile(server + "/Cereri.dbf", "server data");
    const QString archive = box.path("new.pm2");
    Sandbox::writeFile(box.path("new/Cereri.dbf"), "restored");
    writeArchive(archive, box.path("new"), ProgressPort::none());

    const QString child = QCoreApplication::applicationDirPath() + "/backup_restore_child";
    QProcess p;
    p.start(child, {program.folders().programFolder, server, archive, QStringLiteral("2")});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray seen;
    while (!seen.contains("step 2") && p.waitForReadyRead(10000))
        seen += p.readAllStandardOutput();
    p.kill();
    p.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(program.folders().programFolder + "/Restaurare.pas"));

    // What a share without the exchange leaves after the first of its two moves.
    ASSERT_TRUE(moveFolder(server, box.path("share/DataBAK")));

    finishInterruptedRestore(program.folders());   // the data folder in use is the local one
    EXPECT_EQ(Sandbox::readFile(server + "/Cereri.dbf"), "server data");
    EXPECT_FALSE(QFileInfo::exists(program.folders().programFolder + "/Restaurare.pas"));

    program.folders().dataInUse = server;
    EXPECT_EQ(restoreData(program, ProgressPort::none(), archive), RestoreResult::Restored);
    EXPECT_EQ(Sandbox::readFile(server + "/Cereri.dbf"), "restored");
    EXPECT_EQ(Sandbox::readFile(box.path("share/DataBAK/Cereri.dbf")), "server data");
    EXPECT_FALSE(QFileInfo::exists(program.folders().programFolder + "/Restaurare.pas"));
}

// A DataBAK beside the server folder that cannot be replaced does not refuse
// the restore: the old data go to the program folder's DataBAK.
TEST(RestoreKill, AHeldDataBakBesideTheServerFallsBackToTheProgramFolder)
{
    Sandbox box;
    Program& program = box.program();
    const QString server = box.path("share/Data");
    Sandbox::writeFile(server + "/Cereri.dbf", "server data");
    Sandbox::writeFile(box.path("share/DataBAK/held.dbf"), "kept");
    Sandbox::writeFile(box.path("new/Cereri.dbf"), "restored");
    const QString archive = box.path("new.pm2");
    writeArchive(archive, box.path("new"), ProgressPort::none());
    const QString held = box.path("share/DataBAK/held.dbf");
    if (QProcess::execute("chattr", {"+i", held}) != 0)
        GTEST_SKIP() << "no immutable files here";
    program.folders().dataInUse = server;
    const RestoreResult result = restoreData(program, ProgressPort::none(), archive);
    QProcess::execute("chattr", {"-i", held});
    EXPECT_EQ(result, RestoreResult::Restored);
    EXPECT_EQ(Sandbox::readFile(server + "/Cereri.dbf"), "restored");
    EXPECT_EQ(Sandbox::readFile(program.folders().programFolder + "/DataBAK/Cereri.dbf"), "server data");
    EXPECT_EQ(Sandbox::readFile(held), "kept");
}
