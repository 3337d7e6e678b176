/*
 * Lets a later launch find the running one through a local socket: askRunningInstance is the
 * client side, listen the serving side. The order matters: ask first and listen only when nobody
 * answered, because listen deletes a socket file that stands in its way.
 */
#include "updater/InstanceGuard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

InstanceGuard::InstanceGuard(const QString& title, QObject* parent) : QObject(parent), path_(socketPath(title)) {}

QString InstanceGuard::socketPath(const QString& title)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With the title "abc" this gives "/run/user/1000/abc", or ".abc" in the home folder when the
    // variable is empty or its folder does not exist.
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QLatin1Char('/') + title;
    return QDir::homePath() + QStringLiteral("/.") + title;
}

bool InstanceGuard::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool InstanceGuard::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // Nobody answered, so a socket left there belongs to an ended run.
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied. The
        // connection itself counts as the request; the bytes sent are not read here.
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit raiseRequested();
        }
    });
    return true;
}
