#include "backup/DataFiles.h"

#include "backup/ArchiveNames.h"
#include "backup/FolderOps.h"
#include "platform/os/Failure.h"
#include "platform/dbengine/Table.h"
#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/RomanianTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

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

StagedCopy::~StagedCopy()
{
    // Deleted while still claimed: no other backup can take the number
    // before the folder is gone.
    if (folder.isHeld())
        deleteFolder(folder.path());
}

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

os::Failure cannotWrite(const QString& copy, const QString& why)
{
    return os::Failure(QStringLiteral("Copia %1 nu poate fi scrisa: %2").arg(native(copy), why));
}

// Byte for byte; a failure names the file that failed, the data folder's or
// the staging copy.
void copyBytes(const QString& file, const QString& copy)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi copiat: %2").arg(native(file), in.errorString()));
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw cannotWrite(copy, out.errorString());
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi copiat: %2").arg(native(file), in.errorString()));
        if (n == 0)
            break;
        if (out.write(block.constData(), n) != n)
            throw cannotWrite(copy, out.errorString());
    }
    if (!out.flush())
        throw cannotWrite(copy, out.errorString());
}

void stageFile(const QString& file, const QString& copy)
{
    if (file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) {
        // Under the table's lock, and with an interrupted write of a process
        // that died completed: the table as the program reads it.
        try {
            db::copyTableAsRead(file, copy);
            return;
        } catch (const os::Failure&) {
            // Not a table the engine can open, or the copy failed: the byte
            // copy below keeps the first and names the side that failed.
        }
    }
    copyBytes(file, copy);
}

} // namespace

StagedCopy stageDataCopy(const os::ProgramFolders& folders, const QString& folder)
{
    StagedCopy staged;
    if (!makePrivateFolder(folders.systemTemp))
        return staged;
    staged.folder = pickNumberedFolder(folders.systemTemp + QStringLiteral("/GMT"), 0, 99);
    if (staged.isEmpty() || !makePrivateFolder(staged.path()))
        return StagedCopy();
    for (const QString& file : listDataFiles(folder)) {
        const QString name = QFileInfo(file).fileName();
        const QString copy = staged.path() + QLatin1Char('/') + name;
        stageFile(file, copy);
        const QFileInfo copied(copy);
        if (!copied.isFile())
            throw cannotWrite(copy, os::errorText(ENOENT));
        // Emptied since it was listed: an archive stores non-empty files only.
        if (copied.size() == 0) {
            QFile::remove(copy);
            continue;
        }
        staged.files.append({name, copied.size()});
    }
    if (staged.files.isEmpty())
        return StagedCopy();
    return staged;
}

void detachStagedIndexes(StagedCopy& staged)
{
    QDir dir(staged.path());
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
            if (other.compare(stem + QLatin1String(".mdx"), Qt::CaseInsensitive) == 0 && dir.remove(other))
                staged.files.removeIf([&](const ArchiveEntry& e) { return e.name == other; });
    }
}

} // namespace backup
