#include "backup/BackupService.h"

#include "backup/Archive.h"
#include "backup/DataFiles.h"
#include "backup/FolderOps.h"
#include "platform/dbengine/ServerMigration.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace backup {

namespace {

QString clean(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A restore names its data folder and the folder the old data go to in the
// program folder before it moves anything, so the next start puts a server's
// data back too: at that moment only the local data folder is known.
QString restoreRecord(const os::ProgramFolders& folders)
{
    return folders.programFolder + QStringLiteral("/Restaurare.pas");
}

void writeRestoreRecord(const os::ProgramFolders& folders, const QString& data, const QString& bak)
{
    QSaveFile f(restoreRecord(folders));
    if (f.open(QIODevice::WriteOnly))
        f.write((data + QLatin1Char('\n') + bak + QLatin1Char('\n')).toUtf8());
    f.commit();
}

// The old data of a restore are kept in DataBAK beside the data folder, so
// the exchange stays on one file system; when that one cannot be replaced
// (held or not writable), in the program folder's DataBAK.
QString freeBackupFolder(const os::ProgramFolders& folders, const QString& data)
{
    for (const QString& bak : {QFileInfo(data).absolutePath() + QStringLiteral("/DataBAK"),
                               clean(folders.programFolder) + QStringLiteral("/DataBAK")})
        if (deleteFolder(bak))
            return bak;
    return QString();
}

void putBack(const QString& data, const QString& bak)
{
    if (!data.isEmpty() && !QFileInfo::exists(data) && QFileInfo(bak).isDir())
        moveFolder(bak, data);
}

// An office on a server: its tables join the staged shared folder as the
// dBASE files a data folder holds, so the archive restores into either
// backend. Stale tables left in the shared folder give way to the server's.
void addServerTables(StagedCopy& staged, const QString& address)
{
    const QDir dir(staged.path());
    for (const QString& name : dir.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files)) {
        QFile::remove(dir.filePath(name));
        staged.files.removeIf([&](const ArchiveEntry& e) { return e.name == name; });
    }
    db::migrateServerToFolder(address, staged.path());
    // The tables, and the counters now in the staged PRM2.ini.
    staged.files.clear();
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (f.size() > 0)
            staged.files.append({f.fileName(), f.size()});
}

} // namespace

bool backupToFile(Program& program, ProgressPort& progress, const QString& target)
{
    const auto stage = [&] {
        ProgressScope shown(progress, QStringLiteral("Pregatesc datele..."));
        return stageDataCopy(program.folders(), program.folders().dataInUse);
    };
    StagedCopy staged = stage();
    if (staged.isEmpty()) {
        program.messages().mesaj(QStringLiteral("Salvare"), QStringLiteral("Nu pot scrie pe harddisk!!"), msg::Error,
                                 msg::OK);
        return false;
    }
    detachStagedIndexes(staged);
    if (program.engine().server()) {
        ProgressScope shown(progress, QStringLiteral("Pregatesc datele..."));
        addServerTables(staged, program.engine().serverAddress());
    }
    ProgressScope shown(progress, QStringLiteral("Salvez datele..."));
    writeArchive(target, staged.path(), staged.files, progress);
    return true;
}

QString nextBackupName(const QString& folder, const QDate& today)
{
    const QString stem = folder + QLatin1Char('/') + today.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('_');
    for (qint64 n = 0;; ++n) {
        const QString name = stem + QString::number(n) + QStringLiteral(".pm2");
        if (!QFile::exists(name))
            return name;
    }
}

bool saveTargetAllowed(const os::ProgramFolders& folders, const QString& file)
{
    const QString folder = clean(QFileInfo(file).absolutePath());
    for (const QString& data : {folders.dataInUse, folders.localData})
        if (!data.isEmpty() && folder.compare(clean(data), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

RestoreResult restoreData(Program& program, ProgressPort& progress, const QString& archive,
                          const std::function<void(int)>& step)
{
    const QString data = clean(program.folders().dataInUse);
    const QString parent = QFileInfo(data).absolutePath();
    // TMPn of the program folder is also where the engine keeps its private
    // folder; that one is in use and must survive.
    const os::NameClaim claim =
        pickNumberedFolder(parent + QStringLiteral("/TMP"), 0, 99, {clean(program.enginePrivateFolder)});
    const QString extraction = claim.path();
    if (extraction.isEmpty() || !QDir().mkpath(extraction))
        return RestoreResult::NoExtractionFolder;

    bool extracted = false;
    {
        ProgressScope shown(progress, QStringLiteral("Desfac baza de date..."));
        extracted = extractArchive(archive, extraction, progress);
    }
    if (!extracted || listDataFiles(extraction).isEmpty()) {
        deleteFolder(extraction);
        return RestoreResult::Failed;
    }
    if (step)
        step(1);

    const QString bak = freeBackupFolder(program.folders(), data);
    if (bak.isEmpty()) {
        deleteFolder(extraction);
        return RestoreResult::Failed;
    }
    writeRestoreRecord(program.folders(), data, bak);
    struct RecordGuard {
        QString file;
        ~RecordGuard() { QFile::remove(file); }
    } record{restoreRecord(program.folders())};
    if (step)
        step(2);

    if (!QFileInfo::exists(data)) {
        if (!moveFolder(extraction, data)) {
            deleteFolder(extraction);
            return RestoreResult::Failed;
        }
    } else if (exchangeFolders(extraction, data)) {
        if (step)
            step(3);
        // The old data now sit under the extraction folder's name.
        moveFolder(extraction, bak);
    } else {
        if (!moveFolder(data, bak)) {
            deleteFolder(extraction);
            return RestoreResult::Failed;
        }
        if (step)
            step(3);
        if (!moveFolder(extraction, data)) {
            moveFolder(bak, data);
            deleteFolder(extraction);
            return RestoreResult::Failed;
        }
    }
    return RestoreResult::Restored;
}

void finishInterruptedRestore(const os::ProgramFolders& folders)
{
    QFile record(restoreRecord(folders));
    if (record.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(record.read(64 * 1024)).split(QLatin1Char('\n'));
        record.close();
        if (lines.size() >= 2)
            putBack(clean(lines[0]), clean(lines[1]));
        if (lines.size() < 2 || QFileInfo::exists(clean(lines[0])))
            record.remove();
    }
    const QString data = clean(folders.dataInUse);
    putBack(data, QFileInfo(data).absolutePath() + QStringLiteral("/DataBAK"));
}

bool extractBackup(ProgressPort& progress, const QString& archive, const QString& folder)
{
    ProgressScope shown(progress, QStringLiteral("Deschid baza de date..."));
    return extractArchive(archive, folder, progress);
}

bool openBackupForWork(Program& program, ProgressPort& progress, const QString& archive)
{
    os::ProgramFolders& f = program.folders();
    os::NameClaim claim = makePrivateFolder(f.systemTemp)
                              ? pickNumberedFolder(f.systemTemp + QStringLiteral("/DIR"), 1, 99)
                              : os::NameClaim();
    const QString work = claim.path();
    if (work.isEmpty() || !makePrivateFolder(work) || !QDir().mkpath(work + QStringLiteral("/Data"))) {
        program.messages().mesaj(QStringLiteral("Deschidere Salvare"),
                                 QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(f.systemTemp) +
                                     QStringLiteral(" !"),
                                 msg::Error, msg::OK);
        return false;
    }
    // The working folder lives until the program closes.
    program.nameClaims().keep(std::move(claim));
    f.openedBackup = clean(archive);
    f.programFolder = work;
    f.localData = work + QStringLiteral("/Data");
    f.dataInUse = f.localData;
    extractBackup(progress, f.openedBackup, f.dataInUse);
    QDir::setCurrent(work);
    return true;
}

} // namespace backup
