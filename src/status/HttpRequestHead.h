#pragma once
// The head of one HTTP/1.x request as the status page reads it off the
// wire: request line and header fields, within fixed bounds, before any of
// it reaches the page. Only what the page needs is kept.
#include <QByteArray>
#include <QByteArrayView>

namespace status {

struct HttpRequestHead {
    // The bounds of what is read: a longer request line is 414, a longer
    // head or more fields 431. A body is never taken.
    static constexpr qsizetype kMaxRequestLine = 2048;
    static constexpr qsizetype kMaxHead = 8192;
    static constexpr int kMaxFields = 40;

    enum class Outcome {
        Incomplete, // more bytes are needed (the bounds not yet reached)
        Complete, // the head ends at `length`
        Refused, // answer `status` and close the connection
    };

    // Parses the head at the start of `bytes`.
    static HttpRequestHead parse(QByteArrayView bytes);

    Outcome outcome = Outcome::Incomplete;
    int status = 0; // for Refused: 400, 405, 413, 414, 431, 505
    qsizetype length = 0; // for Complete: bytes of the head, the blank line included
    bool head = false; // HEAD rather than GET
    QByteArray path; // the target before "?", as sent (not decoded)
    QByteArray query; // after "?", without it
    bool keepAlive = false; // what the version and "Connection" ask for
    QByteArray forwardedFor; // "X-Forwarded-For" as sent (trusted only from a known proxy)
};

} // namespace status
