// verify-package: exit 0 only when the package carries a valid signature.
#include "platform/os/signature/SignatureCheck.h"
#include "tool/ToolCommand.h"

#include <QFile>

namespace {

// Reads a key from the first line of a file, lets verifyFile judge the package and turns the
// verdict into a message and an exit code. Only a valid signature gives 0; a wrong command line
// gives 2 and everything else 1, so a script can rely on the exit code alone.
int run(const QStringList& args)
{
    if (args.size() != 3 || args[0] != QLatin1String("--key")) {
        toolError(QStringLiteral("usage: prm2-tool verify-package --key PUBLIC_FILE PACKAGE"));
        return 2;
    }
    QFile keyFile(args[1]);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        toolError(QStringLiteral("verify-package: cannot read %1: %2").arg(args[1], keyFile.errorString()));
        return 1;
    }
    // Reads the key as sign-package does: one line of at most 512 bytes, without its line end.
    const QString key = QString::fromLatin1(keyFile.readLine(512)).trimmed();
    using V = os::SignatureCheck::Verdict;
    switch (os::SignatureCheck::verifyFile(args[2], key)) {
    case V::Valid: toolPrint(QStringLiteral("valid signature")); return 0;
    case V::NoKey: toolError(QStringLiteral("verify-package: %1 holds no public key").arg(args[1])); return 1;
    case V::Unsigned: toolError(QStringLiteral("verify-package: the package is not signed")); return 1;
    case V::Invalid: toolError(QStringLiteral("verify-package: the signature does not match")); return 1;
    case V::Unreadable: toolError(QStringLiteral("verify-package: cannot read %1").arg(args[2])); return 1;
    }
    // Reached only by a verdict that has no case above, which thus counts as a failure.
    return 1;
}

ToolCommand cmd{"verify-package", "--key PUBLIC_FILE PACKAGE", "checks the maker's signature on a package", &run};

} // namespace
