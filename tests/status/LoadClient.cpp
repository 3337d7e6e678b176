/*
 * Sends GET requests one after another on a single connection: connecting starts the first, and
 * each answer read whole starts the next until the share is used up. A failure drops the remaining
 * requests and counts an error, so done() turns true either way. The clients keep references to
 * the target list and the tally, so both must outlive them. runLoad() moves them all forward by
 * running the calling thread's event loop, so the shared tally needs no lock.
 */
#include "status/LoadClient.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>
#include <memory>

LoadClient::LoadClient(quint16 port, const QList<QByteArray>& targets, int first, int requests, LoadTally& tally,
                       QByteArray mustContain)
    : targets_(targets), at_(first), left_(requests), tally_(tally), mustContain_(std::move(mustContain))
{
    QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] { next(); });
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { read(); });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError) {
        // A connection closed after the last answer is no error: nothing is left to ask and
        // nothing is awaited.
        if (left_ > 0 || waiting_)
            ++tally_.errors;
        left_ = 0;
        waiting_ = false;
    });
    socket_.connectToHost(QHostAddress::LocalHost, port);
}

void LoadClient::next()
{
    if (left_ == 0)
        return socket_.disconnectFromHost();
    --left_;
    waiting_ = true;
    clock_.start();
    // The position only grows and wraps by the remainder: with 10 targets, position 37 asks for
    // number 7.
    socket_.write("GET " + targets_[at_++ % targets_.size()] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

void LoadClient::read()
{
    buffer_ += socket_.readAll();
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const qsizetype at = buffer_.indexOf("Content-Length: ");
    // A match beyond the blank line belongs to the body, not to the head. Without a length the end
    // of the answer cannot be known, so the client gives up.
    if (at < 0 || at > end) {
        ++tally_.errors;
        left_ = 0;
        waiting_ = false;
        socket_.abort();
        return;
    }
    // 16 is the length of the field name with its colon and space.
    const qsizetype length = buffer_.mid(at + 16, buffer_.indexOf('\r', at) - at - 16).toLongLong();
    // The 4 is the blank line itself. A body still on its way stays in the buffer until the next
    // readyRead.
    if (buffer_.size() < end + 4 + length)
        return;
    const QByteArray answer = buffer_.left(end + 4 + length);
    if (!answer.startsWith("HTTP/1.1 200 ") || (!mustContain_.isEmpty() && !answer.contains(mustContain_)))
        ++tally_.errors;
    // Answers counted as errors are timed too, as long as they were read whole.
    tally_.micros.push_back(clock_.nsecsElapsed() / 1000);
    buffer_.remove(0, answer.size());
    waiting_ = false;
    next();
}

bool runLoad(quint16 port, const QList<QByteArray>& targets, int clients, int each, LoadTally& tally,
             const QDeadlineTimer& deadline, const QByteArray& mustContain)
{
    std::vector<std::unique_ptr<LoadClient>> all;
    for (int c = 0; c < clients; ++c)
        all.push_back(std::make_unique<LoadClient>(port, targets, c * 37, each, tally, mustContain));
    while (!std::all_of(all.begin(), all.end(), [](auto& c) { return c->done(); })) {
        // Returning early destroys the clients, whatever they still had to ask.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}
