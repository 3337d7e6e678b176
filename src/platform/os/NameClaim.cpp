#include "platform/os/NameClaim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// The names this process holds. The locks alone would keep a second claim of
// this process away as well (each claim has its own open file description),
// but not on a file system that does not enforce flock; this keeps the
// promise inside one run there too. It mirrors the kernel's lock table, so
// it is per process by nature, not program state.
std::mutex& heldMutex()
{
    static std::mutex m;
    return m;
}

QSet<QString>& held()
{
    static QSet<QString> names;
    return names;
}

bool lexists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

QString besideName(const QString& path, const QString& prefix, const QString& suffix)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + QLatin1Char('/') + prefix + fi.fileName() + suffix;
}

bool openInLibreOffice(const QString& path)
{
    return lexists(QFile::encodeName(besideName(path, QStringLiteral(".~lock."), QStringLiteral("#"))));
}

} // namespace

NameClaim::~NameClaim() { release(); }

NameClaim::NameClaim(NameClaim&& other) noexcept
    : path_(std::move(other.path_)), lockFile_(std::move(other.lockFile_)), fd_(other.fd_)
{
    other.path_.clear();
    other.lockFile_.clear();
    other.fd_ = -1;
}

NameClaim& NameClaim::operator=(NameClaim&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        lockFile_ = std::move(other.lockFile_);
        fd_ = other.fd_;
        other.path_.clear();
        other.lockFile_.clear();
        other.fd_ = -1;
    }
    return *this;
}

NameClaim NameClaim::take(const QString& path)
{
    const QString name = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray lockFile = QFile::encodeName(besideName(name, QStringLiteral("."), QStringLiteral(".claim")));
    std::lock_guard<std::mutex> guard(heldMutex());
    if (held().contains(name) || openInLibreOffice(name))
        return {};
    // A holder removes its lock file before it lets go of the lock, so a
    // taker that waited on a file that is gone by now tries again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // O_NOFOLLOW: a link planted under the lock file's name is a name in
        // use; O_NONBLOCK: so is a planted pipe, which must not hang the open.
        const int fd = ::open(lockFile.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            return {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            ::close(fd);
            return {};
        }
        // Any other flock failure is a file system without such locks: there
        // only this process's own claims can be seen, as before.
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) != 0 || ::lstat(lockFile.constData(), &named) != 0 || locked.st_dev != named.st_dev ||
            locked.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        if (!S_ISREG(locked.st_mode) || openInLibreOffice(name)) {
            if (S_ISREG(locked.st_mode))
                ::unlink(lockFile.constData());
            ::close(fd);
            return {};
        }
        held().insert(name);
        NameClaim claim;
        claim.path_ = name;
        claim.lockFile_ = lockFile;
        claim.fd_ = fd;
        return claim;
    }
    return {};
}

void NameClaim::release()
{
    if (fd_ < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(heldMutex());
        held().remove(path_);
    }
    // Removed while still locked: a taker waiting on this file sees that it
    // is gone and makes a new one.
    ::unlink(lockFile_.constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    lockFile_.clear();
}

NameClaim claimFirstFree(const QString& stem, int first, int last, const QString& suffix,
                         const std::function<bool(const QString& path)>& clear)
{
    for (int n = first; n <= last; ++n) {
        NameClaim claim = NameClaim::take(stem + QString::number(n) + suffix);
        if (!claim.isHeld())
            continue;
        if (lexists(QFile::encodeName(claim.path())) && !clear(claim.path()))
            continue;
        return claim;
    }
    return {};
}

} // namespace os
