/*
 * Locates, reads and creates the key file of the check codes. Each key handed out comes from
 * read(), even one that readOrCreate() has just made, so the checks on file type, permissions and
 * length cover both ways. When two creators meet, the one that finds the name taken drops its own
 * key and reads the one already there.
 */
#include "statuscode/StatusSecret.h"

#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/FileSystem.h"
#include "platform/os/ReplacingFile.h"
#include "platform/os/UniqueFile.h"
#include "statuscode/CheckCode.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace statuscode {

namespace {

// Describes the current errno, so it must run before any other call can change it.
QString why() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QString StatusSecret::fileBeside(const QString& sharedSettingsFile)
{
    return os::findNoCase(QFileInfo(sharedSettingsFile).absolutePath(), QLatin1String(kSecretFileName));
}

QByteArray StatusSecret::read(const QString& file)
{
    // O_NOFOLLOW refuses a symbolic link under the key's name. O_NONBLOCK keeps open() from
    // waiting on a named pipe, which the file type check then refuses.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            throw os::Failure(QStringLiteral("Cheia codurilor de verificare %1 nu exista. Ea se creeaza la prima "
                                             "dovada de inregistrare listata in PRM2 sau cu "
                                             "\"prm2-tool status-code --data FOLDER IDCERERE\".")
                                  .arg(file));
        throw os::Failure(QStringLiteral("Cheia codurilor de verificare %1 nu poate fi citita: %2.").arg(file, why()));
    }
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    struct stat st;
    // Asked of the open descriptor and not of the path, so the file checked is the file read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw os::Failure(QStringLiteral("Cheia codurilor de verificare %1 nu este un fisier.").arg(file));
    // A single group or other bit is enough to refuse: 0640 fails, 0600 and 0400 pass.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw os::Failure(QStringLiteral("Cheia codurilor de verificare %1 poate fi citita si de altii decat "
                                         "proprietarul ei; dati-i drepturile 0600 (chmod 600).")
                              .arg(file));
    // One byte more than a key, so that a longer file shows: one of 40 bytes returns 33 here and
    // is refused, not cut to 32.
    QByteArray key(CheckCode::kKeyBytes + 1, '\0');
    const ssize_t n = ::pread(fd, key.data(), size_t(key.size()), 0);
    if (n != CheckCode::kKeyBytes) {
        sodium_memzero(key.data(), size_t(key.size()));
        throw os::Failure(QStringLiteral("Cheia codurilor de verificare %1 este deteriorata (nu are %2 octeti).")
                              .arg(file)
                              .arg(CheckCode::kKeyBytes));
    }
    key.truncate(CheckCode::kKeyBytes);
    return key;
}

QByteArray StatusSecret::readOrCreate(const QString& file)
{
    // Whatever already stands under the name goes to read(), so a damaged key is reported and not
    // replaced; a new key would make the codes already printed invalid.
    if (os::pathKind(file) != os::PathKind::Nothing)
        return read(file);
    if (sodium_init() < 0)
        throw os::Failure(QStringLiteral("Biblioteca libsodium nu poate fi pornita."));
    // The key is written whole into a fresh private file, which is then
    // linked under its name: link() never replaces, so two workstations that
    // print their first slip at once keep the secret linked first, and no
    // reader ever meets a file half written.
    const QFileInfo target(file);
    os::UniqueFile fresh(target.absolutePath(), QStringLiteral(".") + target.fileName(), QStringLiteral(".new"), 0600);
    if (!fresh.isOpen()) {
        // why() reads errno, so the error kept by the file object is put back there.
        errno = fresh.error();
        throw os::Failure(QStringLiteral("Cheia codurilor de verificare %1 nu poate fi creata: %2.").arg(file, why()));
    }
    unsigned char key[CheckCode::kKeyBytes];
    randombytes_buf(key, sizeof key);
    // The mode given at creation passes through the umask; this one may not.
    bool written = ::fchmod(fresh.fd(), 0600) == 0 &&
                   os::pwriteAll(fresh.fd(), reinterpret_cast<const char*>(key), sizeof key, 0) &&
                   os::FileSystem::current().syncData(fresh.fd()) == 0 && fresh.close();
    sodium_memzero(key, sizeof key);
    // EEXIST counts as success: another process linked its key first, and that one is read below.
    if (written && ::link(fresh.nativePath().constData(), QFile::encodeName(file).constData()) != 0 && errno != EEXIST)
        written = false;
    if (!written)
        throw os::Failure(QStringLiteral("Cheia codurilor de verificare %1 nu poate fi scrisa: %2.").arg(file, why()));
    // Flushes the folder entry too, since syncing the file's data does not by itself make its new
    // name durable.
    os::FileSystem::current().syncFolder(target.absolutePath());
    return read(file);
}

} // namespace statuscode
