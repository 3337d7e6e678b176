/*
 * Lets launches of the program find each other through a local socket whose path is built from the
 * title. A later launch connects and writes a short message, which the listening one turns into
 * activationRequested. Both must arrive at the same path to meet, so the title and the environment
 * have to match.
 */
#include "platform/os/desktop/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace os {

namespace {
constexpr int kWaitMs = 1000;
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}

SingleInstance::SingleInstance(const QString& title, QObject* parent) : QObject(parent)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // A slash would be taken as a folder, so the title "a/b" gives the file name "a_b.instance".
    QString safe = title;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    socketPath_ = folder + QLatin1Char('/') + safe + QStringLiteral(".instance");
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::activateRunning()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::isRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    const bool answered = socket.waitForConnected(kWaitMs);
    // Leaves without writing anything, so the other instance sees a connection but emits no
    // signal.
    socket.abort();
    return answered;
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        // A socket file left by a program that died: nobody answers on it.
        if (activateRunning())
            return false;
        // Reached only when nobody answered; removing the file before asking could cut a live
        // instance off from later launches.
        QLocalServer::removeServer(socketPath_);
        if (!server_->listen(socketPath_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting sockets, so the queue is emptied
        // here.
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("raise"))
                    emit activationRequested();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

void raiseApplicationWindow()
{
    // A modal dialog comes first because it blocks input to the windows behind it.
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (!w)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow()) { w = top; break; }
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

} // namespace os
