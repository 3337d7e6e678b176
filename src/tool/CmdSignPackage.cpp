// sign-package: signs an update package in place with the maker's secret key.
#include "platform/os/Failure.h"
#include "platform/os/signature/SignatureCheck.h"
#include "tool/ToolCommand.h"

#include <QFile>

namespace {

// Reads a key from the first line of a file and passes it, with the package's path, to signFile. A
// wrong command line exits with 2, an unreadable key file or a Failure from signing with 1;
// success prints nothing and exits with 0.
int run(const QStringList& args)
{
    if (args.size() != 3 || args[0] != QLatin1String("--key")) {
        toolError(QStringLiteral("usage: prm2-tool sign-package --key SECRET_FILE PACKAGE"));
        return 2;
    }
    QFile keyFile(args[1]);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        toolError(QStringLiteral("sign-package: cannot read %1: %2").arg(args[1], keyFile.errorString()));
        return 1;
    }
    // Only the first line counts, cut at 512 bytes; trimming drops its line end, which would
    // otherwise become part of the key.
    const QString key = QString::fromLatin1(keyFile.readLine(512)).trimmed();
    try {
        os::SignatureCheck::signFile(args[2], key);
    } catch (const os::Failure& f) {
        toolError(QStringLiteral("sign-package: %1").arg(f.message()));
        return 1;
    }
    return 0;
}

ToolCommand cmd{"sign-package", "--key SECRET_FILE PACKAGE", "signs an update package in place", &run};

} // namespace
