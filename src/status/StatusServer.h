#pragma once
// The HTTP side of the status page: accepts connections (plain, or TLS with
// its own certificate), reads each request head within its bounds and time,
// answers "/" with the form and "/stare" with the lookup, run on a few
// worker threads so a slow disk never holds the other clients. Every answer
// forbids caching, scripts and referrers.
#include "status/JournalMessages.h"
#include "status/RateLimiter.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QThreadPool>
#include <memory>

class QTcpServer;

namespace status {

class StatusLookup;
class StatusConnection;
struct HttpRequestHead;

class StatusServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int headTimeoutMs = 10000; // from a request's first byte to its whole head, and to send the answer
        int idleTimeoutMs = 15000; // a kept-alive connection with nothing asked
        int maxConnections = 1024; // more are closed at once
        int lookupThreads = 4;
    };

    StatusServer(StatusLookup& lookup, Limits limits, QObject* parent = nullptr);
    // Ends the lookups under way and closes every connection.
    ~StatusServer() override;

    // TLS with this certificate and key; without, plain HTTP (for the
    // loopback behind a reverse proxy).
    void useTls(const QSslConfiguration& tls);
    // The one peer whose "X-Forwarded-For" names the client (the reverse
    // proxy); from any other peer the header is ignored.
    void trustProxy(const QHostAddress& proxy) { proxy_ = proxy; }

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;

private:
    friend class StatusConnection;
    void accept();
    void dispatch(StatusConnection* c, const HttpRequestHead& head);
    QString clientOf(const StatusConnection* c, const HttpRequestHead& head) const;
    void closed(StatusConnection* c);

    JournalMessages messages_;
    StatusLookup& lookup_;
    Limits limits_;
    RateLimiter limiter_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QSslConfiguration> tls_;
    QHostAddress proxy_;
    QHash<quint64, StatusConnection*> connections_;
    quint64 nextId_ = 1;
    QThreadPool pool_;
};

} // namespace status
