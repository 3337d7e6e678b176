/*
 * Speaks HTTP by hand over one loopback socket, waiting through qWaitFor so that the event loop
 * keeps turning while a server in the same thread answers. Bytes that arrive beyond one answer
 * stay in buffer_ for the next read, so several answers on one connection come out in order.
 */
#include "status/StatusClient.h"

#include <QHostAddress>
#include <QtTest/QTest>

StatusClient::StatusClient(quint16 port) : socket_(std::make_unique<QTcpSocket>())
{
    socket_->connectToHost(QHostAddress::LocalHost, port);
    (void)QTest::qWaitFor([this] { return socket_->state() == QAbstractSocket::ConnectedState; }, 10000);
}

bool StatusClient::connected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

void StatusClient::send(const QByteArray& bytes)
{
    socket_->write(bytes);
    socket_->flush();
}

HttpAnswer StatusClient::read(bool headOnly)
{
    HttpAnswer a;
    qsizetype headEnd = -1;
    qsizetype length = -1;
    // Polled until it returns true: the head is parsed once, when its blank line has arrived, and
    // later polls only compare sizes. A lost connection also ends the wait, so a body may come
    // back short.
    auto whole = [&] {
        buffer_ += socket_->readAll();
        if (headEnd < 0) {
            headEnd = buffer_.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return socket_->state() == QAbstractSocket::UnconnectedState;
            const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            a.status = first.value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                a.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // An answer to HEAD may announce a length but carries no body; waiting for one would
            // use up the whole timeout. Without the header the length is 0.
            length = headOnly ? 0 : a.headers.value("content-length").toLongLong();
        }
        return buffer_.size() >= headEnd + 4 + length || socket_->state() == QAbstractSocket::UnconnectedState;
    };
    (void)QTest::qWaitFor(whole, 20000);
    if (headEnd < 0) {
        buffer_.clear();
        return HttpAnswer{};
    }
    a.body = buffer_.mid(headEnd + 4, length);
    // Takes off only what came: with 10 bytes announced and 4 received, the head and those 4.
    buffer_.remove(0, headEnd + 4 + std::min<qsizetype>(length, buffer_.size() - headEnd - 4));
    a.closed = a.headers.value("connection") == "close";
    return a;
}

bool StatusClient::waitClosed()
{
    return QTest::qWaitFor(
        [this] {
            socket_->readAll();
            return socket_->state() == QAbstractSocket::UnconnectedState;
        },
        30000);
}

HttpAnswer StatusClient::get(quint16 port, const QByteArray& target, const QByteArray& extra)
{
    return raw(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n");
}

HttpAnswer StatusClient::raw(quint16 port, const QByteArray& bytes)
{
    StatusClient c(port);
    c.send(bytes);
    return c.read();
}
