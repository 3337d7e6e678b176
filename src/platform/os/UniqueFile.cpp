#include "platform/os/UniqueFile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace os {

UniqueFile::UniqueFile(const QString& folder, const QString& stem, const QString& suffix)
{
    const QByteArray end = QFile::encodeName(suffix);
    path_ = QFile::encodeName(folder + QLatin1Char('/') + stem) + "XXXXXX" + end;
    fd_ = ::mkostemps(path_.data(), int(end.size()), O_CLOEXEC);
    error_ = fd_ < 0 ? errno : 0;
}

UniqueFile::~UniqueFile()
{
    close();
    if (!keep_ && error_ == 0)
        ::unlink(path_.constData());
}

QString UniqueFile::path() const { return QFile::decodeName(path_); }

bool UniqueFile::close()
{
    if (fd_ < 0)
        return true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

} // namespace os
