#include "status/StatusConnection.h"

#include "platform/os/ErrorReport.h"
#include "status/HttpRequestHead.h"
#include "status/StatusPage.h"
#include "status/StatusServer.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace status {

StatusConnection::StatusConnection(StatusServer& server, QTcpSocket* socket, quint64 id)
    : server_(server), socket_(socket), id_(id), secure_(qobject_cast<QSslSocket*>(socket) != nullptr)
{
    socket_->setParent(this);
    // Qt stops taking bytes off the wire once this much waits unread, so a
    // client that sends without pause costs no more than this.
    socket_->setReadBufferSize(HttpRequestHead::kMaxHead);
    timer_.setSingleShot(true);
    auto& messages = server_.messages_;
    connect(&timer_, &QTimer::timeout, this, os::guarded(messages, this, &StatusConnection::timedOut));
    connect(socket_, &QTcpSocket::readyRead, this, os::guarded(messages, this, &StatusConnection::readHeads));
    connect(socket_, &QTcpSocket::bytesWritten, this, os::guarded(messages, [this](qint64) { written(); }));
    connect(socket_, &QTcpSocket::disconnected, this, os::guarded(messages, this, &StatusConnection::drop));
    connect(socket_, &QTcpSocket::errorOccurred, this,
            os::guarded(messages, [this](QAbstractSocket::SocketError) { drop(); }));
    timer_.start(server_.limits_.headTimeoutMs);
}

StatusConnection::~StatusConnection() = default;

void StatusConnection::readHeads()
{
    if (closing_)
        return;
    while (!answering_) {
        if (buffer_.size() < HttpRequestHead::kMaxHead)
            buffer_ += socket_->read(HttpRequestHead::kMaxHead - buffer_.size());
        if (buffer_.isEmpty())
            return;
        const HttpRequestHead head = HttpRequestHead::parse(buffer_);
        switch (head.outcome) {
        case HttpRequestHead::Outcome::Incomplete:
            return;
        case HttpRequestHead::Outcome::Refused:
            refuse(head.status);
            return;
        case HttpRequestHead::Outcome::Complete:
            buffer_.remove(0, head.length);
            answering_ = true;
            timer_.start(server_.limits_.headTimeoutMs);
            server_.dispatch(this, head);
            break;
        }
    }
}

void StatusConnection::respond(int status, const QByteArray& body, bool keepAlive, bool bodyWanted,
                               const QByteArray& extraHeaders)
{
    if (closing_)
        return;
    QByteArray out;
    out.reserve(body.size() + 640);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + StatusPage::reason(status) + "\r\n";
    out += "Content-Type: text/html; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "Content-Security-Policy: " + StatusPage::contentSecurityPolicy() + "\r\n";
    out += "Referrer-Policy: no-referrer\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "X-Frame-Options: DENY\r\n";
    if (secure_)
        out += "Strict-Transport-Security: max-age=31536000\r\n";
    out += extraHeaders;
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (bodyWanted)
        out += body;
    closing_ = !keepAlive;
    timer_.start(server_.limits_.headTimeoutMs);
    socket_->write(out);
}

void StatusConnection::refuse(int status)
{
    const QByteArray allow = status == 405 ? QByteArray("Allow: GET, HEAD\r\n") : QByteArray();
    respond(status, StatusPage::error(status), false, true, allow);
    buffer_.clear();
}

void StatusConnection::written()
{
    if (socket_->bytesToWrite() > 0)
        return;
    if (closing_) {
        socket_->disconnectFromHost();
        return;
    }
    if (!answering_)
        return;
    answering_ = false;
    timer_.start(server_.limits_.idleTimeoutMs);
    // A head that came in while this answer was made is read now.
    readHeads();
}

void StatusConnection::timedOut()
{
    // A client that began a request and never ended its head is told so;
    // one that asked nothing, or does not read, is simply let go.
    if (!answering_ && !closing_ && !buffer_.isEmpty()) {
        respond(408, StatusPage::error(408), false, true);
        timer_.start(1000);
        return;
    }
    drop();
}

void StatusConnection::drop()
{
    // Once: the abort below reports the disconnection again, and a dropped
    // connection waiting to be deleted must not call its server any more.
    if (dropped_)
        return;
    dropped_ = true;
    timer_.stop();
    socket_->disconnect(this);
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    server_.closed(this);
}

} // namespace status
