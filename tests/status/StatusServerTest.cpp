// The status page over HTTP, served in the test's process on a free
// loopback port: the answers, their headers, and hostile clients.
#include "status/StatusClient.h"
#include "status/StatusFolder.h"
#include "status/StatusLookup.h"
#include "status/StatusServer.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusSecret.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/Table.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Served {
    explicit Served(status::StatusServer::Limits limits = {})
        : folder(box), code(statuscode::StatusSecret::read(folder.keyFile())), lookup(box.program(), code),
          server(lookup, limits)
    {
        QString error;
        listening = server.listen(QHostAddress::LocalHost, 0, &error);
        EXPECT_TRUE(listening) << error.toStdString();
    }
    quint16 port() const { return server.port(); }
    QByteArray ask(qint64 nr, int year, const QString& code) const
    {
        return QStringLiteral("/stare?nr=%1&an=%2&cod=%3").arg(nr).arg(year).arg(code).toLatin1();
    }

    Sandbox box;
    StatusFolder folder;
    statuscode::CheckCode code;
    status::StatusLookup lookup;
    status::StatusServer server;
    bool listening = false;
};

QString text(const HttpAnswer& a) { return QString::fromUtf8(a.body); }

} // namespace

TEST(StatusServer, AnswersTheStateOfTheRequestAndNothingPersonal)
{
    Served s;
    ASSERT_TRUE(s.listening);
    const HttpAnswer form = StatusClient::get(s.port(), "/");
    EXPECT_EQ(form.status, 200);
    EXPECT_TRUE(text(form).contains(QLatin1String("action=\"stare\"")));
    EXPECT_TRUE(text(form).contains(QLatin1String("Primaria Sebes")));

    struct Case {
        qint64 id, nr;
        int year;
        QStringList shown;
    } cases[] = {
        {7, 101, 2026, {"Certificat de urbanism", "02.03.2026", "in lucru", "17.03.2026"}},
        {8, 102, 2026, {"Autorizatie de construire", "aprobata", "02.04.2026", "nr. 12/B din 20.03.2026", "ghiseu"}},
        {9, 103, 2026, {"aprobata", "nr. 45 din 10.03.2026", "se poate ridica de la ghiseu"}},
        {10, 104, 2026, {"Autorizatie de desfiintare", "respinsa"}},
        {11, 101, 2025, {"Autorizatie de construire", "30.12.2025"}},
        // One number twice in a year: the code tells the two apart.
        {12, 105, 2026, {"Certificat de urbanism", "01.04.2026"}},
        {13, 105, 2026, {"Autorizatie de construire", "02.04.2026"}},
    };
    for (const Case& c : cases) {
        const HttpAnswer a = StatusClient::get(s.port(), s.ask(c.nr, c.year, s.folder.codeOf(c.id)));
        EXPECT_EQ(a.status, 200) << c.id;
        for (const QString& shown : c.shown)
            EXPECT_TRUE(text(a).contains(shown)) << c.id << ": no " << shown.toStdString();
        for (const char* hidden : {"POPESCU", "1800101010018", "Secreta", "123.5", "123,5"})
            EXPECT_FALSE(text(a).contains(QLatin1String(hidden))) << c.id << " shows " << hidden;
        const bool issued = c.id == 8 || c.id == 9;
        EXPECT_EQ(text(a).contains(QLatin1String("ghiseu")), issued) << c.id;
    }
    // Lower case and a dash, as a citizen may type it.
    const QString typed = s.folder.codeOf(7).toLower().insert(4, QLatin1Char('-'));
    EXPECT_TRUE(text(StatusClient::get(s.port(), s.ask(101, 2026, typed))).contains(QLatin1String("in lucru")));
}

TEST(StatusServer, AChangeToTheTablesShowsAtTheNextAsk)
{
    Served s;
    ASSERT_TRUE(s.listening);
    const QByteArray first = s.ask(101, 2026, s.folder.codeOf(7));
    EXPECT_TRUE(text(StatusClient::get(s.port(), first)).contains(QLatin1String("in lucru")));
    // Written in place, the row keeps its size: the table file too.
    Program& program = s.box.program();
    const qint64 size = QFileInfo(tableFile(program, QStringLiteral("Cereri"))).size();
    auto exec = [](const QString& table, const QString& sql, const QVariantList& params) {
        db::Query q;
        q.sql << QStringLiteral("UPDATE ") + quotedTable(table) << sql;
        q.params = params;
        q.exec();
    };
    exec(tableFile(program, QStringLiteral("Cereri")), QStringLiteral("SET STATUT = ? WHERE IDCERERE = 7"),
         {QStringLiteral("aprobata")});
    exec(tableFile(program, QStringLiteral("Urb")), QStringLiteral("SET NRCERT = ?, DATACERT = ? WHERE IDCERERE = 7"),
         {46, QDate(2026, 3, 12)});
    EXPECT_EQ(QFileInfo(tableFile(program, QStringLiteral("Cereri"))).size(), size);
    const QString after = text(StatusClient::get(s.port(), first));
    EXPECT_TRUE(after.contains(QLatin1String("aprobata"))) << after.toStdString();
    EXPECT_TRUE(after.contains(QLatin1String("nr. 46 din 12.03.2026")));
    // A request deleted and the table packed (a new file under the old name).
    db::Query del;
    del.sql << QStringLiteral("DELETE FROM ") + quotedTable(tableFile(program, QStringLiteral("Cereri")))
            << QStringLiteral("WHERE IDCERERE = 12");
    del.exec();
    db::packTable(tableFile(program, QStringLiteral("Cereri")));
    EXPECT_TRUE(text(StatusClient::get(s.port(), s.ask(105, 2026, s.folder.codeOf(12)))).contains(QLatin1String("Nu am gasit")));
    EXPECT_TRUE(text(StatusClient::get(s.port(), s.ask(105, 2026, s.folder.codeOf(13)))).contains(QLatin1String("in lucru")));
}

TEST(StatusServer, UnknownNumberAndWrongCodeGetTheSameAnswer)
{
    Served s;
    ASSERT_TRUE(s.listening);
    const HttpAnswer wrongCode = StatusClient::get(s.port(), s.ask(101, 2026, s.folder.codeOf(8)));
    const HttpAnswer unknown = StatusClient::get(s.port(), s.ask(999999, 2026, s.folder.codeOf(7)));
    const HttpAnswer wrongYear = StatusClient::get(s.port(), s.ask(101, 2024, s.folder.codeOf(7)));
    EXPECT_EQ(wrongCode.status, 200);
    EXPECT_TRUE(text(wrongCode).contains(QLatin1String("Nu am gasit")));
    for (const HttpAnswer* a : {&unknown, &wrongYear}) {
        EXPECT_EQ(a->status, wrongCode.status);
        EXPECT_EQ(a->body, wrongCode.body);
        EXPECT_EQ(a->headers, wrongCode.headers);
    }
}

TEST(StatusServer, EveryAnswerForbidsCachingScriptsAndReferrers)
{
    Served s;
    ASSERT_TRUE(s.listening);
    for (const QByteArray target :
         {QByteArray("/"), s.ask(101, 2026, s.folder.codeOf(7)), QByteArray("/x"), QByteArray("/stare?nr=x")}) {
        const HttpAnswer a = StatusClient::get(s.port(), target);
        EXPECT_NE(a.status, 0) << target.toStdString();
        EXPECT_EQ(a.headers.value("cache-control"), "no-store") << target.toStdString();
        EXPECT_EQ(a.headers.value("referrer-policy"), "no-referrer");
        EXPECT_EQ(a.headers.value("x-content-type-options"), "nosniff");
        const QByteArray csp = a.headers.value("content-security-policy");
        EXPECT_TRUE(csp.startsWith("default-src 'none'; style-src 'sha256-")) << csp.toStdString();
        EXPECT_FALSE(a.body.contains("<script"));
    }
    // HEAD: the same head, no body.
    StatusClient head(s.port());
    head.send("HEAD / HTTP/1.1\r\nHost: a\r\n\r\n");
    const HttpAnswer h = head.read(true);
    EXPECT_EQ(h.status, 200);
    EXPECT_TRUE(h.body.isEmpty());
    head.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ(head.read().headers.value("content-length"), h.headers.value("content-length"));
}

TEST(StatusServer, HostileClientsGetA4xxOrAreDroppedAndTheServerGoesOn)
{
    status::StatusServer::Limits limits;
    limits.headTimeoutMs = 300;
    limits.idleTimeoutMs = 300;
    Served s(limits);
    ASSERT_TRUE(s.listening);
    struct Case {
        QByteArray bytes;
        int status;
    } cases[] = {
        {"GET /stare?nr=" + QByteArray(5000, '1') + "&an=2026&cod=ABCD2345 HTTP/1.1\r\nHost: a\r\n\r\n", 414},
        {"GET /stare?nr=12x&an=2026&cod=ABCD2345 HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"GET /stare?nr=1%27%20OR%201=1&an=2026&cod=ABCD2345 HTTP/1.1\r\nHost: a\r\n\r\n", 400},
        {"GET /../../etc/passwd HTTP/1.1\r\nHost: a\r\n\r\n", 404},
        {"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: a\r\n\r\n", 404},
        {"GET /stare/../PRM2.ini HTTP/1.1\r\nHost: a\r\n\r\n", 404},
        {"GET /CodVerificare.key HTTP/1.1\r\nHost: a\r\n\r\n", 404},
        {"GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + QByteArray(20000, 'x') + "\r\n\r\n", 431},
        {"GET / HTTP/1.1\r\nHost: a\r\n" + QByteArray("X-A: b\r\n").repeated(200) + "\r\n", 431},
        {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 100000000\r\n\r\n" + QByteArray(30000, 'z'), 413},
        {"POST /stare HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nabc", 413},
        {"POST /stare HTTP/1.1\r\nHost: a\r\n\r\n", 405},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 400},
        {QByteArray(100000, 'A'), 414},
    };
    for (const Case& c : cases) {
        StatusClient client(s.port());
        client.send(c.bytes);
        const HttpAnswer a = client.read();
        EXPECT_EQ(a.status, c.status) << c.bytes.left(50).toStdString();
        if (c.status != 404)
            EXPECT_TRUE(client.waitClosed()) << "a refused request ends its connection";
    }
    // A client that never ends its head, or trickles it, is dropped in time.
    StatusClient silent(s.port());
    StatusClient trickle(s.port());
    trickle.send("GET / HTTP/1.1\r\n");
    StatusClient idle(s.port());
    idle.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ(idle.read().status, 200);
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_TRUE(trickle.waitClosed());
    EXPECT_TRUE(idle.waitClosed()) << "a kept-alive connection that asks nothing more is let go";
    // And the page is still served.
    EXPECT_EQ(StatusClient::get(s.port(), s.ask(101, 2026, s.folder.codeOf(7))).status, 200);
}

TEST(StatusServer, AClientThatFailsTenTimesIsRefusedButOthersAreNot)
{
    Served s;
    ASSERT_TRUE(s.listening);
    const QByteArray right = s.ask(101, 2026, s.folder.codeOf(7));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(StatusClient::get(s.port(), s.ask(101, 2026, s.folder.codeOf(100 + i))).status, 200);
    EXPECT_EQ(StatusClient::get(s.port(), "/stare?nr=abc&an=2026&cod=x").status, 400);
    const HttpAnswer refused = StatusClient::get(s.port(), right);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.headers.value("retry-after"), "900");
    EXPECT_FALSE(text(refused).contains(QLatin1String("in lucru")));
    // The form is still there; behind an untrusted peer, a forwarded
    // address changes nothing.
    EXPECT_EQ(StatusClient::get(s.port(), "/").status, 200);
    EXPECT_EQ(StatusClient::get(s.port(), right, "X-Forwarded-For: 10.9.9.9\r\n").status, 429);
    // Behind the trusted proxy each client counts on its own.
    s.server.trustProxy(QHostAddress::LocalHost);
    EXPECT_EQ(StatusClient::get(s.port(), right, "X-Forwarded-For: 10.9.9.9\r\n").status, 200);
    EXPECT_EQ(StatusClient::get(s.port(), right, "X-Forwarded-For: 10.9.9.9, 127.0.0.1\r\n").status, 429);
}

TEST(StatusServer, PipelinedRequestsAreAnsweredInOrder)
{
    Served s;
    ASSERT_TRUE(s.listening);
    StatusClient c(s.port());
    c.send("GET " + s.ask(102, 2026, s.folder.codeOf(8)) +
           " HTTP/1.1\r\nHost: a\r\n\r\nGET /x HTTP/1.1\r\nHost: a\r\n\r\n"
           "GET " +
           s.ask(103, 2026, s.folder.codeOf(9)) + " HTTP/1.1\r\nHost: a\r\n\r\n");
    const HttpAnswer a = c.read(), b = c.read(), d = c.read();
    EXPECT_TRUE(text(a).contains(QLatin1String("12/B")));
    EXPECT_EQ(b.status, 404);
    EXPECT_TRUE(text(d).contains(QLatin1String("nr. 45")));
}

TEST(StatusServer, EndsWithItsConnectionsWhateverTheirClientsDoAfter)
{
    auto s = std::make_unique<Served>();
    ASSERT_TRUE(s->listening);
    StatusClient idle(s->port());
    idle.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ(idle.read().status, 200);
    StatusClient trickle(s->port());
    trickle.send("GET / HTTP/1.1\r\n");
    StatusClient asking(s->port());
    asking.send("GET " + s->ask(101, 2026, s->folder.codeOf(7)) + " HTTP/1.1\r\nHost: a\r\n\r\n");
    // Ended while its clients are still there: they are let go, and what
    // they do afterwards reaches nothing of it.
    s.reset();
    EXPECT_TRUE(idle.waitClosed());
    EXPECT_TRUE(trickle.waitClosed());
    asking.socket().abort();
    QTest::qWait(0);
}
