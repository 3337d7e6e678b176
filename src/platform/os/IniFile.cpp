#include "platform/os/IniFile.h"

#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

constexpr qint64 kMaxWaitMs = 10000;

QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return close < 0 ? t.mid(1).trimmed() : t.mid(1, close - 1).trimmed();
}

bool isSection(const QString& line) { return line.trimmed().startsWith(QLatin1Char('[')); }

QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(IniFile::kMaxValue);
}

QStringList splitLines(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The settings file, opened and locked (shared to read, exclusive to write).
// A writer never changes the file in place: it writes the whole new text
// beside it and renames it over, so a workstation killed in the middle leaves
// either the old or the new file. Whoever was waiting on the old file then
// finds the name pointing elsewhere and locks the new one instead.
class LockedFile {
public:
    LockedFile(const QString& path, bool forWriting) : path_(path), native_(QFile::encodeName(path))
    {
        // Each retry waits for one whole write of another workstation, so
        // this only runs long while others keep writing.
        // The lock itself is polled too: a workstation that hangs while it
        // holds the file (or a stuck network mount) must not freeze every
        // other one on its splash or in the middle of a dialog.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kMaxWaitMs) {
            fd_ = ::open(native_.constData(), forWriting ? (O_RDWR | O_CREAT | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC), 0644);
            if (fd_ < 0)
                return;
            bool locked = false;
            while (!locked && waited.elapsed() < kMaxWaitMs) {
                locked = ::flock(fd_, (forWriting ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
                if (!locked && errno != EWOULDBLOCK && errno != EINTR)
                    break;
                if (!locked)
                    ::usleep(10000);
            }
            if (!locked) {
                ::close(fd_);
                fd_ = -1;
                break;
            }
            struct stat held {}, named {};
            if (::fstat(fd_, &held) == 0 && ::stat(native_.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino)
                return;
            ::close(fd_);
            fd_ = -1;
        }
        busy_ = true;
        errno = EBUSY;
    }
    ~LockedFile()
    {
        if (fd_ >= 0)
            ::close(fd_);   // releases the lock
    }
    bool isOpen() const { return fd_ >= 0; }
    // The file exists but another process kept it locked past the wait.
    bool isBusy() const { return busy_; }

    QString readAll() const
    {
        QByteArray bytes;
        char buf[8192];
        ::lseek(fd_, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(buf, n);
        }
        return fromCp1250(bytes);
    }

    void writeAll(const QString& text) const
    {
        const QByteArray bytes = toCp1250(text);
        QByteArray temp = native_ + ".XXXXXX";
        const int out = ::mkstemp(temp.data());
        if (out < 0)
            fail();
        qsizetype done = 0;
        bool ok = true;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::write(out, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? n : 0;
        }
        ok = ok && ::fchmod(out, 0644) == 0 && ::fsync(out) == 0;
        const int saved = errno;
        ::close(out);
        if (!ok || ::rename(temp.constData(), native_.constData()) != 0) {
            const int why = ok ? errno : saved;
            ::unlink(temp.constData());
            errno = why;
            fail();
        }
    }

    [[noreturn]] void fail() const
    {
        if (busy_)
            throw Failure(QStringLiteral("Fisierul %1 este blocat de alt utilizator.").arg(QDir::toNativeSeparators(path_)));
        throw Failure(QStringLiteral("Nu pot scrie fisierul %1: %2").arg(QDir::toNativeSeparators(path_),
                                                                       QString::fromLocal8Bit(std::strerror(errno))));
    }

private:
    QString path_;
    QByteArray native_;
    int fd_ = -1;
    bool busy_ = false;
};

} // namespace

QString IniFile::lookup(const QString& fileText, const QString& section, const QString& key, bool* found)
{
    if (found)
        *found = false;
    bool inSection = false;
    for (const QString& line : splitLines(fileText)) {
        if (isSection(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return unquote(line.mid(eq + 1));
        }
    }
    return QString();
}

QString IniFile::replace(const QString& fileText, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = splitLines(fileText);
    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    qsizetype sectionAt = -1, lastInSection = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (isSection(line)) {
            if (inSection)
                break;
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionAt = lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!line.trimmed().isEmpty())
            lastInSection = i;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            lines[i] = entry;
            return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
        }
    }
    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        lines.insert(lastInSection + 1, entry);
    }
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString IniFile::read(const QString& path, const QString& section, const QString& key, const QString& fallback)
{
    LockedFile f(path, false);
    if (f.isBusy())
        f.fail();
    if (!f.isOpen())
        return fallback;
    bool found = false;
    const QString v = lookup(f.readAll(), section, key, &found);
    return found ? v : fallback;
}

void IniFile::write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    update(path, section, key, [&](const QString&) { return value; });
}

QString IniFile::update(const QString& path, const QString& section, const QString& key,
                        const std::function<QString(const QString&)>& change)
{
    LockedFile f(path, true);
    if (!f.isOpen())
        f.fail();
    const QString text = f.readAll();
    const QString value = change(lookup(text, section, key));
    f.writeAll(replace(text, section, key, value));
    return value;
}

} // namespace os
