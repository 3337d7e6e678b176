#include "documents/PdfCopy.h"

#include "platform/os/ShellPort.h"
#include "startup/Program.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace documents {

bool pdfCopyEnabled(const Program& program)
{
    return program.settings().readWorkstationSetting(QLatin1String(kPdfCopyKey)).trimmed().toUpper() == QLatin1String("DA");
}

void setPdfCopyEnabled(const Program& program, bool on)
{
    program.settings().writeWorkstationSetting(QLatin1String(kPdfCopyKey), on ? QStringLiteral("DA") : QStringLiteral("NU"));
}

QString officeProgram()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return found;
}

QStringList pdfCopyArguments(const QString& document, const QString& profileFolder)
{
    const QFileInfo info(document);
    return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileFolder).toString(),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
            QStringLiteral("--outdir"), info.absolutePath(), info.absoluteFilePath()};
}

void requestPdfCopy(Program& program, const QString& document)
{
    if (!pdfCopyEnabled(program))
        return;
    const QString office = officeProgram();
    if (office.isEmpty())
        return;
    const QString profile = program.folders().tempFolder + QStringLiteral("/libreoffice-profile");
    program.shell().startProgram(office, pdfCopyArguments(document, profile), QFileInfo(document).absolutePath());
}

} // namespace documents
