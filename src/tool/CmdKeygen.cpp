// keygen: a new key pair of the maker for signing update packages.
#include "platform/os/signature/SignatureCheck.h"
#include "tool/ToolCommand.h"
#include "platform/os/RomanianTexts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Creates `path` readable by its owner only; an existing file is never replaced.
bool writeNew(const QString& path, const QByteArray& bytes, int mode, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail if the name exists. The mode is applied at creation, so a 0600
    // file is at no moment open to other users.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = os::errorText(errno);
        return false;
    }
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    // errno is read before close, which could overwrite it.
    if (!ok)
        *error = os::errorText(errno);
    ::close(fd);
    // A partly written file would make O_EXCL refuse the same name on the next run.
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

// Generates the pair and writes the secret file first with mode 0600, then the public one with
// 0644, each key followed by a newline.
int run(const QStringList& args)
{
    if (args.size() != 2) {
        toolError(QStringLiteral("usage: prm2-tool keygen SECRET_FILE PUBLIC_FILE"));
        return 2;
    }
    const os::SignatureCheck::KeyPair pair = os::SignatureCheck::generate();
    QString error;
    if (!writeNew(args[0], pair.secretKey.toLatin1() + '\n', 0600, &error)) {
        toolError(QStringLiteral("keygen: cannot create %1: %2").arg(args[0], error));
        return 1;
    }
    if (!writeNew(args[1], pair.publicKey.toLatin1() + '\n', 0644, &error)) {
        // Without its public file the new secret is dropped, so no half pair stays behind and the
        // command can be repeated with the same names.
        QFile::remove(args[0]);
        toolError(QStringLiteral("keygen: cannot create %1: %2").arg(args[1], error));
        return 1;
    }
    toolPrint(QStringLiteral("public key (the value of CHEIEACTUALIZARE): %1").arg(pair.publicKey));
    return 0;
}

ToolCommand cmd{"keygen", "SECRET_FILE PUBLIC_FILE",
                "a new signing key pair; the secret file is private to you, the public one holds the setting's value",
                &run};

} // namespace
