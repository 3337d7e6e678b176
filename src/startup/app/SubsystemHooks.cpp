#include "startup/app/SubsystemHooks.h"

#include "backup/BackupService.h"
#include "backup/FolderOps.h"
#include "backup/TContor.h"
#include "database/ChangeLog.h"
#include "database/DailyPacking.h"
#include "database/Schema.h"
#include "database/SchemaUpgrade.h"
#include "platform/os/FileAssociation.h"
#include "startup/Payloads.h"
#include "startup/Program.h"
#include "startup/UpdaterLaunch.h"

#include <QCoreApplication>

StartupHooks subsystemHooks(Program& program)
{
    StartupHooks h;
    h.runUpdatePackage = [&program] { return RunUpdatePackage(program, QCoreApplication::applicationFilePath()); };
    h.registerBackupExtension = [](const QString& extension, const QString& programFile) {
        os::RegisterBackupExtension(extension, programFile);
    };
    h.recoverDataFolder = [&program] { backup::FinishInterruptedRestore(program.folders()); };
    h.openBackupForWork = [&program](const QString& archive) {
        return backup::OpenBackupForWork(program, *program.windows().progress, archive);
    };
    h.createMissingTables = [&program] { CreateMissingTables(program); };
    h.pruneLog = [&program] { PruneLog(program); };
    h.writeInstalledFiles = [&program] { Payloads::WriteInstalledFiles(program); };
    h.upgradeSchema = [&program] { UpgradeSchema(program); };
    h.dailyPacking = [&program](const std::function<void(int)>& progress) {
        PackDataFolderOncePerDay(program, progress);
    };
    h.resetRequestCounter = [&program] { ResetRequestCounter(program); };
    h.startUpdater = [&program] {
        const Settings& s = program.settings();
        StartUpdater(program, int(s.ReadSettingNumber(QStringLiteral("CONST"), QStringLiteral("JUDET"))),
                     s.ReadSetting(QStringLiteral("CONST"), QStringLiteral("Primaria")));
    };
    h.removeTemporaryFolder = [](const QString& folder) {
        backup::DeleteFilesIn(folder);
        backup::DeleteFolder(folder);
    };
    return h;
}
