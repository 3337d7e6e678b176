#pragma once
// One client's connection to the status page: the bytes of its request
// heads, read one request at a time, the answer written back, and the
// timer that drops a client too slow to ask, to wait or to read.
#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace status {

class StatusServer;

class StatusConnection : public QObject {
    Q_OBJECT
public:
    StatusConnection(StatusServer& server, QTcpSocket* socket, quint64 id);
    ~StatusConnection() override;

    quint64 id() const { return id_; }
    QTcpSocket& socket() const { return *socket_; }

    // Writes an answer (HEAD: without its body); the connection stays for
    // the next request when `keepAlive`, else closes once it is sent.
    void respond(int status, const QByteArray& body, bool keepAlive, bool bodyWanted,
                 const QByteArray& extraHeaders = {});
    // The answer to a request that is read no further: then closed.
    void refuse(int status);

private:
    void readHeads();
    void written();
    void timedOut();
    void drop();

    StatusServer& server_;
    QTcpSocket* socket_;
    quint64 id_;
    QByteArray buffer_;
    QTimer timer_;
    bool answering_ = false; // a request is being answered: no further head is read
    bool closing_ = false;
    bool secure_ = false;
    bool dropped_ = false;
};

} // namespace status
