/*
 * Answers HTTP requests on a loopback port from the redirects and routes a test has filled in.
 * Once the head of a request is complete, it is recorded in `requests`, then looked up among the
 * redirects first and the routes second; a path found in neither gets a 404. Everything runs from
 * socket and timer signals, so no answer goes out unless the event loop of the thread runs.
 */
#include "support/LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

LocalHttpServer::LocalHttpServer() : server_(new QTcpServer(this))
{
    if (!server_->listen(QHostAddress::LocalHost, 0))
        qFatal("LocalHttpServer: cannot listen");
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection())
            serve(s);
    });
}

LocalHttpServer::~LocalHttpServer() = default;

quint16 LocalHttpServer::port() const { return server_->serverPort(); }
QString LocalHttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }

quint16 LocalHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 p = probe.serverPort();
    probe.close();
    return p;
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    // Held by the readyRead handler between calls, because a request head may arrive in several
    // pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const int end = int(buffer->indexOf("\r\n\r\n"));
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        buffer->clear();
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Seen seen;
        seen.target = first.value(1);
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("user-agent:"))
                seen.userAgent = l.mid(11).trimmed();
        requests << seen;
        // The query plays no part in the lookup: "/a?x=1" finds the route "/a", while `requests`
        // keeps the whole target.
        const QByteArray path = seen.target.left(seen.target.indexOf('?') < 0 ? seen.target.size()
                                                                               : seen.target.indexOf('?'));
        if (redirects_.contains(path)) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirects_.value(path) +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        Response r;
        if (routes_.contains(path))
            r = routes_.value(path);
        else
            r = {404, "<!DOCTYPE html><html><body>Not Found</body></html>\r\n", 0, 10, -1};
        // The declared length may differ from the body on purpose: a body of 5 bytes with
        // declaredLength 10 announces 10, and the connection closes after 5, as in a broken
        // transfer.
        const QByteArray length = r.declaredLength == kNoLength
                                      ? QByteArray()
                                      : "Content-Length: " +
                                            QByteArray::number(r.declaredLength < 0 ? r.body.size() : r.declaredLength) +
                                            "\r\n";
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: text/plain\r\n" + length +
                      "Connection: close\r\n\r\n");
        if (r.chunk <= 0) {
            socket->write(r.body);
            socket->disconnectFromHost();
            return;
        }
        // A child of the socket, so the ticks end with it when the client goes away first.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> guard(socket);
        connect(timer, &QTimer::timeout, socket, [guard, timer, sent, r] {
            if (!guard)
                return;
            guard->write(r.body.mid(*sent, r.chunk));
            *sent += r.chunk;
            // A body of 25 bytes with chunk 10 goes out as 10, 10 and 5; after the third tick
            // *sent is 30 and the connection closes.
            if (*sent >= r.body.size()) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        timer->start(r.intervalMs);
    });
}
