#include "startup/app/SubsystemHooks.h"

#include "platform/os/FileAssociation.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QDir>

StartupHooks subsystemHooks(Program& program)
{
    StartupHooks h;
    h.registerBackupExtension = [](const QString& extension, const QString& programFile) {
        os::RegisterBackupExtension(extension, programFile);
    };
    h.writeInstalledFiles = [&program] { Payloads::WriteInstalledFiles(program); };
    h.removeTemporaryFolder = [](const QString& folder) { QDir(folder).removeRecursively(); };
    return h;
}
