#include "startup/app/SubsystemHooks.h"

#include "backup/FolderOps.h"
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
    h.writeInstalledFiles = [&program] { Payloads::WriteInstalledFiles(program); };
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
