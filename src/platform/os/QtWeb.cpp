/*
 * Downloads one address into a file, blocking the caller while a local event loop keeps network
 * events running. The reply's signals only wake that loop; each pass then reads the state afresh:
 * stop flag, failure, opening the file, one block, end. The data goes through a QSaveFile, so the
 * target is replaced only by the commit after a complete transfer, and a stop or failure leaves an
 * earlier file as it was.
 */
#include "platform/os/QtWeb.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <memory>

namespace os {

namespace {

// Wakes the transfer loop; any other exit code means the application is
// being told to end, which stops the transfer like the stop flag does.
constexpr int kWake = 1;

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool QtWeb::addressAllowed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopback(url.host());
}

WebPort::Outcome QtWeb::get(const Request& request, QString* error)
{
    // Fills the caller's text for failures only; Done and Stopped leave it untouched.
    auto fail = [error](Outcome o, const QString& text) {
        if (error)
            *error = text;
        return o;
    };
    // Strict parsing makes a malformed address invalid instead of repairing it, so the check below
    // refuses it before anything is sent.
    const QUrl url = QUrl::fromEncoded(request.url.toUtf8(), QUrl::StrictMode);
    if (!addressAllowed(url))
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

    // Declared after the manager, so the reply is destroyed first.
    std::unique_ptr<QNetworkReply> reply(manager.get(netRequest));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&loop] { loop.exit(kWake); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&loop] { loop.exit(kWake); });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&loop] { loop.exit(kWake); });

    // Under this policy a redirect waits until redirectAllowed is emitted. A relative target is
    // resolved against the current address first, so it has a scheme and host to check; a refused
    // one is aborted and ends as a connection error.
    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [r = reply.get()](const QUrl& to) {
        if (addressAllowed(r->url().resolved(to)))
            emit r->redirectAllowed();
        else
            r->abort();
    });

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
        // A connection that fails before any status arrives still counts as answered once it has
        // finished, so its error is reported below.
        const bool answered = finished || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // Checked before the file is opened and before the remaining bytes are written, so an
        // error page is never saved as the download.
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
        // Full blocks are taken while data arrives, and a shorter one only after the end: 2500
        // bytes in blocks of 1024 are written as 1024, 1024 and 452, with onBlock getting 1, 2 and
        // 3.
        if (opened && (reply->bytesAvailable() >= blockSize || (finished && reply->bytesAvailable() > 0))) {
            const QByteArray block = reply->read(blockSize);
            if (out.write(block) != block.size()) {
                reply->abort();
                const QString text = out.errorString();
                out.cancelWriting();
                return fail(Outcome::WriteError, text);
            }
            ++blocks;
            if (request.onBlock)
                request.onBlock(blocks);
            // Goes round without waiting, since more data may already be buffered and no new
            // signal would announce it.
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
    // An empty answer also gets here with the file open, and leaves an empty target without a call
    // to onBlock.
    if (!out.commit())
        return fail(Outcome::WriteError, out.errorString());
    return Outcome::Done;
}

} // namespace os
