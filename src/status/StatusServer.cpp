/*
 * Accepts connections and answers each request head, either at once or through a lookup on a
 * thread pool. accept() registers a StatusConnection under a new id, and dispatch() picks the
 * answer. A lookup task carries the id and copies of what it needs, then posts its result back to
 * the server's thread, where the connection is looked up again; the task itself touches neither
 * connections_ nor limiter_. useTls() has to come before listen(), which picks the kind of server.
 */
#include "status/StatusServer.h"

#include "platform/os/ErrorReport.h"
#include "platform/os/Failure.h"
#include "status/HttpRequestHead.h"
#include "status/StatusConnection.h"
#include "status/StatusLookup.h"
#include "status/StatusPage.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace status {

namespace {

// What a lookup found, handed back to the connection's thread.
struct Found {
    // Nothing is the starting value: a hit changes it to Request, an exception to Unavailable.
    // Only with Request does `status` hold anything.
    enum class Kind { Request, Nothing, Unavailable } kind = Kind::Nothing;
    RequestStatus status;
    QString townHall;
};

// The client behind a trusted proxy: the address the proxy appended last
// (the ones before it are whatever the client claimed).
QString lastForwarded(const QByteArray& header)
{
    // Without a comma the index is -1 and mid(0) takes the whole header, so a single entry needs
    // no case of its own. Text that is not an address gives an empty result, and clientOf() then
    // falls back to the peer.
    const qsizetype comma = header.lastIndexOf(',');
    const QHostAddress a(QString::fromLatin1(header.mid(comma + 1).trimmed()));
    return a.isNull() ? QString() : a.toString();
}

} // namespace

StatusServer::StatusServer(StatusLookup& lookup, Limits limits, QObject* parent)
    : QObject(parent), lookup_(lookup), limits_(limits)
{
    // A pool of no threads would never run a task, so a limit of 0 still gets one.
    pool_.setMaxThreadCount(std::max(1, limits_.lookupThreads));
}

StatusServer::~StatusServer()
{
    // The lookups still running report to this object: they end first.
    pool_.waitForDone();
    // Then the connections still open, which report to it too: none may
    // outlive it (one whose client goes later would call a server gone).
    const QHash<quint64, StatusConnection*> open = std::exchange(connections_, {});
    // connections_ was emptied first, so a connection that calls closed() while it is being
    // deleted finds no entry: it is not scheduled for a second deletion, and the hash walked here
    // does not change.
    qDeleteAll(open);
}

void StatusServer::useTls(const QSslConfiguration& tls) { tls_ = std::make_unique<QSslConfiguration>(tls); }

bool StatusServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (tls_) {
        auto* ssl = new QSslServer;
        ssl->setSslConfiguration(*tls_);
        // A client that never finishes its handshake is let go like one that
        // never finishes its request.
        ssl->setHandshakeTimeout(limits_.headTimeoutMs);
        server_.reset(ssl);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    server_->setMaxPendingConnections(limits_.maxConnections);
    // QSslServer hands a socket over once its handshake is done; the plain
    // server at once.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this,
            os::guarded(messages_, this, &StatusServer::accept));
    // The signal is connected before listening starts, so no connection arrives unheard. `error`
    // may be null.
    if (!server_->listen(address, port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    return true;
}

quint16 StatusServer::port() const { return server_ ? server_->serverPort() : 0; }

void StatusServer::accept()
{
    // Takes every socket waiting, so a later signal for one already taken finds null and does
    // nothing.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // With the default limit the 1025th connection is dropped without an answer. Waiting
        // sockets are bounded separately, by setMaxPendingConnections.
        if (connections_.size() >= limits_.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Ids are not reused, so the late answer to a closed connection cannot reach a newer one,
        // as it could if tasks kept pointers.
        const quint64 id = nextId_++;
        connections_.insert(id, new StatusConnection(*this, socket, id));
    }
}

void StatusServer::closed(StatusConnection* c)
{
    // A second call for the same connection removes nothing and so schedules nothing. The deferred
    // deletion lets a connection that calls this from its own code return first.
    if (connections_.remove(c->id()) > 0)
        c->deleteLater();
}

QString StatusServer::clientOf(const StatusConnection* c, const HttpRequestHead& head) const
{
    const QHostAddress peer = c->socket().peerAddress();
    // A socket open to both IPv4 and IPv6 may report an IPv4 peer in its mapped IPv6 form; the
    // tolerant comparison still recognizes the proxy.
    if (!proxy_.isNull() && peer.isEqual(proxy_, QHostAddress::TolerantConversion) && !head.forwardedFor.isEmpty()) {
        const QString client = lastForwarded(head.forwardedFor);
        if (!client.isEmpty())
            return client;
    }
    return peer.toString();
}

void StatusServer::dispatch(StatusConnection* c, const HttpRequestHead& head)
{
    const bool body = !head.head;
    if (head.path == "/") {
        c->respond(200, StatusPage::form(lookup_.townHall()), head.keepAlive, body);
        return;
    }
    if (head.path != "/stare") {
        c->respond(404, StatusPage::error(404), head.keepAlive, body);
        return;
    }
    const QString client = clientOf(c, head);
    // Asked before the query is parsed, so a refused client costs no lookup.
    if (limiter_.refused(client)) {
        c->respond(429, StatusPage::refused(lookup_.townHall()), false, body, "Retry-After: 900\r\n");
        return;
    }
    if (head.query.isEmpty()) {
        c->respond(200, StatusPage::form(lookup_.townHall()), head.keepAlive, body);
        return;
    }
    const std::optional<StatusQuery> query = StatusQuery::parse(head.query);
    if (!query) {
        // Input that cannot be parsed counts as a wrong try too; opening "/stare" without a query
        // does not.
        limiter_.failed(client);
        c->respond(400, StatusPage::badInput(lookup_.townHall()), head.keepAlive, body);
        return;
    }
    const quint64 id = c->id();
    const bool keepAlive = head.keepAlive;
    // `c` is left out of the capture because the connection may close and be deleted while the
    // lookup runs. `this` stays valid, since the destructor waits for the pool.
    pool_.start([this, id, q = *query, client, keepAlive, body] {
        Found f;
        try {
            if (auto s = lookup_.find(q)) {
                f.kind = Found::Kind::Request;
                f.status = *s;
            }
            f.townHall = lookup_.townHall();
        } catch (const std::exception&) {
            // No exception may leave a pool task. If townHall() throws after a hit, the kind
            // becomes Unavailable and the request found is not shown.
            f.kind = Found::Kind::Unavailable;
            messages_.showError(os::currentErrorText());
        }
        QMetaObject::invokeMethod(
            this,
            [this, id, f, client, keepAlive, body] {
                // Null when the client has gone in the meantime.
                StatusConnection* c = connections_.value(id);
                switch (f.kind) {
                case Found::Kind::Request:
                    if (c)
                        c->respond(200, StatusPage::answer(f.townHall, f.status), keepAlive, body);
                    break;
                case Found::Kind::Nothing:
                    // Counted before `c` is tested, so a wrong try counts even when its client did
                    // not wait for the answer.
                    limiter_.failed(client);
                    if (c)
                        c->respond(200, StatusPage::notFound(f.townHall), keepAlive, body);
                    break;
                case Found::Kind::Unavailable:
                    // Not counted against the client, because nothing was learned about the code
                    // it typed.
                    if (c)
                        c->respond(503, StatusPage::unavailable(f.townHall), false, body, "Retry-After: 60\r\n");
                    break;
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace status
