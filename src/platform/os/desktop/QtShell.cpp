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

bool QtShell::runProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                         std::function<void(bool succeeded)> finished)
{
    // The process deletes itself once it has ended and been reported.
    auto* process = new QProcess;
    process->setWorkingDirectory(workingFolder);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, [process, finished](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        finished(status == QProcess::NormalExit && code == 0);
    });
    process->start(program, arguments);
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        delete process;
        return false;
    }
    // A start that fails later is reported as an error, without a finish.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finished](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        finished(false);
    });
    return true;
}

bool QtShell::isRunning(const QString& title) { return SingleInstance(title).isRunning(); }

} // namespace os
