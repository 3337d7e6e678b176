// prm2-tool backup DATA_FOLDER ARCHIVE.pm2: the program's own backup of a data folder.
#include "tool/ToolCommand.h"

#include "backup/BackupService.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/Failure.h"
#include "platform/os/ProgramFolders.h"
#include "tool/ConsoleMessages.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

int runBackup(const QStringList& args)
{
    if (args.size() != 2) {
        toolError(QStringLiteral("usage: prm2-tool backup DATA_FOLDER ARCHIVE.pm2"));
        return 2;
    }
    const QString data = QDir::cleanPath(QFileInfo(args[0]).absoluteFilePath());
    if (!QFileInfo(data).isDir()) {
        toolError(QStringLiteral("Folderul %1 nu exista.").arg(args[0]));
        return 1;
    }
    os::ProgramFolders folders = os::ProgramFolders::forExecutableFolder(QCoreApplication::applicationDirPath());
    folders.dataInUse = data;
    ConsoleMessages messages;
    Ports ports;
    ports.messages = &messages;
    Program program(folders, ports);
    try {
        return backup::backupToFile(program, ProgressPort::none(), QFileInfo(args[1]).absoluteFilePath()) ? 0 : 1;
    } catch (const os::Failure& f) {
        toolError(f.message());
        return 1;
    }
}

const ToolCommand command{"backup", "DATA_FOLDER ARCHIVE.pm2",
                          "write a backup archive of a data folder (tables without their index files)", &runBackup};

} // namespace
