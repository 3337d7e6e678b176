// prm2-status as it runs for an office: started on a free loopback port on a
// generated data folder, watched for what it opens, loaded with concurrent
// clients, and driven by a real browser.
#include "status/LoadClient.h"
#include "status/StatusClient.h"
#include "status/StatusFolder.h"
#include "support/BuiltPrograms.h"
#include "support/Sanitizer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// The program on a free port, ended with the test.
class StatusProcess {
public:
    explicit StatusProcess(const QString& data, const QStringList& wrapper = {}, const QStringList& options = {})
    {
        QStringList args = wrapper;
        args << builtProgram("prm2-status") << QStringLiteral("--data") << data << QStringLiteral("--listen")
             << QStringLiteral("127.0.0.1:0") << options;
        const QString program = args.takeFirst();
        process_.start(program, args);
        const bool up = QTest::qWaitFor([this] {
            out_ += process_.readAllStandardOutput();
            return out_.contains('\n') || process_.state() == QProcess::NotRunning;
        }, 60000);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("listening 127\\.0\\.0\\.1:(\\d+)"))
                                              .match(QString::fromLatin1(out_));
        port_ = up && m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
    }
    ~StatusProcess() { stop(); }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // Under a tracer the server is the tracer's child: a tracer told to
        // end would only let go of it, so the server is ended first.
        const qint64 pid = process_.processId();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (child.trimmed().toLongLong() > 0)
                    ::kill(pid_t(child.trimmed().toLongLong()), SIGTERM);
        process_.terminate();
        if (!process_.waitForFinished(30000))
            process_.kill();
        process_.waitForFinished(30000);
    }
    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QByteArray out_;
    quint16 port_ = 0;
};

QByteArray ask(qint64 nr, int year, const QString& code)
{
    return QStringLiteral("/stare?nr=%1&an=%2&cod=%3").arg(nr).arg(year).arg(code).toLatin1();
}

// Every file of a folder with its bytes' digest and mode, to see that nothing changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                               + QByteArray::number(int(f.permissions())));
    }
    return files;
}

qint64 residentKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

TEST(StatusProcess, RefusesToStartWithoutTheOfficesKey)
{
    Sandbox box;
    StatusFolder folder(box);
    QFile::remove(folder.keyFile());
    QProcess p;
    p.start(builtProgram("prm2-status"), {QStringLiteral("--data"), folder.data(), QStringLiteral("--listen"),
                                          QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString said = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("prm2-tool status-code"))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.keyFile())) << "the server never makes the key";

    // prm2-tool makes it, and gives the code the slip prints.
    QProcess tool;
    tool.start(builtProgram("prm2-tool"), {QStringLiteral("status-code"), QStringLiteral("--data"), folder.data(),
                                           QStringLiteral("7")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLatin1(tool.readAllStandardOutput()).trimmed(), folder.codeOf(7));
    struct Case {
        QStringList args;
        int exit;
    } cases[] = {
        {{QStringLiteral("--data"), folder.data(), QStringLiteral("999")}, 1},
        {{QStringLiteral("--data"), folder.data(), QStringLiteral("x7")}, 2},
        {{QStringLiteral("--data"), folder.data()}, 2},
        {{QStringLiteral("--data"), box.path(QStringLiteral("nowhere")), QStringLiteral("7")}, 1},
    };
    for (const Case& c : cases) {
        QProcess t;
        t.start(builtProgram("prm2-tool"), QStringList{QStringLiteral("status-code")} + c.args);
        ASSERT_TRUE(t.waitForFinished(60000));
        EXPECT_EQ(t.exitCode(), c.exit) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(t.readAllStandardOutput().isEmpty());
    }
}

TEST(StatusProcess, ServesHttpsWithItsOwnCertificate)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    Sandbox box;
    StatusFolder folder(box);
    const QString cert = box.path(QStringLiteral("tls.pem")), key = box.path(QStringLiteral("tls.key"));
    QProcess make;
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                         QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-days"), QStringLiteral("2"),
                         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    StatusProcess server(folder.data(), {}, {QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key});
    ASSERT_NE(server.port(), 0);

    // A client that trusts the office's certificate, as a browser given it would.
    QSslSocket tls;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setCaCertificates(QSslCertificate::fromPath(cert));
    tls.setSslConfiguration(c);
    tls.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tls.isEncrypted() || tls.state() == QAbstractSocket::UnconnectedState; },
                                60000));
    ASSERT_TRUE(tls.isEncrypted()) << tls.errorString().toStdString();
    tls.write("GET " + ask(101, 2026, folder.codeOf(7)) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    (void)QTest::qWaitFor([&] {
        answer += tls.readAll();
        return tls.state() == QAbstractSocket::UnconnectedState;
    }, 60000);
    answer += tls.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.left(200).toStdString();
    EXPECT_TRUE(answer.contains("Strict-Transport-Security: max-age=31536000"));
    EXPECT_TRUE(answer.contains("in lucru"));
    // Plain HTTP on the TLS port gets nothing back.
    const HttpAnswer plain = StatusClient::get(server.port(), "/");
    EXPECT_EQ(plain.status, 0);
}

TEST(StatusProcess, NeverOpensTheDataFolderForWriting)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/install-deps test)";
    Sandbox box;
    StatusFolder folder(box);
    const QString data = QDir(folder.data()).canonicalPath();
    // Read-only to whoever is not root, as a mount the service may not write.
    for (QDirIterator it(data, QDir::Files | QDir::Hidden); it.hasNext();)
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::ReadGroup);
    QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(folder.keyFile(), QFile::ReadOwner);
    const auto before = snapshot(data);
    const QString trace = box.path(QStringLiteral("trace.txt"));
    {
        StatusProcess server(data, {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                                    QStringLiteral("-e"),
                                    QStringLiteral("trace=open,openat,creat,rename,renameat,renameat2,unlink,"
                                                   "unlinkat,link,linkat,mkdir,mkdirat,truncate,chmod,fchmodat"),
                                    QStringLiteral("-o"), trace});
        ASSERT_NE(server.port(), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(StatusClient::get(server.port(), ask(101, 2026, folder.codeOf(7))).status, 200);
            EXPECT_EQ(StatusClient::get(server.port(), ask(103, 2026, folder.codeOf(9))).status, 200);
            EXPECT_EQ(StatusClient::get(server.port(), ask(101, 2026, folder.codeOf(8))).status, 200);
            EXPECT_EQ(StatusClient::get(server.port(), "/").status, 200);
        }
        server.stop();
    }
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(snapshot(data), before);
    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int opensInData = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.contains(QFile::encodeName(data)))
            continue;
        if (line.contains("open"))
            ++opensInData;
        const bool writes = line.contains("O_WRONLY") || line.contains("O_RDWR") || line.contains("O_CREAT")
            || line.contains("O_TRUNC") || QRegularExpression(QStringLiteral("^\\d+\\s+(creat|rename|unlink|link|mkdir|"
                                                                              "truncate|chmod|fchmodat)"))
                                               .match(QString::fromLatin1(line))
                                               .hasMatch();
        EXPECT_FALSE(writes) << line.toStdString();
    }
    EXPECT_GT(opensInData, 10) << "the trace saw the tables being read";
}

TEST(StatusProcess, HoldsTwoHundredConcurrentClients)
{
    constexpr int kClients = 200;
    constexpr int kEach = 25; // 5,000 requests: bounded by count, not by time
    Sandbox box;
    StatusFolder folder(box, 2000);
    StatusProcess server(folder.data());
    ASSERT_NE(server.port(), 0);
    // Only answers that find their request: wrong tries would soon have the
    // loopback refused, as any client that keeps failing.
    QList<QByteArray> targets = {"/", ask(101, 2026, folder.codeOf(7)), ask(102, 2026, folder.codeOf(8)),
                                 ask(103, 2026, folder.codeOf(9))};
    for (int i = 0; i < 16; ++i)
        targets << ask(5000 + i * 97, 2025, folder.codeOf(1000 + i * 97));

    LoadTally warm;
    ASSERT_TRUE(runLoad(server.port(), targets, kClients, 5, warm, QDeadlineTimer(600000)));
    const qint64 rssBefore = residentKb(server.pid());

    LoadTally load;
    ASSERT_TRUE(runLoad(server.port(), targets, kClients, kEach, load, QDeadlineTimer(600000)));
    const qint64 rssAfter = residentKb(server.pid());
    EXPECT_EQ(load.errors + warm.errors, 0);
    std::vector<qint64>& latencies = load.micros;
    EXPECT_EQ(latencies.size(), size_t(kClients * kEach));
    std::sort(latencies.begin(), latencies.end());
    const qint64 p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
    const qint64 p50 = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    // Reported, never asserted: the machine's speed is not the program's.
    RecordProperty("p50_us", int(p50));
    RecordProperty("p99_us", int(p99));
    RecordProperty("rss_growth_kb", int(rssAfter - rssBefore));
    std::printf("status load: %zu requests, %d clients, p50 %lld us, p99 %lld us, RSS %lld -> %lld kB\n",
                latencies.size(), kClients, qlonglong(p50), qlonglong(p99), qlonglong(rssBefore), qlonglong(rssAfter));
    // Memory stays flat: five times the requests of the warm-up leave no
    // more than a few megabytes behind. Under AddressSanitizer freed memory
    // is held back on purpose, so there the figure says nothing.
    if (!kAddressSanitizer)
        EXPECT_LT(rssAfter - rssBefore, 16 * 1024);
    EXPECT_EQ(StatusClient::get(server.port(), "/").status, 200) << "still serving";
}

TEST(StatusProcess, ARealBrowserFillsTheFormAndReadsTheAnswer)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps test)";
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import websocket")});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-websocket is not installed (scripts/install-deps test)";
    Sandbox box;
    StatusFolder folder(box);
    StatusProcess server(folder.data());
    ASSERT_NE(server.port(), 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const QString shots = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/tests/status_page_");
    QProcess browser;
    browser.start(python, {QLatin1String(BROWSER_SCRIPT), base + QStringLiteral("/"), QStringLiteral("102"),
                           QStringLiteral("2026"), folder.codeOf(8).toLower(),
                           base + QString::fromLatin1(ask(101, 2026, folder.codeOf(8))),
                           base + QString::fromLatin1(ask(987654, 2026, folder.codeOf(7))), shots});
    ASSERT_TRUE(browser.waitForFinished(900000));
    ASSERT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
    const QJsonObject r = QJsonDocument::fromJson(browser.readAllStandardOutput()).object();
    EXPECT_TRUE(r.value(QStringLiteral("form")).toString().contains(QLatin1String("Codul de verificare")));
    const QString answer = r.value(QStringLiteral("answer")).toString();
    EXPECT_EQ(r.value(QStringLiteral("location")).toString(), QStringLiteral("/stare"));
    for (const char* shown : {"Cererea nr. 102 din 2026", "Autorizatie de construire", "03.03.2026", "aprobata",
                              "nr. 12/B din 20.03.2026", "se poate ridica de la ghiseu"})
        EXPECT_TRUE(answer.contains(QLatin1String(shown))) << shown << " not in: " << answer.toStdString();
    EXPECT_FALSE(answer.contains(QLatin1String("POPESCU")));
    const QString wrong = r.value(QStringLiteral("wrong")).toString();
    EXPECT_TRUE(wrong.contains(QLatin1String("Nu am gasit")));
    EXPECT_EQ(wrong, r.value(QStringLiteral("unknown")).toString());
    EXPECT_TRUE(QFileInfo(shots + QStringLiteral("answer_phone.png")).size() > 1000);
}
