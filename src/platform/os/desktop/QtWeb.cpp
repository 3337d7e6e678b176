#include "platform/os/desktop/QtWeb.h"

#include "platform/os/desktop/WebAddress.h"

#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace os {

namespace {

// Wakes the transfer loop; any other exit code means the application is
// being told to end, which stops the transfer like the stop flag does.
constexpr int kWake = 1;

} // namespace

WebPort::Outcome QtWeb::get(const Request& request, QString* error)
{
    auto fail = [error](Outcome o, const QString& text) {
        if (error)
            *error = text;
        return o;
    };
    const QUrl url = QUrl::fromEncoded(request.url.toUtf8(), QUrl::StrictMode);
    if (!webAddressAllowed(url))
        return fail(Outcome::ConnectionError, QStringLiteral("Adresa nu este permisa: %1").arg(request.url));

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager manager;
    QNetworkRequest netRequest(url);
    netRequest.setHeader(QNetworkRequest::UserAgentHeader, request.agent);
    netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    netRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    netRequest.setTransferTimeout(kTransferTimeoutMs);
    // A redirect must obey the same address rules as the address itself.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    std::unique_ptr<QNetworkReply> reply(manager.get(netRequest));
    // Qt stops reading from the socket once this much waits unread, so a fast
    // server cannot make the program hold more than this between two blocks.
    reply->setReadBufferSize(std::max(64 * 1024, 16 * std::max(request.blockSize, 1)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&loop] { loop.exit(kWake); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&loop] { loop.exit(kWake); });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&loop] { loop.exit(kWake); });

    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [r = reply.get()](const QUrl& to) {
        if (webAddressAllowed(r->url().resolved(to)))
            emit r->redirectAllowed();
        else
            r->abort();
    });

    // The deadline wakes the loop even while the server sends nothing.
    QElapsedTimer running;
    running.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(kWake); });
    deadline.start(std::max(0, request.deadlineMs));
    const auto tooLate = [&] { return running.elapsed() >= request.deadlineMs; };
    const auto tooLong = [&](qint64 bytes) { return request.maxBytes >= 0 && bytes > request.maxBytes; };
    const QString tooLongText = QStringLiteral("Raspunsul serverului depaseste %1 octeti.").arg(request.maxBytes);
    qint64 received = 0;

    const int blockSize = request.blockSize > 0 ? request.blockSize : 1024;
    auto stopped = [&] { return request.stopRequested && request.stopRequested(); };
    auto httpFailed = [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->error() != QNetworkReply::NoError || status >= 400;
    };

    // The file is created once the server has answered, so an address that
    // cannot be reached reports a connection error before any write error.
    QSaveFile out(request.targetFile);
    bool opened = false;
    qint64 blocks = 0;
    for (;;) {
        if (stopped()) {
            reply->abort();
            out.cancelWriting();
            return Outcome::Stopped;
        }
        const bool finished = reply->isFinished();
        const bool answered = finished || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (tooLate() || (answered && tooLong(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()))) {
            const QString text = tooLate() ? QStringLiteral("Transferul nu s-a incheiat in %1 secunde.")
                                                 .arg(request.deadlineMs / 1000)
                                           : tooLongText;
            reply->abort();
            out.cancelWriting();
            return fail(Outcome::ConnectionError, text);
        }
        if (answered && httpFailed()) {
            const QString text = reply->error() != QNetworkReply::NoError
                                     ? reply->errorString()
                                     : QStringLiteral("HTTP %1").arg(
                                           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
            reply->abort();
            out.cancelWriting();
            return fail(Outcome::ConnectionError, text);
        }
        if (answered && !opened) {
            if (!out.open(QIODevice::WriteOnly)) {
                reply->abort();
                return fail(Outcome::WriteError, out.errorString());
            }
            opened = true;
        }
        if (opened && (reply->bytesAvailable() >= blockSize || (finished && reply->bytesAvailable() > 0))) {
            const QByteArray block = reply->read(blockSize);
            received += block.size();
            if (tooLong(received)) {
                reply->abort();
                out.cancelWriting();
                return fail(Outcome::ConnectionError, tooLongText);
            }
            if (out.write(block) != block.size()) {
                reply->abort();
                const QString text = out.errorString();
                out.cancelWriting();
                return fail(Outcome::WriteError, text);
            }
            ++blocks;
            if (request.onBlock)
                request.onBlock(blocks);
            continue;
        }
        if (finished)
            break;
        if (loop.exec() != kWake) {
            reply->abort();
            out.cancelWriting();
            return Outcome::Stopped;
        }
    }
    if (!out.commit())
        return fail(Outcome::WriteError, out.errorString());
    return Outcome::Done;
}

} // namespace os
