// Starts the real PRM2 from a temporary program folder, as a clerk would.
#include "platform/os/IniFile.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// PRM_BINARY_DIR must be set by whoever runs the test; unset, it reads as empty and the path
// begins at /bin.
QString builtProgram(const char* name)
{
    return qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/") + QLatin1String(name);
}

// PRM2 starts its updater detached; a test ends whatever it left running
// from its own program folder.
void endProgramsStartedFrom(const QString& folder)
{
    // /proc also lists folders that are no process. Those without a readable exe link give an
    // empty target and are skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        // The slash after the folder keeps a neighbour such as "prog2" from matching "prog".
        if (!exe.isEmpty() && exe.startsWith(folder + QLatin1Char('/')))
            QProcess::execute(QStringLiteral("kill"), {pid});
    }
}

} // namespace

TEST(Prm2EndToEnd, FirstStartLeavesDataFolderStampsAndNoTemporaryFolder)
{
    Sandbox box;
    const QString prog = box.path(QStringLiteral("prog"));
    // The program is copied because it creates its Data folder and icon beside itself; a run from
    // the build folder would leave them there.
    ASSERT_TRUE(QFile::copy(builtProgram("PRM2"), prog + QStringLiteral("/PRM2")));
    QFile::setPermissions(prog + QStringLiteral("/PRM2"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess prm2;
    prm2.setProcessEnvironment(box.environment());
    prm2.setWorkingDirectory(prog);
    prm2.start(prog + QStringLiteral("/PRM2"), {});
    ASSERT_TRUE(prm2.waitForStarted(10000));
    // PRM2 has to end by itself within a minute. The detached updater may outlive it, so the
    // clean-up comes after this wait.
    ASSERT_TRUE(prm2.waitForFinished(60000)) << prm2.readAllStandardError().constData();
    EXPECT_EQ(prm2.exitCode(), 0) << prm2.readAllStandardError().constData();
    endProgramsStartedFrom(prog);

    EXPECT_TRUE(QDir(prog + QStringLiteral("/Data")).exists());
    EXPECT_FALSE(QDir(prog + QStringLiteral("/TEMP")).exists());
    // The version is stamped twice, here in the shared file and below in the workstation's own
    // file, which also records the program folder under CALE.
    EXPECT_EQ(os::IniFile::read(prog + QStringLiteral("/Data/PRM2.ini"), QStringLiteral("35"), QStringLiteral("VER")),
              QStringLiteral("3.0021"));
    const QString ws = box.path(QStringLiteral("config/Permitra/workstation.ini"));
    EXPECT_EQ(os::IniFile::read(ws, QStringLiteral("35"), QStringLiteral("VER")), QStringLiteral("3.0021"));
    EXPECT_EQ(os::IniFile::read(ws, QStringLiteral("35"), QStringLiteral("CALE")), prog);
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/ico1.ico")));
}
