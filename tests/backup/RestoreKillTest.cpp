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
    WriteArchive(archive, source, ProgressPort::none());
    const QString child = QCoreApplication::applicationDirPath() + "/backup_restore_child";

    for (const char* killAt : {"entry 2", "entry 5", "step 1", "step 2", "step 3"}) {
        DeleteFolder(data);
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

        EXPECT_EQ(RestoreData(program, ProgressPort::none(), archive), RestoreResult::Restored);
        EXPECT_EQ(names(data), names(source));
    }
}
