#include "backup/DataFiles.h"

#include "backup/ArchiveNames.h"
#include "backup/FolderOps.h"
#include "platform/dbengine/Error.h"
#include "platform/dbengine/Table.h"
#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace backup {

QStringList listDataFiles(const QString& folder)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    ArchiveNames names;
    for (const QFileInfo& fi : entries) {
        if (fi.size() <= 0 || db::isEngineWorkFile(fi.fileName()) || !ArchiveNames::safe(os::toCp1250(fi.fileName())))
            continue;
        QFile probe(fi.absoluteFilePath());
        if (!probe.open(QIODevice::ReadOnly) || names.add(os::toCp1250(fi.fileName())) != ArchiveNames::Verdict::Accepted)
            continue;
        files << fi.absoluteFilePath();
    }
    return files;
}

QString stageDataCopy(const os::ProgramFolders& folders, const QString& folder)
{
    if (!makePrivateFolder(folders.systemTemp))
        return QString();
    const QString staging = pickNumberedFolder(folders.systemTemp + QStringLiteral("/GMT"), 0, 99);
    if (staging.isEmpty() || !makePrivateFolder(staging))
        return QString();
    const QStringList files = listDataFiles(folder);
    for (const QString& file : files) {
        const QString copy = staging + QLatin1Char('/') + QFileInfo(file).fileName();
        if (file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) {
            // Under the table's lock, and with an interrupted write of a
            // process that died completed: the table as the program reads it.
            try {
                db::copyTableAsRead(file, copy);
                continue;
            } catch (const db::Error&) {
                // Not a table the engine can open: kept byte for byte below.
            }
        }
        std::error_code ec;
        std::filesystem::copy_file(QFile::encodeName(file).toStdString(), QFile::encodeName(copy).toStdString(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            deleteFolder(staging);
            throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi copiat: %2")
                                  .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(ec.message().c_str())));
        }
    }
    if (files.isEmpty()) {
        deleteFolder(staging);
        return QString();
    }
    return staging;
}

void detachStagedIndexes(const QString& stagingFolder)
{
    QDir dir(stagingFolder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            continue;
        QFile table(dir.filePath(name));
        if (!table.open(QIODevice::ReadWrite))
            throw os::Failure(QStringLiteral("Tabela %1 nu poate fi deschisa: %2").arg(name, table.errorString()));
        if (table.size() > 28 && table.seek(28)) {
            if (!table.putChar('\0'))
                throw os::Failure(QStringLiteral("Tabela %1 nu poate fi scrisa: %2").arg(name, table.errorString()));
        }
        table.close();
        const QString stem = name.left(name.size() - 4);
        for (const QString& other : names)
            if (other.compare(stem + QLatin1String(".mdx"), Qt::CaseInsensitive) == 0)
                dir.remove(other);
    }
}

} // namespace backup
