/*
 * Works out and checks folder paths before they are kept as a workstation's settings. The backup
 * lookup is the one that also stores a setting.
 */
#include "admin/WorkingPaths.h"

#include "platform/os/FileNames.h"
#include "platform/os/UniqueFile.h"
#include "startup/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace paths {

QString withoutTrailingSeparator(const QString& folder)
{
    // The size test keeps a lone "/" intact. One separator goes, not a run of them: "/a//" becomes
    // "/a/".
    QString f = folder;
    if (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    return f;
}

bool canWriteIn(const QString& folder, const QString& fileName)
{
    // A file of that very name could be a link planted by whoever shares the
    // folder; a fresh file of our own answers the same question safely.
    const QFileInfo name(fileName);
    // "test.txt" gives ".txt"; a name without an extension must not gain a lone dot.
    const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    const os::UniqueFile probe(withoutTrailingSeparator(folder), name.completeBaseName(), suffix);
    return probe.isOpen();
}

QString missingTable(const QString& folder)
{
    for (const char* table : {"Cereri", "Aut", "Urb", "Regim", "Log"}) {
        const QString path = os::findNoCase(folder, QLatin1String(table) + QStringLiteral(".dbf"));
        if (!QFileInfo(path).isFile())
            return QLatin1String(table);
    }
    return {};
}

QString readBackupFolder(const Settings& settings, const QString& home)
{
    const QString key = QStringLiteral("CALESALVARI");
    QString folder = settings.readWorkstationSetting(key);
    if (!folder.isEmpty())
        return folder;
    folder = home + QStringLiteral("/Salvari_Date");
    // An empty home is tested first, because the path would then be "/Salvari_Date", directly
    // under the root.
    if (home.isEmpty() || !QDir().mkpath(folder))
        return QStringLiteral("-");
    settings.writeWorkstationSetting(key, folder);
    return folder;
}

} // namespace paths
