// prm2-tool backup DATA_FOLDER ARCHIVE.pm2: the program's own backup of a data folder;
// prm2-tool backup --nightly: the timer's backup of the workstation's data folder in use.
#include "tool/ToolCommand.h"

#include "admin/WorkingPaths.h"
#include "backup/BackupService.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/Failure.h"
#include "platform/os/ProgramFolders.h"
#include "tool/ConsoleMessages.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Writes a backup archive either of a data folder named on the command line or, with --nightly, of
// the folder in use according to the workstation's settings. runBackup reads the command line and
// hands --nightly over to runNightly; both set dataInUse on a Program and pass it to
// backup::backupToFile. Only the nightly path goes on to keepNewest, once the new archive is
// written. The exit code is 0 on success, 1 when the work fails and 2 for a wrong command line.
// This constant applies when SALVARIPASTRATE gives no usable number.
constexpr int kKeptByDefault = 14;

// Only the archives named as the program names them (ddMMyyyy_n.pm2) are
// pruned: anything else the office keeps in that folder is its own.
void keepNewest(const QString& folder, int keep)
{
    // Eight digits, an underscore and a number are required: 01022024_3.pm2 may be pruned,
    // copie.pm2 and 01022024.pm2 are left alone.
    static const QRegularExpression named(QStringLiteral("^\\d{8}_\\d+\\.pm2$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QFileInfoList archives;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList({QStringLiteral("*.pm2"), QStringLiteral("*.PM2")}, QDir::Files))
        if (named.match(info.fileName()).hasMatch())
            archives << info;
    // Newest first by modification time; equal times fall back to the file name, so the result
    // does not depend on how the folder was listed.
    std::sort(archives.begin(), archives.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() != b.lastModified() ? a.lastModified() > b.lastModified() : a.fileName() > b.fileName();
    });
    // With 16 archives and keep 14, the entries at 14 and 15 go; with 14 or fewer the loop does
    // nothing. A file that cannot be removed is reported and the rest are still tried.
    for (qsizetype i = keep; i < archives.size(); ++i)
        if (!QFile::remove(archives[i].absoluteFilePath()))
            toolError(QStringLiteral("Nu pot sterge salvarea veche %1.").arg(archives[i].absoluteFilePath()));
}

// The data folder in use (the server of the settings, else the local one)
// into the backup folder of the settings, as the program's closing backup.
int runNightly()
{
    QStringList none;
    // Declared before program and so destroyed after it: the pointer kept in ports stays valid
    // while the program lives.
    ConsoleMessages messages;
    Ports ports;
    ports.messages = &messages;
    Program program(os::ProgramFolders::forRun(QCoreApplication::applicationDirPath(), none), ports);
    // A reference, not a copy: the dataInUse set through it below belongs to the program given to
    // backupToFile.
    os::ProgramFolders& folders = program.folders();
    const Settings& settings = program.settings();
    const QString server = settings.readWorkstationSetting(QStringLiteral("SERVER"));
    if (!server.isEmpty())
        folders.dataInUse = QDir::cleanPath(QDir::fromNativeSeparators(server));
    if (!QFileInfo(folders.dataInUse).isDir()) {
        toolError(QStringLiteral("Folderul de date %1 nu exista.").arg(folders.dataInUse));
        return 1;
    }
    const QString target = QDir::fromNativeSeparators(paths::readBackupFolder(settings, QDir::homePath()));
    if (target == QLatin1String("-")) {
        toolError(QStringLiteral("Salvarea automata este oprita (Cale Salvari \"-\" in %1).")
                      .arg(folders.workstationSettingsFile()));
        return 1;
    }
    bool ok = false;
    // An empty setting, abc, 0 and -3 all give 14; 5 gives 5.
    int keep = settings.readWorkstationSetting(QStringLiteral("SALVARIPASTRATE")).toInt(&ok);
    if (!ok || keep < 1)
        keep = kKeptByDefault;
    if (!QDir().mkpath(target)) {
        toolError(QStringLiteral("Nu pot crea folderul de salvari %1.").arg(target));
        return 1;
    }
    const QString archive = backup::nextBackupName(target, QDate::currentDate());
    if (!backup::saveTargetAllowed(folders, archive)) {
        toolError(QStringLiteral("Nu puteti salva aici! (%1)").arg(target));
        return 1;
    }
    // Failure comes either as a false result or as an os::Failure; both leave with 1 before any
    // old archive is pruned.
    try {
        if (!backup::backupToFile(program, ProgressPort::none(), archive))
            return 1;
    } catch (const os::Failure& f) {
        toolError(f.message());
        return 1;
    }
    toolPrint(QStringLiteral("%1 -> %2").arg(folders.dataInUse, archive));
    // Comes last, so a night that produced no new archive does not cost an old one.
    keepNewest(target, keep);
    return 0;
}

int runBackup(const QStringList& args)
{
    if (args == QStringList{QStringLiteral("--nightly")})
        return runNightly();
    if (args.size() != 2) {
        toolError(QStringLiteral("usage: prm2-tool backup DATA_FOLDER ARCHIVE.pm2 | --nightly"));
        return 2;
    }
    // A relative folder is resolved against the current directory, so the program works from a
    // full path.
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

// The 14 in the help text is typed by hand and has to follow kKeptByDefault.
const ToolCommand command{"backup", "DATA_FOLDER ARCHIVE.pm2 | --nightly",
                          "write a backup archive of a data folder (tables without their index files); --nightly: "
                          "the data folder in use into the backup folder of the settings, keeping the newest "
                          "SALVARIPASTRATE (14)",
                          &runBackup};

} // namespace
