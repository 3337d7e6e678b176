/*
 * Replaces a file through a temporary sibling that is written, synced and then renamed over the
 * target. file_ carries the state: it is set from a successful open() until commit() or a failure
 * resets it, and write() and commit() return false while it is null. The calls must therefore come
 * as open(), write() as often as needed, then commit().
 */
#include "platform/os/ReplacingFile.h"

#include "platform/os/UniqueFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

PathKind pathKind(const QString& path)
{
    struct stat st {};
    // Only ENOENT counts as nothing there; an lstat that fails for another reason, say EACCES,
    // gives Other, so a path that cannot be examined is not taken for a free one.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? PathKind::Nothing : PathKind::Other;
    return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

QString notAPlainFile(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        return qt_error_string(errno);
    }
    if (S_ISREG(st.st_mode))
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("in locul fisierului se afla o legatura (link) spre alt loc; nu se scrie si nu se "
                              "deschide prin ea. Stergeti legatura.");
    return QStringLiteral("in locul fisierului se afla un dosar sau un fisier special (dispozitiv, canal); nu se "
                          "scrie si nu se deschide.");
}

ReplacingFile::ReplacingFile(QString target) : target_(std::move(target)) {}

ReplacingFile::~ReplacingFile() = default; // an uncommitted fresh file is removed by UniqueFile

// Callers pass errno as the argument, so it is read before file_.reset() closes and unlinks the
// fresh file, calls that may change it.
bool ReplacingFile::fail(int error)
{
    error_ = qt_error_string(error);
    file_.reset();
    return false;
}

bool ReplacingFile::open()
{
    file_.reset();
    error_ = notAPlainFile(target_);
    if (!error_.isEmpty())
        return false;
    const QFileInfo info(target_);
    // Hidden, and ending in ".tmp", so that no one takes it for the document.
    file_ = std::make_unique<UniqueFile>(info.path(), QLatin1Char('.') + info.fileName() + QLatin1Char('.'),
                                         QStringLiteral(".tmp"), 0666);
    if (!file_->isOpen())
        return fail(file_->error());
    // Unlike the creation mode, fchmod is not filtered by the umask. The mask drops the file type
    // bits: 0100640 gives 0640.
    struct stat old {};
    if (::lstat(QFile::encodeName(target_).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file_->fd(), old.st_mode & 07777);
    return true;
}

bool ReplacingFile::write(const char* data, qint64 size)
{
    if (!file_)
        return false;
    while (size > 0) {
        // The kernel may take fewer bytes than asked: if 4096 of 10000 are written, the loop goes
        // on with the remaining 5904.
        const ssize_t n = ::write(file_->fd(), data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += n;
        size -= n;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (!file_)
        return false;
    // Synced first: after a power loss the rename must not stand for an empty file.
    if (::fsync(file_->fd()) != 0 || !file_->close())
        return fail(errno);
    // A link planted since open() is refused as well; rename() itself would
    // replace the link, never write through it.
    error_ = notAPlainFile(target_);
    if (!error_.isEmpty()) {
        file_.reset();
        return false;
    }
    if (::rename(file_->nativePath().constData(), QFile::encodeName(target_).constData()) != 0)
        return fail(errno);
    // The temporary name is gone after the rename, so the destructor must not try to unlink it.
    file_->keep();
    file_.reset();
    return true;
}

QString ReplacingFile::writeWhole(const QString& path, const QByteArray& bytes)
{
    ReplacingFile f(path);
    if (!f.open() || !f.write(bytes) || !f.commit())
        return f.errorString();
    return {};
}

} // namespace os
