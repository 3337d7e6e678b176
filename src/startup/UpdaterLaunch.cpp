#include "startup/UpdaterLaunch.h"

#include "platform/os/MessagePort.h"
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
const QString kDebianPackageName = QStringLiteral("UpPRM2.deb");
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
    const os::ProgramFolders& f = program.folders();
    const QString folder = f.executableFolder;
    const QString target = folder + QLatin1Char('/') + kUpdaterName;
    // The package's own updater belongs to the package manager: it is started as installed.
    if (!f.packaged) {
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return false;
        Payloads::savePayload(QStringLiteral("UpDate"), QStringLiteral("UpDate"), target);
        QFile::setPermissions(target, kExecutable);
    }
    // The updater leaves its download where this run writes.
    const QStringList arguments = updaterArguments(countyIndex, institution)
                                  << QStringLiteral("--program-folder") << f.programFolder;
    return program.shell().startProgram(target, arguments, folder);
}

namespace {

// A signed update of an installed package is a .deb with the signature
// appended: the system's package tools get the .deb itself, once the clerk
// has agreed, and PRM2 ends so that they can replace it.
bool handOffDebianPackage(Program& program, const QString& package)
{
    const QString folder = program.folders().programFolder;
    if (program.messages().mesaj(QStringLiteral("Actualizare program"),
                                 QStringLiteral("A fost descarcata o versiune noua a programului.\r"
                                                "O instalez acum? Programul se va inchide, iar sistemul va cere "
                                                "parola unui administrator al calculatorului."),
                                 msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return false; // kept: offered again at the next start
    QFile in(package);
    QFile out(folder + QLatin1Char('/') + kDebianPackageName);
    if (!in.open(QIODevice::ReadOnly) || in.size() <= os::SignatureCheck::kTrailerSize ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = in.read(in.size() - os::SignatureCheck::kTrailerSize);
    if (out.write(bytes) != bytes.size() || !out.flush())
        return false;
    out.close();
    if (!program.shell().startProgram(QStringLiteral("pkexec"),
                                      {QStringLiteral("apt-get"), QStringLiteral("install"), out.fileName()}, folder))
        return false;
    QFile::remove(package);
    return true;
}

} // namespace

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
    if (program.folders().packaged)
        return handOffDebianPackage(program, package);
    QFile::setPermissions(package, kExecutable);
    // A package that cannot be started is kept for the next start.
    return program.shell().startProgram(package, {ownExecutable}, folder);
}
