#include "platform/os/desktop/QtShell.h"

#include "platform/os/desktop/SingleInstance.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace os {

bool QtShell::openDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool QtShell::startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool QtShell::isRunning(const QString& title) { return SingleInstance(title).isRunning(); }

} // namespace os
