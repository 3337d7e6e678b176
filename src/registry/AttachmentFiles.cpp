/*
 * Checks the scans folder, turns a stored name into a path inside it, and copies a chosen file
 * there through os::ReplacingFile. The target is touched only by the final commit, so each earlier
 * return leaves it alone.
 */
#include "registry/AttachmentFiles.h"

#include "platform/os/FileNames.h"
#include "platform/os/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>

namespace registry {

bool ScansFolderExists(const QString& scansFolder)
{
    const QString f = scansFolder.trimmed();
    return !f.isEmpty() && f != QLatin1String("-") && QFileInfo(f).isDir();
}

QString AttachmentPath(const QString& scansFolder, const QString& storedName)
{
    return os::plainFileIn(scansFolder, storedName);
}

QString CopyAttachment(const QString& source, const QString& scansFolder, const QString& storedName)
{
    const QString target = AttachmentPath(scansFolder, storedName);
    if (target.isEmpty())
        return QStringLiteral("numele \"%1\" nu este un nume de fisier").arg(storedName);
    if (const QString refusal = os::notAPlainFile(target); !refusal.isEmpty())
        return refusal;
    const QFileInfo from(source), to(target);
    // Both files must exist before the comparison: canonicalFilePath() is empty for a missing
    // file, and two empty paths would pass as the same file.
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return {};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    os::ReplacingFile out(target);
    if (!out.open())
        return out.errorString();
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count is a read error, not the end; taking it for the end would commit a
        // truncated copy.
        if (n < 0)
            return in.errorString();
        if (n == 0)
            break;
        if (!out.write(buffer, n))
            return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

} // namespace registry
