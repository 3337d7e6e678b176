/*
 * Fills StartupHooks with callables that pass the steps of the start on to the admin, backup,
 * database and window code. Building the hooks runs none of them. Those that need the program
 * capture it by reference, so it must outlive every copy of the hooks.
 */
#include "startup/app/SubsystemHooks.h"

#include "admin/AdminDialog.h"
#include "admin/UsersFile.h"
#include "backup/BackupService.h"
#include "backup/FolderOps.h"
#include "shared/ProgressWindow.h"
#include "database/ChangeLog.h"
#include "database/DailyPacking.h"
#include "database/Schema.h"
#include "database/SchemaUpgrade.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/os/FileAssociation.h"
#include "startup/Payloads.h"
#include "startup/Program.h"
#include "startup/UpdaterLaunch.h"

#include <QCoreApplication>

StartupHooks subsystemHooks(Program& program)
{
    // The window pointers are looked up when a hook is called, not when it is made. The hooks may
    // thus be built before the windows are, but program.windows() has to be filled before a hook
    // that uses a window runs.
    StartupHooks h;
    h.runUpdatePackage = [&program] { return RunUpdatePackage(program, QCoreApplication::applicationFilePath()); };
    h.registerBackupExtension = [](const QString& extension, const QString& programFile) {
        os::RegisterBackupExtension(extension, programFile);
    };
    h.recoverDataFolder = [&program] { backup::FinishInterruptedRestore(program.folders()); };
    h.openBackupForWork = [&program](const QString& archive) {
        // The progress window is dereferenced on the call, so it must be set even if the archive
        // turns out to be unusable.
        return backup::OpenBackupForWork(program, *program.windows().progressWindow, archive);
    };
    h.createMissingTables = [&program] { CreateMissingTables(program); };
    h.createUsersFile = [&program] { users::CreateUsersFile(program); };
    h.loadSettings = [&program] { program.windows().adminDialog->LoadSettings(); };
    h.pruneLog = [&program] { PruneLog(program); };
    h.writeInstalledFiles = [&program] { Payloads::WriteInstalledFiles(program); };
    h.upgradeSchema = [&program] { UpgradeSchema(program); };
    h.dailyPacking = [&program](const std::function<void(int)>& progress) {
        PackDataFolderOncePerDay(program, progress);
    };
    h.setStatusText = [&program](const QString& text) { program.windows().mainWindow->SetStatusText(text); };
    h.showServerFolder = [&program](const QString& folder) { program.windows().adminDialog->ShowServerFolder(folder); };
    h.resetRequestCounter = [&program] { ResetRequestCounter(program); };
    // Two texts for two places: the first goes to the about dialog, the second becomes the main
    // window's title.
    h.setVersionTexts = [&program](const QString& about, const QString& caption) {
        program.windows().aboutDialog->SetVersionText(about);
        program.windows().mainWindow->setWindowTitle(caption);
    };
    h.showMainWindow = [&program] { program.windows().mainWindow->ShowMainWindow(); };
    h.startUpdater = [&program] {
        // Both values are read from the admin dialog at the time of the call, so they are those it
        // holds then.
        const AdminDialog& admin = *program.windows().adminDialog;
        StartUpdater(program, admin.judetIndex(), admin.primaria());
    };
    h.removeTemporaryFolder = [](const QString& folder) {
        backup::DeleteFilesIn(folder);
        backup::DeleteFolder(folder);
    };
    return h;
}
