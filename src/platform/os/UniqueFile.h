#pragma once
#include <QByteArray>
#include <QString>

namespace os {

// A new file in a folder that others can write (a shared data folder): made
// with O_CREAT|O_EXCL, so it is never a file or link someone planted there,
// under a name with a random part between `stem` and `suffix` that no one
// can guess beforehand (as mkstemp does). `mode` is filtered by the umask as
// for any new file; the creator may change it, since the file is its own.
class UniqueFile {
public:
    UniqueFile(const QString& folder, const QString& stem, const QString& suffix = QString(), unsigned mode = 0600);
    ~UniqueFile();   // closes the file; removes it unless kept
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QByteArray& nativePath() const { return path_; }
    QString path() const;
    int error() const { return error_; }   // errno of a failed creation

    // The file stays when this object goes (it has been renamed or is wanted).
    void keep() { keep_ = true; }
    // Closes now; false (errno set) when the close reports a failed write.
    bool close();

private:
    QByteArray path_;
    int fd_ = -1;
    int error_ = 0;
    bool keep_ = false;
};

} // namespace os
