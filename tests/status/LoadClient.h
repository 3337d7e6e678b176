#pragma once
// Concurrent clients of the status page for the load run of the tests and
// of the bench: each asks, reads the whole answer and asks again on one
// kept-alive connection until it has made its share, timing every answer.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>
#include <vector>

struct LoadTally {
    std::vector<qint64> micros; // one per answer read whole
    int errors = 0; // answers not 200 (or without the text asked for), connections lost
};

class LoadClient {
public:
    // Asks targets[first], targets[first + 1], ... (round the list).
    LoadClient(quint16 port, const QList<QByteArray>& targets, int first, int requests, LoadTally& tally,
               QByteArray mustContain = {});
    bool done() const { return left_ == 0 && !waiting_; }

private:
    void next();
    void read();

    QTcpSocket socket_;
    const QList<QByteArray>& targets_;
    int at_;
    int left_;
    bool waiting_ = false;
    QByteArray buffer_;
    QElapsedTimer clock_;
    LoadTally& tally_;
    QByteArray mustContain_;
};

// `clients` clients of `each` requests at once, client c starting at target
// c * 37; false when they have not all finished by `deadline`.
bool runLoad(quint16 port, const QList<QByteArray>& targets, int clients, int each, LoadTally& tally,
             const QDeadlineTimer& deadline, const QByteArray& mustContain = {});
