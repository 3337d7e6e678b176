/*
 * Binds each start-up hook to a call into the subsystem that does the work, so the sequence needs
 * no knowledge of those subsystems. Nothing runs while the hooks are being built; the calls happen
 * later, in the order the sequence chooses. The lambdas hold references to the program and the
 * town hall, so both must outlive the returned hooks.
 */
#include "app/SubsystemHooks.h"

#include "admin/TownHall.h"
#include "admin/UsersFile.h"
#include "backup/BackupService.h"
#include "backup/FolderOps.h"
#include "database/ChangeLog.h"
#include "database/DailyPacking.h"
#include "database/Schema.h"
#include "database/SchemaUpgrade.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/os/desktop/FileAssociation.h"
#include "startup/Payloads.h"
#include "startup/Program.h"
#include "startup/UpdaterLaunch.h"

#include <QCoreApplication>

StartupHooks subsystemHooks(Program& program, admin::TownHall& townHall)
{
    StartupHooks h;
    h.runUpdatePackage = [&program] { return runUpdatePackage(program, QCoreApplication::applicationFilePath()); };
    h.registerBackupExtension = [](const QString& extension, const QString& programFile) {
        os::registerBackupExtension(extension, programFile);
    };
    h.recoverDataFolder = [&program] { backup::finishInterruptedRestore(program.folders()); };
    // The result goes back to the sequence, which ends the run on false.
    h.openBackupForWork = [&program](const QString& archive) {
        return backup::openBackupForWork(program, program.progress(), archive);
    };
    h.createMissingTables = [&program] { createMissingTables(program); };
    h.createUsersFile = [&program] { users::createUsersFile(program); };
    h.loadSettings = [&townHall] { townHall.load(); };
    h.pruneLog = [&program] { pruneLog(program); };
    h.writeInstalledFiles = [&program] { Payloads::writeInstalledFiles(program); };
    h.upgradeSchema = [&program] { upgradeSchema(program); };
    h.dailyPacking = [&program](const std::function<void(int)>& progress) {
        packDataFolderOncePerDay(program, progress);
    };
    // The window is looked up at each call, not captured, because main() builds the hooks before
    // ProgramWindows exists. It must be set by the time the hook runs, as the pointer is used
    // unchecked.
    h.setStatusText = [&program](const QString& text) { program.windows().mainWindow()->setStatusText(text); };
    h.showServerFolder = [&townHall](const QString& folder) { townHall.showServerFolder(folder); };
    h.resetRequestCounter = [&program] { resetRequestCounter(program); };
    h.setVersionTexts = [&program](const QString& about, const QString& caption) {
        program.windows().aboutDialog()->setVersionText(about);
        program.windows().mainWindow()->setWindowTitle(caption);
    };
    h.showMainWindow = [&program] { program.windows().mainWindow()->showMainWindow(); };
    // The two town hall values are read when the updater starts, so they are those left by the
    // loadSettings hook, which the sequence runs earlier.
    h.startUpdater = [&program, &townHall] { startUpdater(program, townHall.data().judet, townHall.data().primaria); };
    h.removeTemporaryFolder = [](const QString& folder) {
        // The files go first, then the folder itself.
        backup::deleteFilesIn(folder);
        backup::deleteFolder(folder);
    };
    return h;
}
