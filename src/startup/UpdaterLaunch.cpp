#include "startup/UpdaterLaunch.h"

#include "platform/os/ShellPort.h"
#include "platform/os/signature/SignatureCheck.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kProductNumber = QStringLiteral("35");
const QString kVersion = QStringLiteral("3.0021");
const QString kUpdaterName = QStringLiteral("RaDezuv");
const QString kPackageName = QStringLiteral("UpPRM2.exe");
const QString kUpdaterTitle = QStringLiteral("Actualizare");   // the updater's single-instance title

constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther;

} // namespace

QStringList updaterArguments(int countyIndex, const QString& institution)
{
    const QString name = institution.trimmed();
    return {kProductNumber, kVersion, QString::number(countyIndex),
            name.isEmpty() ? QStringLiteral("nespecificata") : name, QStringLiteral("-")};
}

bool startUpdater(Program& program, int countyIndex, const QString& institution)
{
    // A running updater is left alone: its file could be replaced under it
    // (a running program can be deleted here), and a second one would start.
    if (program.shell().isRunning(kUpdaterTitle))
        return true;
    // Always beside the program, never in an opened archive's working folder,
    // which closing deletes under the running updater.
    const QString folder = program.folders().executableFolder;
    const QString target = folder + QLatin1Char('/') + kUpdaterName;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    Payloads::savePayload(QStringLiteral("UpDate"), QStringLiteral("UpDate"), target);
    QFile::setPermissions(target, kExecutable);
    return program.shell().startProgram(target, updaterArguments(countyIndex, institution), folder);
}

bool runUpdatePackage(Program& program, const QString& ownExecutable)
{
    const QString folder = program.folders().programFolder;
    const QString package = folder + QLatin1Char('/') + kPackageName;
    if (!QFileInfo(package).isFile())
        return false;
    {
        QFile probe(package);
        if (!probe.open(QIODevice::ReadWrite))
            return false;  // still being written, or not ours to touch: start normally
    }
    const QString key = program.settings().readWorkstationSetting(QStringLiteral("CHEIEACTUALIZARE"));
    if (os::SignatureCheck::verifyFile(package, key) != os::SignatureCheck::Verdict::Valid) {
        QFile::remove(package);
        return false;
    }
    QFile::setPermissions(package, kExecutable);
    // A package that cannot be started is kept for the next start.
    return program.shell().startProgram(package, {ownExecutable}, folder);
}
