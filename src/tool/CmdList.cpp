// prm2-tool list ARCHIVE.pm2: names and sizes of an archive's files, after
// checking that every entry decodes.
#include "tool/ToolCommand.h"

#include "backup/Archive.h"
#include "platform/os/Failure.h"

#include <QFileInfo>

namespace {

int runList(const QStringList& args)
{
    if (args.size() != 1) {
        toolError(QStringLiteral("usage: prm2-tool list ARCHIVE.pm2"));
        return 2;
    }
    if (!QFileInfo(args[0]).isFile()) {
        toolError(QStringLiteral("Salvarea %1 nu exista !").arg(args[0]));
        return 1;
    }
    try {
        for (const backup::ArchiveEntry& e : backup::listArchive(args[0]))
            toolPrint(e.name + QLatin1Char('\t') + QString::number(e.size));
        return 0;
    } catch (const os::Failure& f) {
        toolError(f.message());
        return 1;
    }
}

const ToolCommand command{"list", "ARCHIVE.pm2", "names and sizes of the files in a backup archive", &runList};

} // namespace
