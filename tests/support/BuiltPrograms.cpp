#include "support/BuiltPrograms.h"

#include <QFileInfo>
#include <QProcess>

void endProgramsStartedFrom(const QString& folder)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        if (!exe.isEmpty() && exe.startsWith(folder + QLatin1Char('/')))
            QProcess::execute(QStringLiteral("kill"), {pid});
    }
}
