#include "backup/Archive.h"

#include "backup/ArchiveReader.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace backup {

namespace {

QFile& openArchive(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw os::Failure(QStringLiteral("Salvarea %1 nu poate fi deschisa: %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    return file;
}

// Creates folder/name afresh: whatever had that name (a file, a link to
// somewhere else) goes first, so the bytes land in the folder and nowhere else.
void extractEntry(ArchiveReader& reader, const ArchiveReader::Header& h, const QString& folder,
                  ProgressPort& progress)
{
    const QString path = folder + QLatin1Char('/') + h.name;
    const QFileInfo existing(path);
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(path))
        throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi inlocuit.").arg(QDir::toNativeSeparators(path)));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi creat: %2")
                              .arg(QDir::toNativeSeparators(path), out.errorString()));
    try {
        reader.readData(
            h.size,
            [&](const char* data, qsizetype n) {
                if (out.write(data, n) != n)
                    throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi scris: %2")
                                          .arg(QDir::toNativeSeparators(path), out.errorString()));
            },
            [&] { progress.keepAlive(); });
        if (!out.flush())
            throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi scris: %2")
                                  .arg(QDir::toNativeSeparators(path), out.errorString()));
    } catch (...) {
        out.close();
        QFile::remove(path);
        throw;
    }
}

} // namespace

bool extractArchive(const QString& archive, const QString& folder, ProgressPort& progress, QString* error)
{
    try {
        QFile file(archive);
        ArchiveReader reader(openArchive(file));
        const int count = reader.readCount();
        progress.setMaximum(count);
        for (int i = 1; i <= count; ++i) {
            progress.setPosition(i);
            extractEntry(reader, reader.readHeader(), folder, progress);
        }
        return true;
    } catch (const os::Failure& f) {
        if (error)
            *error = f.message();
        return false;
    }
}

QList<ArchiveEntry> listArchive(const QString& archive)
{
    QFile file(archive);
    ArchiveReader reader(openArchive(file));
    QList<ArchiveEntry> entries;
    const int count = reader.readCount();
    for (int i = 0; i < count; ++i) {
        const ArchiveReader::Header h = reader.readHeader();
        reader.readData(h.size, [](const char*, qsizetype) {});
        entries.append({h.name, h.size});
    }
    return entries;
}

} // namespace backup
