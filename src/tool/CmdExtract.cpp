// prm2-tool extract ARCHIVE.pm2 FOLDER: recreates an archive's files in a folder.
#include "tool/ToolCommand.h"

#include "backup/Archive.h"
#include "platform/os/ProgressPort.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Recreates the files of a backup archive in a folder, which is made first when it does not exist.
// A wrong argument count returns 2, a failure returns 1.
int runExtract(const QStringList& args)
{
    if (args.size() != 2) {
        toolError(QStringLiteral("usage: prm2-tool extract ARCHIVE.pm2 FOLDER"));
        return 2;
    }
    // Also false for a folder, so only an existing file gets as far as extraction.
    if (!QFileInfo(args[0]).isFile()) {
        toolError(QStringLiteral("Salvarea %1 nu exista !").arg(args[0]));
        return 1;
    }
    if (!QDir().mkpath(args[1])) {
        toolError(QStringLiteral("Nu pot scrie in %1 !").arg(args[1]));
        return 1;
    }
    QString error;
    if (!backup::extractArchive(args[0], args[1], ProgressPort::none(), &error)) {
        // The particular cause first, then the general message that the restore failed.
        toolError(error);
        toolError(QStringLiteral("Restaurare esuata!"));
        return 1;
    }
    return 0;
}

const ToolCommand command{"extract", "ARCHIVE.pm2 FOLDER", "recreate the files of a backup archive in a folder",
                          &runExtract};

} // namespace
