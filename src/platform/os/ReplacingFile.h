#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

namespace os {

class UniqueFile;

// What lies at a path, seen without following a link.
enum class PathKind { Nothing, RegularFile, Other };
PathKind pathKind(const QString& path);

// Empty when `path` holds a regular file or nothing; otherwise the reason
// for not reading, opening or writing through what lies there (a link, which
// anyone who can write the shared folder may plant, a folder, a device, a pipe).
QString notAPlainFile(const QString& path);

// A file that replaces `target` whole or not at all, in a folder others can
// write (the data, scans or temporary folder). The bytes go into a fresh file
// beside the target (UniqueFile: O_CREAT|O_EXCL|O_NOFOLLOW), which is synced
// and renamed over the target only while the target is a regular file or
// nothing; a link found there is refused, never written through or replaced.
// A failure, or an object dropped before commit, leaves the target as it was
// and removes the fresh file. A replaced file keeps its permissions.
class ReplacingFile {
public:
    explicit ReplacingFile(QString target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Makes the fresh file; false when the target is not a plain file or
    // the folder cannot be written (errorString says which).
    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs, closes and puts the file in place.
    bool commit();

    const QString& target() const { return target_; }
    const QString& errorString() const { return error_; }

    // The whole of `bytes` as `path`; empty on success, else the reason.
    static QString writeWhole(const QString& path, const QByteArray& bytes);

private:
    bool fail(int error);
    QString target_;
    std::unique_ptr<UniqueFile> file_;
    QString error_;
};

} // namespace os
