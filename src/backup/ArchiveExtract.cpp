#include "backup/Archive.h"

#include "backup/ArchiveReader.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/RomanianTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QStorageInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace backup {

namespace {

QFile& openArchive(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw os::Failure(QStringLiteral("Salvarea %1 nu poate fi deschisa: %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    return file;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A private folder inside the target where every entry is decoded first; the
// entries move into the target only once the whole archive has been read,
// so a damaged entry, a full disk or a refused name leaves the target as it
// was. Being inside the target, the final renames stay on one file system.
class Staging {
public:
    explicit Staging(const QString& folder) : folder_(folder)
    {
        QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.restaurare-XXXXXX"));
        if (!::mkdtemp(pattern.data()))
            throw os::Failure(QStringLiteral("Nu pot scrie in %1: %2")
                                  .arg(native(folder), os::errorText(errno)));
        path_ = QFile::decodeName(pattern);
    }
    ~Staging() { QDir(path_).removeRecursively(); }

    void decode(ArchiveReader& reader, const ArchiveReader::Header& h, ProgressPort& progress)
    {
        // Case-blind data folders: an entry replaces the file that the
        // engine would find under its name, whatever its letter case.
        const QString target = os::findNoCase(folder_, h.name);
        const QFileInfo existing(target);
        if (existing.isDir() && !existing.isSymLink())
            throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi inlocuit.").arg(native(target)));
        const QString staged = path_ + QLatin1Char('/') + h.name;
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi creat: %2").arg(native(staged), out.errorString()));
        const auto writeFailed = [&] {
            return os::Failure(QStringLiteral("Fisierul %1 nu poate fi scris: %2").arg(native(target), out.errorString()));
        };
        reader.readData(
            h.size,
            [&](const char* data, qsizetype n) {
                if (out.write(data, n) != n)
                    throw writeFailed();
            },
            [&] { progress.keepAlive(); });
        if (!out.flush() || ::fsync(out.handle()) != 0)
            throw writeFailed();
        moves_.append({staged, target});
    }

    void commit()
    {
        for (const auto& [staged, target] : moves_)
            if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
                throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi inlocuit: %2")
                                      .arg(native(target), os::errorText(errno)));
    }

private:
    QString folder_;
    QString path_;
    QList<QPair<QString, QString>> moves_;
};

} // namespace

bool extractArchive(const QString& archive, const QString& folder, ProgressPort& progress, QString* error)
{
    try {
        QFile file(archive);
        ArchiveReader reader(openArchive(file));
        const int count = reader.readCount();
        progress.setMaximum(count);
        // The old files stay until the end, so the new ones need room of their own.
        const qint64 available = QStorageInfo(folder).bytesAvailable();
        qint64 declared = 0;
        Staging staging(folder);
        for (int i = 1; i <= count; ++i) {
            progress.setPosition(i);
            const ArchiveReader::Header h = reader.readHeader();
            declared += h.size;
            if (available >= 0 && declared > available)
                throw os::Failure(QStringLiteral("Spatiu insuficient in %1: fisierele salvarii au cel putin %2 octeti, "
                                                 "liberi sunt %3.")
                                      .arg(native(folder))
                                      .arg(declared)
                                      .arg(available));
            staging.decode(reader, h, progress);
        }
        reader.finish();
        staging.commit();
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
    reader.finish();
    return entries;
}

} // namespace backup
