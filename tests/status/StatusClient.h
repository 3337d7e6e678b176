#pragma once
// A raw HTTP client for the status page's tests: sends bytes as given (well
// formed or not) and reads one answer, while the test's event loop keeps an
// in-process server running.
#include <QByteArray>
#include <QMap>
#include <QTcpSocket>
#include <memory>

struct HttpAnswer {
    int status = 0; // 0: no answer (closed or dropped)
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool closed = false; // the server closed the connection after it
};

class StatusClient {
public:
    explicit StatusClient(quint16 port);
    bool connected() const;
    void send(const QByteArray& bytes);
    // The next answer; waits until it is whole or the connection ends.
    HttpAnswer read(bool headOnly = false);
    bool waitClosed();
    QTcpSocket& socket() { return *socket_; }

    // One request on a connection of its own.
    static HttpAnswer get(quint16 port, const QByteArray& target, const QByteArray& extra = {});
    static HttpAnswer raw(quint16 port, const QByteArray& bytes);

private:
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray buffer_;
};
