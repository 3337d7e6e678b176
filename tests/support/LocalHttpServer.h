#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the web services. It
// serves in the test's own thread, which the web port's transfer loop keeps
// running.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

class LocalHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        int chunk = 0;        // bytes sent per tick; 0 sends the body at once
        int intervalMs = 10;  // time between ticks
        qsizetype declaredLength = -1;  // Content-Length sent; -1: the body's; kNoLength: none
    };
    // No Content-Length: the body ends when the server closes the connection.
    static constexpr qsizetype kNoLength = -2;
    struct Seen {
        QByteArray target;     // path and query as sent
        QByteArray userAgent;
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    quint16 port() const;
    QString base() const;  // "http://127.0.0.1:PORT/"
    void route(const QByteArray& path, const Response& response) { routes_[path] = response; }
    // Answers `path` with "302 Found" to `location`.
    void redirect(const QByteArray& path, const QByteArray& location) { redirects_[path] = location; }

    QList<Seen> requests;

    // A port on which nothing listens (taken from a server closed at once).
    static quint16 closedPort();

private:
    void serve(QTcpSocket* socket);
    QTcpServer* server_;
    QHash<QByteArray, Response> routes_;
    QHash<QByteArray, QByteArray> redirects_;
};
