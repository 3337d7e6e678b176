#include "registry/AttachmentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace registry {

bool ScansFolderExists(const QString& scansFolder)
{
    const QString f = scansFolder.trimmed();
    return !f.isEmpty() && f != QLatin1String("-") && QFileInfo(f).isDir();
}

QString AttachmentPath(const QString& scansFolder, const QString& storedName)
{
    return scansFolder + QDir::separator() + storedName;
}

QString CopyAttachment(const QString& source, const QString& scansFolder, const QString& storedName)
{
    const QString target = AttachmentPath(scansFolder, storedName);
    const QFileInfo from(source), to(target);
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return {};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return in.errorString();
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return reason;
        }
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

} // namespace registry
