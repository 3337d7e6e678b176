/*
 * Finds the real file behind a table name whose letter case may differ from the disk. Both the
 * path of a table and the file beside it go through matchInFolder, which settles one name in one
 * folder.
 */
#include "platform/dbengine/TablePath.h"
#include <QDir>
#include <QFileInfo>

namespace db {

// `prefix` is empty (the current folder) or ends with "/".
static QString matchInFolder(const QString& prefix, const QString& name)
{
    // An exact name wins over one that differs only in case.
    if (name == QLatin1String(".") || name == QLatin1String("..") || QFileInfo::exists(prefix + name))
        return name;
    const QDir dir(prefix.isEmpty() ? QStringLiteral(".") : prefix);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return name;
}

QString resolveTablePath(const QString& written)
{
    QString p = written.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "clienti" becomes "clienti.dbf"; a name ending in a dot is left without an extension.
    if (QFileInfo(p).suffix().isEmpty() && !p.endsWith(QLatin1Char('.')))
        p += QStringLiteral(".dbf");
    if (QFileInfo::exists(p))
        return p;
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // cur already holds the names as found on disk, so the next part is looked up in the real
        // folder.
        cur += matchInFolder(cur, parts[i]);
        if (i + 1 < parts.size())
            cur += QLatin1Char('/');
    }
    return cur;
}

QString companionFile(const QString& dbf, const QString& ext)
{
    const QFileInfo fi(dbf);
    const QString prefix = fi.path() + QLatin1Char('/');
    // Only the last extension is replaced: "a.b.dbf" looks for "a.b.mdx".
    const QString hit = prefix + matchInFolder(prefix, fi.completeBaseName() + ext);
    return QFileInfo::exists(hit) ? hit : QString();
}

QString tableDisplayName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace db
