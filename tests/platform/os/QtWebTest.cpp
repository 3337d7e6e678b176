// The web port on Qt Network against the local server: what reaches the
// target file, and that nothing partial is ever left behind.
#include "support/QtPrinters.h"
#include "platform/os/desktop/QtWeb.h"
#include "platform/os/desktop/WebAddress.h"
#include "support/LocalHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using Outcome = os::WebPort::Outcome;

namespace {

// Gives each test its own folder, server and web port. The tests set up routes, call get() and
// then look at the outcome, the error text and what lies in the folder.
class QtWebGet : public ::testing::Test {
protected:
    // Fetches a path of the local server, or a full address when it starts with http, into target.
    // The request starts as a copy of limits, so a test changes its bounds by setting that member
    // before the call.
    Outcome get(const QString& path, qint64* blocks = nullptr, std::function<bool()> stop = {})
    {
        os::WebPort::Request r = limits;
        r.url = path.startsWith(QLatin1String("http")) ? path : server.base() + path;
        r.agent = QStringLiteral("Test");
        r.targetFile = target;
        // n is the running number of blocks, so it is stored and not added up.
        r.onBlock = [blocks](qint64 n) {
            if (blocks)
                *blocks = n;
        };
        r.stopRequested = std::move(stop);
        return web.get(r, &error);
    }
    // Hidden files are listed too, or a leftover temporary file with a leading dot would go
    // unseen.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    // Built from dir, which must therefore stay declared before it: members are initialized in the
    // order of their declaration.
    QString target = dir.filePath(QStringLiteral("answer.txt"));
    LocalHttpServer server;
    os::QtWeb web;
    QString error;
    os::WebPort::Request limits;
};

} // namespace

TEST_F(QtWebGet, WholeAnswerInBlocksOf1024)
{
    // Two full blocks and one byte: 2049 = 2 * 1024 + 1, so the third block reported is the short
    // one at the end.
    const QByteArray body = QByteArray(2049, 'a');
    server.route("/f", {200, body, 700, 5, -1});
    qint64 blocks = 0;
    EXPECT_EQ(get(QStringLiteral("f"), &blocks), Outcome::Done);
    EXPECT_EQ(blocks, 3);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    EXPECT_EQ(files(), QStringList{QStringLiteral("answer.txt")});
}

TEST_F(QtWebGet, FailuresLeaveNoFile)
{
    // Announces 5000 bytes but sends 1000, so the answer ends before it is complete.
    server.route("/short", {200, QByteArray(1000, 's'), 0, 10, 5000});
    server.route("/empty", {200, QByteArray(), 0, 10, -1});
    EXPECT_EQ(get(QStringLiteral("missing")), Outcome::ConnectionError);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(get(QStringLiteral("short")), Outcome::ConnectionError);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(get(QStringLiteral("http://127.0.0.1:%1/x").arg(LocalHttpServer::closedPort())), Outcome::ConnectionError);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(files().isEmpty());
    // The server answers properly this time; what fails is opening the target in a folder that
    // does not exist, hence WriteError and not ConnectionError.
    target = dir.filePath(QStringLiteral("no/such/folder/answer.txt"));
    EXPECT_EQ(get(QStringLiteral("empty")), Outcome::WriteError);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(QtWebGet, StopLeavesNoPartialFile)
{
    server.route("/slow", {200, QByteArray(100 * 1024, 'z'), 1024, 5, -1});
    qint64 blocks = 0;
    // The stop condition reads the same counter that get() updates. It turns true after the third
    // block, and no fourth of the 100 may be reported.
    EXPECT_EQ(get(QStringLiteral("slow"), &blocks, [&blocks] { return blocks >= 3; }), Outcome::Stopped);
    EXPECT_EQ(blocks, 3);
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();
}

TEST_F(QtWebGet, OnlyHttpsOrLoopbackHttp)
{
    for (const char* ok : {"https://actualizare.permitra.invalid/x", "http://127.0.0.1:8/x", "http://localhost/x",
                           "http://[::1]:80/x"})
        EXPECT_TRUE(os::webAddressAllowed(QUrl(QString::fromLatin1(ok)))) << ok;
    for (const char* bad : {"http://example.com/x", "file:///etc/passwd", "ftp://127.0.0.1/x", "https:///x", "x"})
        EXPECT_FALSE(os::webAddressAllowed(QUrl(QString::fromLatin1(bad)))) << bad;
    EXPECT_EQ(get(QStringLiteral("http://example.com/x")), Outcome::ConnectionError);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(QtWebGet, RedirectsFollowTheSameAddressRules)
{
    server.route("/target", {200, "moved here", 0, 10, -1});
    server.redirect("/inside", server.base().toLatin1() + "target");
    server.redirect("/outside", "http://example.com/target");
    EXPECT_EQ(get(QStringLiteral("inside")), Outcome::Done);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("moved here"));
    // The first answer is closed and removed, so that the last check sees only what the refused
    // redirect left.
    f.close();
    QFile::remove(target);
    EXPECT_EQ(get(QStringLiteral("outside")), Outcome::ConnectionError);
    EXPECT_TRUE(error.contains(QLatin1String("cancel"), Qt::CaseInsensitive)) << error.toStdString();  // refused, not tried
    EXPECT_TRUE(files().isEmpty());
}

// A server cannot make the program hold an endless answer nor keep it
// waiting forever by sending a byte now and then.
TEST_F(QtWebGet, AnswersAreBoundInSizeAndTime)
{
    limits.maxBytes = 4096;
    limits.deadlineMs = 3000;
    const QByteArray big(64 * 1024, 'x');
    // The same 64 KiB come in three ways: with the length announced, without a length in one go,
    // and without a length in pieces of 1024, where the excess shows only as the bytes add up.
    server.route("/declared", {200, big, 0, 10, -1});
    server.route("/undeclared", {200, big, 0, 10, LocalHttpServer::kNoLength});
    server.route("/streamed", {200, big, 1024, 1, LocalHttpServer::kNoLength});
    // The bound is inclusive: 4096 bytes with maxBytes at 4096 are still accepted.
    server.route("/exact", {200, big.left(4096), 0, 10, LocalHttpServer::kNoLength});
    // One byte every 300 ms means that about 10 of the 100 bytes have come when the 3000 ms are
    // over.
    server.route("/trickle", {200, QByteArray(100, 't'), 1, 300, -1});
    for (const char* path : {"declared", "undeclared", "streamed"}) {
        EXPECT_EQ(get(QLatin1String(path)), Outcome::ConnectionError) << path;
        // The outcome is the same for a lost connection, so the limit named in the text is what
        // proves that the size ended it.
        EXPECT_TRUE(error.contains(QLatin1String("4096"))) << error.toStdString();
        EXPECT_TRUE(files().isEmpty()) << path;
    }
    EXPECT_EQ(get(QStringLiteral("exact")), Outcome::Done);
    EXPECT_EQ(QFileInfo(target).size(), 4096);
    QFile::remove(target);
    // Sent whole in 30 s, each byte well within the idle timeout: only the deadline ends it.
    EXPECT_EQ(get(QStringLiteral("trickle")), Outcome::ConnectionError);
    EXPECT_TRUE(error.contains(QLatin1String("secunde"))) << error.toStdString();
    EXPECT_TRUE(files().isEmpty());
}
