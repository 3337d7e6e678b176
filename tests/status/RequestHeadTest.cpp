// What the status page reads off the wire before anything else sees it:
// request heads, query strings, and the count of wrong tries.
#include "status/HttpRequestHead.h"
#include "status/RateLimiter.h"
#include "status/StatusQuery.h"

#include <gtest/gtest.h>

using status::HttpRequestHead;
using status::StatusQuery;
using Outcome = HttpRequestHead::Outcome;

TEST(HttpRequestHead, ReadsHeadsWithinBounds)
{
    // Each of these goes past one limit only just: the target alone is longer than a whole request
    // line may be, there is one field too many, and one field is larger than a whole head.
    const QByteArray longTarget = "/" + QByteArray(HttpRequestHead::kMaxRequestLine, 'a');
    const QByteArray manyFields = QByteArray("X-A: 1\r\n").repeated(HttpRequestHead::kMaxFields + 1);
    // It has no line end, so the refusal must come while the head is still incomplete; a sender
    // cannot make the buffer grow by never finishing.
    const QByteArray bigField = "X-A: " + QByteArray(HttpRequestHead::kMaxHead, 'b');
    // The status is 0 unless the head is refused, and path and keepAlive count only for a complete
    // one. The NUL byte of one row is joined on separately, because a literal turned into a
    // QByteArray ends at its first NUL.
    struct Case {
        QByteArray bytes;
        Outcome outcome;
        int status;
        QByteArray path;
        // HTTP/1.1 keeps the connection unless told to close it, HTTP/1.0 closes it unless asked
        // to keep it.
        bool keepAlive;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Complete, 0, "/", true},
        {"GET /stare?nr=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", Outcome::Complete, 0, "/stare", false},
        {"HEAD / HTTP/1.0\r\n\r\n", Outcome::Complete, 0, "/", false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", Outcome::Complete, 0, "/", true},
        {"GET / HTTP/1.1\nHost: a\n\n", Outcome::Complete, 0, "/", true},
        {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", Outcome::Complete, 0, "/", true},
        {"GET /../etc/passwd HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Complete, 0, "/../etc/passwd", true},
        {"GET / HTTP/1.1\r\nHost: a\r\n", Outcome::Incomplete, 0, {}, false},
        {"GET / HTT", Outcome::Incomplete, 0, {}, false},
        {"GET " + longTarget + " HTTP/1.1\r\n\r\n", Outcome::Refused, 414, {}, false},
        {"GET " + longTarget, Outcome::Refused, 414, {}, false},
        {"GET / HTTP/1.1\r\nHost: a\r\n" + manyFields + "\r\n", Outcome::Refused, 431, {}, false},
        {"GET / HTTP/1.1\r\nHost: a\r\n" + bigField, Outcome::Refused, 431, {}, false},
        {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", Outcome::Refused, 413, {}, false},
        {"GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", Outcome::Refused, 413, {}, false},
        {"POST /stare HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Refused, 405, {}, false},
        {"DELETE / HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Refused, 405, {}, false},
        {"GET / HTTP/2.0\r\n\r\n", Outcome::Refused, 505, {}, false},
        {"GET / FTP/1.0\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET / HTTP/1.1\r\n\r\n", Outcome::Refused, 400, {}, false}, // no Host
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET  / HTTP/1.1\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET http://x/ HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET /a\x01 HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET /\xc3\xa9 HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"GET / HTTP/1.1\r\nHost: a\r\nX: a" + QByteArray(1, '\0') + "z\r\n\r\n", Outcome::Refused, 400, {}, false},
        {"G(T / HTTP/1.1\r\nHost: a\r\n\r\n", Outcome::Refused, 400, {}, false},
        {QByteArray("\r\n\r\n"), Outcome::Refused, 400, {}, false},
        {"\x16\x03\x01\x02\x00", Outcome::Refused, 400, {}, false}, // a TLS hello on the plain port
    };
    for (const Case& c : cases) {
        const HttpRequestHead h = HttpRequestHead::parse(c.bytes);
        // Cut to 60 bytes, as some of the heads are far too long for a failure message.
        const std::string what = c.bytes.left(60).toStdString();
        // Compared as int so that a failure prints numbers for an enum class.
        EXPECT_EQ(int(h.outcome), int(c.outcome)) << what;
        EXPECT_EQ(h.status, c.status) << what;
        if (c.outcome == Outcome::Complete) {
            EXPECT_EQ(h.path, c.path) << what;
            EXPECT_EQ(h.keepAlive, c.keepAlive) << what;
        }
    }
    // The head ends where the next request begins.
    const QByteArray two = "GET /a HTTP/1.1\r\nHost: a\r\n\r\nGET /b HTTP/1.1\r\nHost: a\r\n\r\n";
    // Two requests arrive in one piece, and the parser must stop after the first.
    const HttpRequestHead first = HttpRequestHead::parse(two);
    ASSERT_EQ(int(first.outcome), int(Outcome::Complete));
    // The length takes in the blank line, so cutting there leaves exactly the second request.
    EXPECT_EQ(HttpRequestHead::parse(QByteArrayView(two).sliced(first.length)).path, "/b");
    // The query comes without its question mark and otherwise untouched; a name without a value is
    // left for StatusQuery to refuse.
    EXPECT_EQ(HttpRequestHead::parse("GET /s?x=1&y HTTP/1.1\r\nHost: a\r\n\r\n").query, "x=1&y");
}

TEST(StatusQuery, ChecksEveryParameterWhole)
{
    // The order of the parameters is free, and a plus or a percent escape is decoded in a value
    // but not in a name, so %6Er is not nr. A parameter that is missing, repeated, unknown or
    // without a value refuses the whole query.
    struct Case {
        QByteArray query;
        // Zero can mark a refusal because no valid request has that number: 1 to 9999999999 is the
        // range the rows hold to, and 10000000000 is already too large.
        qint64 number; // 0: refused
        // The rows mark both edges: 1990 is accepted, 1989 and 2100 are not.
        int year;
        const char* code;
    } cases[] = {
        {"nr=101&an=2026&cod=ABCD2345", 101, 2026, "ABCD2345"},
        {"cod=abcd-2345&an=2026&nr=101", 101, 2026, "ABCD2345"},
        {"nr=+101+&an=2026&cod=ABCD+2345", 101, 2026, "ABCD2345"},
        {"nr=%31%30%31&an=2026&cod=ABCD2345", 101, 2026, "ABCD2345"},
        {"nr=9999999999&an=1990&cod=ABCD2345", 9999999999LL, 1990, "ABCD2345"},
        {"nr=10000000000&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=0&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=-1&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=1e3&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=101'--&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=101%00&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=101&an=1989&cod=ABCD2345", 0, 0, nullptr},
        {"nr=101&an=2100&cod=ABCD2345", 0, 0, nullptr},
        {"nr=101&an=26&cod=ABCD2345", 0, 0, nullptr},
        {"nr=101&an=2026&cod=ABCD234", 0, 0, nullptr},
        {"nr=101&an=2026&cod=ABCD%2", 0, 0, nullptr},
        {"nr=101&an=2026&cod=ABCD%G0", 0, 0, nullptr},
        {"nr=101&an=2026", 0, 0, nullptr},
        {"nr=101&nr=102&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=101&an=2026&cod=ABCD2345&x=1", 0, 0, nullptr},
        {"nr=101&an=2026&cod", 0, 0, nullptr},
        {"nr=101&&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"nr=" + QByteArray(500, '1') + "&an=2026&cod=ABCD2345", 0, 0, nullptr},
        {"%6Er=101&an=2026&cod=ABCD2345", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const auto q = StatusQuery::parse(c.query);
        const std::string what = c.query.left(60).toStdString();
        if (!c.number) {
            EXPECT_FALSE(q.has_value()) << what;
            // A refused query has no fields to compare.
            continue;
        }
        // An ASSERT, because the lines below read the value and must not run without one.
        ASSERT_TRUE(q.has_value()) << what;
        EXPECT_EQ(q->number, c.number) << what;
        EXPECT_EQ(q->year, c.year) << what;
        // The code comes back in its normalized form: abcd-2345 is returned as ABCD2345.
        EXPECT_EQ(q->code, QLatin1String(c.code)) << what;
    }
}

TEST(RateLimiter, RefusesAnAddressAfterTenFailuresInTenMinutesForFifteen)
{
    // The limiter asks this variable for the time, in milliseconds, so adding to it moves the
    // clock without any waiting.
    qint64 now = 1'000'000;
    status::RateLimiter limiter([&now] { return now; });
    const qint64 minute = 60 * 1000;
    // Failures at minutes 0 to 8, with the clock left at minute 9: nine in all, one short of the
    // limit.
    for (int i = 0; i < 9; ++i) {
        limiter.failed(QStringLiteral("10.0.0.1"));
        now += minute;
    }
    EXPECT_FALSE(limiter.refused(QStringLiteral("10.0.0.1")));
    // The first failure is now more than ten minutes old: nine still count.
    now += minute + minute / 2;
    // The clock stands at 10.5 minutes, so the failure of minute 0 has dropped out; the eight of
    // minutes 1 to 8 and this one make nine.
    limiter.failed(QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(limiter.refused(QStringLiteral("10.0.0.1")));
    // The tenth within ten minutes, and the address is refused from here on.
    limiter.failed(QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(limiter.refused(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(limiter.refused(QStringLiteral("10.0.0.2"))) << "another address goes on";
    // One millisecond short of fifteen minutes after the tenth failure the refusal still holds; at
    // exactly fifteen it is over.
    now += 15 * minute - 1;
    EXPECT_TRUE(limiter.refused(QStringLiteral("10.0.0.1")));
    now += 1;
    EXPECT_FALSE(limiter.refused(QStringLiteral("10.0.0.1")));
    // Its count starts afresh.
    limiter.failed(QStringLiteral("10.0.0.1"));
    // A single new failure must not bring the refusal back, as it would if the ten earlier ones
    // still counted.
    EXPECT_FALSE(limiter.refused(QStringLiteral("10.0.0.1")));
}

// Fills the limiter with more addresses than it may hold, to see that making room does not free
// one that is refused.
TEST(RateLimiter, StaysBoundedUnderAFloodOfAddresses)
{
    qint64 now = 0;
    status::RateLimiter limiter([&now] { return now; });
    // Ten failures at time 0 make this the oldest entry, the first to go if age alone decided.
    for (int i = 0; i < 10; ++i)
        limiter.failed(QStringLiteral("blocked"));
    // One failure each, so none of these addresses is refused itself. The flood moves the clock by
    // one millisecond a step and has to stay below fifteen minutes, 900000 steps, or the refusal
    // would end by itself.
    for (int i = 0; i < status::RateLimiter::kMaxAddresses + 100; ++i) {
        limiter.failed(QStringLiteral("a%1").arg(i));
        ++now;
    }
    EXPECT_TRUE(limiter.refused(QStringLiteral("blocked"))) << "a refused address is not pushed out by a flood";
}
