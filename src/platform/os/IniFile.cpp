#include "platform/os/IniFile.h"

#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/RomanianTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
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

// A value is one line of the file: a line break or NUL inside it would end
// the line early and let the rest be read as keys or sections of their own.
QString oneLine(QString value)
{
    for (QChar& c : value)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    return value;
}

// Names come from the program, never from users; one that could not be read
// back as the same key or section is a fault to stop at, not a text to mend.
void checkName(const QString& name, QLatin1String forbidden, const char* what)
{
    const bool bad = name.trimmed().isEmpty() || name != oneLine(name) ||
                     std::any_of(forbidden.begin(), forbidden.end(), [&](char c) { return name.contains(QLatin1Char(c)); });
    if (bad)
        throw Failure(QStringLiteral("Nume de %1 nepermis in fisierul de setari: %2").arg(QLatin1String(what), name));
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
    // `newFileMode` applies only when the file does not exist yet; an existing
    // file keeps its own mode through every rewrite.
    LockedFile(const QString& path, bool forWriting, mode_t newFileMode = 0644)
        : path_(path), native_(QFile::encodeName(path))
    {
        // The lock is polled within one bound for the whole wait: a
        // workstation that hangs while it holds the file (or a stuck network
        // mount) must not freeze every other one on its splash or in the
        // middle of a dialog.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kMaxWaitMs) {
            fd_ = forWriting ? openForWriting(newFileMode) : ::open(native_.constData(), O_RDONLY | O_CLOEXEC);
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
                held.st_ino == named.st_ino) {
                mode_ = held.st_mode & 07777;
                return;
            }
            ::close(fd_);
            fd_ = -1;
        }
        busy_ = true;
        errno = EBUSY;
    }
    // Creates the file when it is missing, with exactly `mode` whatever the
    // umask, since other workstations' users must be able to read a shared one.
    int openForWriting(mode_t mode) const
    {
        const int created = ::open(native_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (created >= 0) {
            ::fchmod(created, mode);
            return created;
        }
        return errno == EEXIST ? ::open(native_.constData(), O_RDWR | O_CLOEXEC) : -1;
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
        ok = ok && ::fchmod(out, mode_) == 0 && ::fsync(out) == 0;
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
                                                                       errorText(errno)));
    }

private:
    QString path_;
    QByteArray native_;
    int fd_ = -1;
    bool busy_ = false;
    mode_t mode_ = 0644;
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
    checkName(section, QLatin1String("[]"), "sectiune");
    checkName(key, QLatin1String("=["), "cheie");
    QStringList lines = splitLines(fileText);
    const QString entry = key.trimmed() + QLatin1Char('=') + oneLine(value);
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

void IniFile::write(const QString& path, const QString& section, const QString& key, const QString& value,
                    Creation creation)
{
    update(path, section, key, [&](const QString&) { return value; }, creation);
}

QString IniFile::update(const QString& path, const QString& section, const QString& key,
                        const std::function<QString(const QString&)>& change, Creation creation)
{
    LockedFile f(path, true, creation == Creation::Private ? 0600 : 0644);
    if (!f.isOpen())
        f.fail();
    const QString text = f.readAll();
    const QString value = change(lookup(text, section, key));
    f.writeAll(replace(text, section, key, value));
    return value;
}

} // namespace os
