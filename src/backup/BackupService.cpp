#include "backup/BackupService.h"

#include "backup/Archive.h"
#include "backup/DataFiles.h"
#include "backup/FolderOps.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QDir>
#include <QFileInfo>

namespace backup {

namespace {

// Removes the staging folder on every way out.
struct StagingGuard {
    QString folder;
    ~StagingGuard()
    {
        if (!folder.isEmpty())
            DeleteFolder(folder);
    }
};

QString clean(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

bool BackupToFile(Program& program, ProgressPort& progress, const QString& target)
{
    StagingGuard staging;
    {
        ProgressScope shown(progress, QStringLiteral("Pregatesc datele..."));
        staging.folder = StageDataCopy(program.folders(), program.folders().dataInUse);
    }
    if (staging.folder.isEmpty()) {
        program.messages().Mesaj(QStringLiteral("Salvare"), QStringLiteral("Nu pot scrie pe harddisk!!"), msg::Error,
                                 msg::OK);
        return false;
    }
    DetachStagedIndexes(staging.folder);
    ProgressScope shown(progress, QStringLiteral("Salvez datele..."));
    WriteArchive(target, staging.folder, progress);
    return true;
}

bool SaveTargetAllowed(const os::ProgramFolders& folders, const QString& file)
{
    const QString folder = clean(QFileInfo(file).absolutePath());
    for (const QString& data : {folders.dataInUse, folders.localData})
        if (!data.isEmpty() && folder.compare(clean(data), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

RestoreResult RestoreData(Program& program, ProgressPort& progress, const QString& archive,
                          const std::function<void(int)>& step)
{
    const QString data = clean(program.folders().dataInUse);
    const QString parent = QFileInfo(data).absolutePath();
    // TMPn of the program folder is also where the engine keeps its private
    // folder; that one is in use and must survive.
    const QString extraction =
        PickNumberedFolder(parent + QStringLiteral("/TMP"), 0, 99, {clean(program.enginePrivateFolder)});
    if (extraction.isEmpty() || !QDir().mkpath(extraction))
        return RestoreResult::NoExtractionFolder;

    bool extracted = false;
    {
        ProgressScope shown(progress, QStringLiteral("Desfac baza de date..."));
        extracted = ExtractArchive(archive, extraction, progress);
    }
    if (!extracted || ListDataFiles(extraction).isEmpty()) {
        DeleteFolder(extraction);
        return RestoreResult::Failed;
    }
    if (step)
        step(1);

    const QString bak = parent + QStringLiteral("/DataBAK");
    if (!DeleteFolder(bak)) {
        DeleteFolder(extraction);
        return RestoreResult::Failed;
    }
    if (step)
        step(2);

    if (!QFileInfo::exists(data)) {
        if (!MoveFolder(extraction, data)) {
            DeleteFolder(extraction);
            return RestoreResult::Failed;
        }
    } else if (ExchangeFolders(extraction, data)) {
        if (step)
            step(3);
        // The old data now sit under the extraction folder's name.
        MoveFolder(extraction, bak);
    } else {
        if (!MoveFolder(data, bak)) {
            DeleteFolder(extraction);
            return RestoreResult::Failed;
        }
        if (step)
            step(3);
        if (!MoveFolder(extraction, data)) {
            MoveFolder(bak, data);
            DeleteFolder(extraction);
            return RestoreResult::Failed;
        }
    }
    return RestoreResult::Restored;
}

void FinishInterruptedRestore(const os::ProgramFolders& folders)
{
    const QString data = clean(folders.dataInUse);
    const QString bak = QFileInfo(data).absolutePath() + QStringLiteral("/DataBAK");
    if (!QFileInfo::exists(data) && QFileInfo(bak).isDir())
        MoveFolder(bak, data);
}

bool ExtractBackup(ProgressPort& progress, const QString& archive, const QString& folder)
{
    ProgressScope shown(progress, QStringLiteral("Deschid baza de date..."));
    return ExtractArchive(archive, folder, progress);
}

bool OpenBackupForWork(Program& program, ProgressPort& progress, const QString& archive)
{
    os::ProgramFolders& f = program.folders();
    const QString work =
        MakePrivateFolder(f.systemTemp) ? PickNumberedFolder(f.systemTemp + QStringLiteral("/DIR"), 1, 99) : QString();
    if (work.isEmpty() || !MakePrivateFolder(work) || !QDir().mkpath(work + QStringLiteral("/Data"))) {
        program.messages().Mesaj(QStringLiteral("Deschidere Salvare"),
                                 QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(f.systemTemp) +
                                     QStringLiteral(" !"),
                                 msg::Error, msg::OK);
        return false;
    }
    f.openedBackup = clean(archive);
    f.programFolder = work;
    f.localData = work + QStringLiteral("/Data");
    f.dataInUse = f.localData;
    ExtractBackup(progress, f.openedBackup, f.dataInUse);
    QDir::setCurrent(work);
    return true;
}

} // namespace backup
