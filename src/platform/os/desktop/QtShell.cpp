/*
 * Hands documents to the desktop and starts other programs, either left on their own or watched
 * until they end. Only runProgram reports back later, through its callback; the other calls give
 * their answer as they return.
 */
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
    // A program that cannot be started ends with that error and no finish.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finished](QProcess::ProcessError error) {
        // A crash also raises errorOccurred, but finished follows it and reports the failure;
        // passing it on here too would run the callback twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        finished(false);
    });
    process->start(program, arguments);
    // True says only that the attempt was made; a failed start reaches the caller through the
    // callback.
    return true;
}

bool QtShell::isRunning(const QString& title) { return SingleInstance(title).isRunning(); }

} // namespace os
