#pragma once
// The backup archive (".pm2"): all integers 32-bit signed little-endian.
//   entry count
//   per entry: name length, name (Windows-1250, no terminator), size,
//              one complete zlib stream (level 9) of the file's bytes
// The compressed length is not stored: the next entry begins right after the
// stream's Adler-32 trailer. Only non-empty files are stored.
#include <QList>
#include <QString>
#include <QStringList>

class ProgressPort;

namespace backup {

struct ArchiveEntry {
    QString name;
    qint64 size = 0;
};

// Writes the archive of `files` (names in folder, with the sizes they must
// have), in that order; nothing at all when there is none. The archive is
// written beside the target and read back from the disk; only when it holds
// every file whole, with its name and size, is it renamed onto the target, so
// a failure never leaves a half-written or incomplete file under the
// target's name (an older file of that name stays as it was). A listed file
// that is gone or has another size fails, naming it. Files are compressed on
// `threads` worker threads (0: one per core); the bytes do not depend on the
// number of threads. Throws os::Failure.
void writeArchive(const QString& target, const QString& folder, const QList<ArchiveEntry>& files,
                  ProgressPort& progress, int threads = 0);
// The same for the files listDataFiles(folder) returns, with their sizes now.
void writeArchive(const QString& target, const QString& folder, ProgressPort& progress, int threads = 0);

// Recreates the archive's files in folder, all or none: every entry is
// decoded and checked first, and only a complete archive replaces files of
// the folder. False (and the reason in *error) when an entry cannot be read,
// created or decoded, a name is refused, the declared sizes exceed the free
// space or bytes follow the last entry; the folder then holds exactly what
// it held before.
bool extractArchive(const QString& archive, const QString& folder, ProgressPort& progress,
                    QString* error = nullptr);

// Names and sizes of the entries, after checking every entry decodes
// completely and nothing follows them. Throws os::Failure.
QList<ArchiveEntry> listArchive(const QString& archive);

} // namespace backup
