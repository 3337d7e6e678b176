/*
 * Copies built programs into a test's folder and ends processes by where their executable lies,
 * which also reaches detached ones that no QProcess object follows.
 */
#include "support/BuiltPrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

void endProgramsStartedFrom(const QString& folder)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Entries that are not processes, or whose link cannot be read, give an empty target and
        // are passed over.
        const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        // The added slash keeps folder /tmp/a from matching a program in /tmp/ab.
        if (!exe.isEmpty() && exe.startsWith(folder + QLatin1Char('/')))
            QProcess::execute(QStringLiteral("kill"), {pid});
    }
}

bool copyBuiltProgram(const char* name, const QString& folder)
{
    const QString copy = folder + QLatin1Char('/') + QLatin1String(name);
    if (!QFile::copy(builtProgram(name), copy))
        return false;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

void endRunFrom(QProcess& program, const QString& folder)
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    endProgramsStartedFrom(folder);
}
