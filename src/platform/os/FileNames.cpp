/*
 * Resolves and compares file names without regard to letter case; the path comparisons work on
 * absolute, cleaned text, so symbolic links are not followed.
 */
#include "platform/os/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace os {

QString findNoCase(const QString& folder, const QString& name)
{
    const QString exact = folder + QLatin1Char('/') + name;
    // An exact match wins over entries that differ only in case, and saves listing the folder.
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + e;
    return exact;
}

static QString normalised(const QString& p)
{
    QString c = QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    return c;
}

bool samePathNoCase(const QString& a, const QString& b)
{
    return normalised(a).compare(normalised(b), Qt::CaseInsensitive) == 0;
}

bool isInsideNoCase(const QString& path, const QString& folder)
{
    const QString p = normalised(path), f = normalised(folder);
    // The added separator keeps /data2 from counting as inside /data; the folder itself does count
    // as inside.
    return p.compare(f, Qt::CaseInsensitive) == 0 ||
           p.startsWith(f + QLatin1Char('/'), Qt::CaseInsensitive);
}

QString plainFileIn(const QString& folder, const QString& name)
{
    // The empty result is a refusal, so the caller must test for it before using the path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    return folder + QLatin1Char('/') + name;
}

} // namespace os
