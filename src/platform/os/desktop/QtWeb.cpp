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
#include <optional>

namespace os {

namespace {

// Wakes the transfer loop; any other exit code means the application is
// being told to end, which stops the transfer like the stop flag does.
constexpr int kWake = 1;

// One transfer: the request sent, then the answer read block by block into
// the target file until it ends, fails, passes a bound or is stopped.
class Transfer {
public:
    explicit Transfer(const WebPort::Request& request)
        : request_(request), blockSize_(request.blockSize > 0 ? request.blockSize : 1024),
          tooLongText_(QStringLiteral("Raspunsul serverului depaseste %1 octeti.").arg(request.maxBytes)),
          out_(request.targetFile)
    {
    }

    WebPort::Outcome run(const QUrl& url, QString* error)
    {
        error_ = error;
        start(url);
        for (;;) {
            if (request_.stopRequested && request_.stopRequested())
                return abort(WebPort::Outcome::Stopped);
            const bool finished = reply_->isFinished();
            const bool answered = finished || reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            if (const auto refused = answered ? checkAnswer() : checkDeadline())
                return *refused;
            if (answered && !opened_) {
                if (!out_.open(QIODevice::WriteOnly)) {
                    reply_->abort();
                    return fail(WebPort::Outcome::WriteError, out_.errorString());
                }
                opened_ = true;
            }
            if (opened_ && (reply_->bytesAvailable() >= blockSize_ || (finished && reply_->bytesAvailable() > 0))) {
                if (const auto refused = writeBlock())
                    return *refused;
                continue;
            }
            if (finished)
                break;
            if (loop_.exec() != kWake)
                return abort(WebPort::Outcome::Stopped);
        }
        if (!out_.commit())
            return fail(WebPort::Outcome::WriteError, out_.errorString());
        return WebPort::Outcome::Done;
    }

private:
    void start(const QUrl& url)
    {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        QNetworkRequest netRequest(url);
        netRequest.setHeader(QNetworkRequest::UserAgentHeader, request_.agent);
        netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        netRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        netRequest.setTransferTimeout(QtWeb::kTransferTimeoutMs);
        // A redirect must obey the same address rules as the address itself.
        netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

        reply_.reset(manager_.get(netRequest));
        // Qt stops reading from the socket once this much waits unread, so a fast
        // server cannot make the program hold more than this between two blocks.
        reply_->setReadBufferSize(std::max(64 * 1024, 16 * std::max(request_.blockSize, 1)));
        QNetworkReply* reply = reply_.get();
        const auto wake = [this] { loop_.exit(kWake); };
        QObject::connect(reply, &QNetworkReply::readyRead, &loop_, wake);
        QObject::connect(reply, &QNetworkReply::finished, &loop_, wake);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop_, wake);
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
            if (webAddressAllowed(reply->url().resolved(to)))
                emit reply->redirectAllowed();
            else
                reply->abort();
        });

        // The deadline wakes the loop even while the server sends nothing.
        running_.start();
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &loop_, [this] { loop_.exit(kWake); });
        deadline_.start(std::max(0, request_.deadlineMs));
    }

    bool tooLong(qint64 bytes) const { return request_.maxBytes >= 0 && bytes > request_.maxBytes; }

    std::optional<WebPort::Outcome> checkDeadline()
    {
        if (running_.elapsed() < request_.deadlineMs)
            return std::nullopt;
        return abort(WebPort::Outcome::ConnectionError,
                     QStringLiteral("Transferul nu s-a incheiat in %1 secunde.").arg(request_.deadlineMs / 1000));
    }

    // Once the server has answered: its announced length and its status.
    std::optional<WebPort::Outcome> checkAnswer()
    {
        if (const auto late = checkDeadline())
            return late;
        if (tooLong(reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong()))
            return abort(WebPort::Outcome::ConnectionError, tooLongText_);
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply_->error() != QNetworkReply::NoError)
            return abort(WebPort::Outcome::ConnectionError, reply_->errorString());
        if (status >= 400)
            return abort(WebPort::Outcome::ConnectionError, QStringLiteral("HTTP %1").arg(status));
        return std::nullopt;
    }

    std::optional<WebPort::Outcome> writeBlock()
    {
        const QByteArray block = reply_->read(blockSize_);
        received_ += block.size();
        if (tooLong(received_))
            return abort(WebPort::Outcome::ConnectionError, tooLongText_);
        if (out_.write(block) != block.size())
            return abort(WebPort::Outcome::WriteError, out_.errorString());
        ++blocks_;
        if (request_.onBlock)
            request_.onBlock(blocks_);
        return std::nullopt;
    }

    WebPort::Outcome fail(WebPort::Outcome outcome, const QString& text)
    {
        if (error_ && !text.isEmpty())
            *error_ = text;
        return outcome;
    }

    // Ends the transfer and drops what was written of the file.
    WebPort::Outcome abort(WebPort::Outcome outcome, const QString& text = QString())
    {
        reply_->abort();
        out_.cancelWriting();
        return fail(outcome, text);
    }

    const WebPort::Request& request_;
    const int blockSize_;
    const QString tooLongText_;
    QString* error_ = nullptr;
    QNetworkAccessManager manager_;
    QEventLoop loop_;
    QTimer deadline_;
    QElapsedTimer running_;
    // The file is created once the server has answered, so an address that
    // cannot be reached reports a connection error before any write error.
    QSaveFile out_;
    std::unique_ptr<QNetworkReply> reply_;
    bool opened_ = false;
    qint64 received_ = 0;
    qint64 blocks_ = 0;
};

} // namespace

WebPort::Outcome QtWeb::get(const Request& request, QString* error)
{
    const QUrl url = QUrl::fromEncoded(request.url.toUtf8(), QUrl::StrictMode);
    if (!webAddressAllowed(url)) {
        if (error)
            *error = QStringLiteral("Adresa nu este permisa: %1").arg(request.url);
        return Outcome::ConnectionError;
    }
    return Transfer(request).run(url, error);
}

} // namespace os
