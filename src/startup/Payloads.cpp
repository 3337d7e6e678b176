#include "startup/Payloads.h"

#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/NameClaim.h"
#include "platform/os/ReplacingFile.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Payloads {

namespace {

const QString kRoot = QStringLiteral(":/payloads");

// The resource path of KIND/NAME, matched without regard to case.
QString resourcePath(const QString& kind, const QString& name)
{
    const QString kindPath = os::findNoCase(kRoot, kind);
    if (!QFileInfo(kindPath).isDir())
        return QString();
    const QString file = os::findNoCase(kindPath, name);
    return QFileInfo(file).isFile() ? file : QString();
}

struct Template {
    const char* kind;
    const char* file;
};

// In the order they are written at start.
constexpr Template kTemplates[] = {
    {"RapAC", "RaportAC.xls"},          {"RapCU", "RaportCU.xls"},
    {"Aut", "ModelAut.rtf"},            {"Certf", "ModelCertif.rtf"},
    {"AvizAC", "AvizConsiliuAC.rtf"},   {"AvizCU", "AvizConsiliuCU.rtf"},
    {"PrelungireAC", "PrelungireAC.rtf"}, {"PrelungireCU", "PrelungireCU.rtf"},
};

} // namespace

bool has(const QString& kind, const QString& name) { return !resourcePath(kind, name).isEmpty(); }

QByteArray data(const QString& kind, const QString& name)
{
    const QString path = resourcePath(kind, name);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw os::Failure(QStringLiteral("Resursa %1/%2 lipseste din program.").arg(kind, name));
    return f.readAll();
}

void savePayload(const QString& kind, const QString& name, const QString& file)
{
    // Never a half-written template or program under the final name, and
    // never through a link planted in its place.
    const QString failure = os::ReplacingFile::writeWhole(file, data(kind, name));
    if (!failure.isEmpty())
        throw os::Failure(QStringLiteral("Nu pot scrie fisierul %1: %2").arg(QDir::toNativeSeparators(file), failure));
}

QString uniqueTempName(const Program& program, const QString& name, const QString& extension)
{
    // Held for the whole run: the file goes to a word processor or a viewer,
    // and nothing tells when that one is done with it. The folder is emptied
    // at exit.
    os::NameClaim claim =
        os::claimFirstFree(program.folders().tempFolder + QLatin1Char('/') + name, 0, 999, extension,
                           [](const QString& old) {
                               if (QFile::remove(old))
                                   return true;
                               QCoreApplication::processEvents();
                               return false;
                           });
    const QString path = claim.path();
    if (claim.isHeld())
        program.nameClaims().keep(std::move(claim));
    return path;
}

void writeInstalledFiles(const Program& program)
{
    const os::ProgramFolders& f = program.folders();
    const QString icon = f.programFolder + QStringLiteral("/ico1.ico");
    if (!QFileInfo::exists(icon))
        savePayload(QStringLiteral("ICO"), QStringLiteral("MODEL"), icon);
    // The database engine's two libraries of the original installation have no
    // counterpart here: the engine is part of the program.
    for (const Template& t : kTemplates) {
        const QString kind = QLatin1String(t.kind);
        const QString target = os::findNoCase(f.dataInUse, QLatin1String(t.file));
        // Only where nothing at all lies: a dangling link is never written through.
        if (os::pathKind(target) != os::PathKind::Nothing || !has(kind, QStringLiteral("Model")))
            continue;
        savePayload(kind, QStringLiteral("Model"), target);
    }
}

} // namespace Payloads
