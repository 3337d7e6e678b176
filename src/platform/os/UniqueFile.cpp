/*
 * Creates a file under a random, so far unused name and owns its descriptor and, unless kept, the
 * file itself.
 */
#include "platform/os/UniqueFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace os {

UniqueFile::UniqueFile(const QString& folder, const QString& stem, const QString& suffix, unsigned mode)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray start = QFile::encodeName(folder + QLatin1Char('/') + stem);
    const QByteArray end = QFile::encodeName(suffix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray random(10, Qt::Uninitialized);
        // sizeof counts the closing NUL, so minus 1 leaves 62 characters, indexes 0 to 61.
        for (char& c : random)
            c = kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        path_ = start + random + end;
        // O_EXCL: never an existing name, and never through a link.
        fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        // Only a name already taken leads to another draw; other errors end the loop at once.
        if (fd_ >= 0 || errno != EEXIST)
            break;
    }
    error_ = fd_ < 0 ? errno : 0;
}

UniqueFile::~UniqueFile()
{
    close();
    // After a failed creation path_ may name someone else's file, so only a file made here is
    // unlinked.
    if (!keep_ && error_ == 0)
        ::unlink(path_.constData());
}

QString UniqueFile::path() const { return QFile::decodeName(path_); }

bool UniqueFile::close()
{
    if (fd_ < 0)
        return true;
    // fd_ is cleared first so that a later call, such as the destructor's, does not close a number
    // since reused.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

} // namespace os
