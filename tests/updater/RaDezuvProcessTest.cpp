// The built RaDezuv as PRM2 starts it, from a copy in a folder of its own
// (it deletes its executable when it ends).
#include "support/QtPrinters.h"
#include "support/BuiltPrograms.h"
#include "platform/os/IniFile.h"
#include "support/LocalHttpServer.h"
#include "support/VirtualDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs the real executable against an HTTP server living in the test process. Each test has its
// own temporary folder for the program, its settings and its runtime files, so nothing carries
// over from one run to the next.
class RaDezuvProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString built = builtProgram("RaDezuv");
        // Skipping here also skips the test body; TearDown then finds no process to stop.
        if (!QFile::exists(built))
            GTEST_SKIP() << "RaDezuv not built";
        // The space in the path is deliberate cover for starting the program and for removing its
        // files afterwards.
        folder = dir.filePath(QStringLiteral("Program Files/PRM"));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* d : {"config/Permitra", "home", "cache"})
            QDir().mkpath(dir.filePath(QLatin1String(d)));
        exe = folder + QStringLiteral("/RaDezuv");
        ASSERT_TRUE(QFile::copy(built, exe));
        // Points the program at the local server. The file lies under the folder given below as
        // XDG_CONFIG_HOME, and its section is the same 35 that the tests pass as first argument.
        os::IniFile::write(dir.filePath(QStringLiteral("config/Permitra/workstation.ini")), QStringLiteral("35"),
                           QStringLiteral("URLACTUALIZARE"), server.base());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        // The program's single-instance socket appears in this folder, so a test can wait for it
        // and runs with separate folders do not meet.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
    }

    void TearDown() override
    {
        // A test may end with the program still running, as the one with the second launch does by
        // design. It is stopped before the temporary folder is removed.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Waits while serving the test server; true when the process has ended.
    bool waitForEnd(int ms)
    {
        QElapsedTimer t;
        t.start();
        // The server answers from this thread's event loop. A blocking waitForFinished() would
        // leave the program's requests unanswered, so events are processed in short turns until it
        // ends or the time is up.
        while (process.state() != QProcess::NotRunning && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return process.state() == QProcess::NotRunning;
    }

    // Members are destroyed in reverse order, so the process goes before the server it talks to
    // and the folder it runs in.
    QTemporaryDir dir;
    QString folder, exe;
    LocalHttpServer server;
    QProcess process;
};

} // namespace

// The other tests pass five arguments; with only four the program must end normally before
// contacting the server.
TEST_F(RaDezuvProcess, FourArgumentsEndWithoutAnyRequest)
{
    process.start(exe, {QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("1"), QStringLiteral("P")});
    ASSERT_TRUE(waitForEnd(15000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(RaDezuvProcess, UpToDateRunEndsAndRemovesItsExecutable)
{
    // The list offers the same version as the second argument, 3.0021, so there is nothing to
    // download and one request is all that is expected.
    server.route("/rezu/UpList.php", {200, "[35]\r\nVER=3.0021\r\n", 0, 10});
    process.start(exe, {QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("-1"),
                        QStringLiteral("Primaria A & B"), QStringLiteral("-")});
    ASSERT_TRUE(waitForEnd(30000));
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_EQ(server.requests.size(), 1);
    // The ampersand in the fourth argument must arrive as %26; sent raw, it would cut the value
    // short and begin another query parameter.
    EXPECT_TRUE(server.requests[0].target.contains("lc=Primaria%20A%20%26%20B&"));
    QElapsedTimer t;
    t.start();
    // The executable and s.sh may outlast the process for a moment, so their removal is polled for
    // up to 10 seconds. Plain sleeping is enough, since the server has nothing left to answer.
    while ((QFile::exists(exe) || QFile::exists(folder + QStringLiteral("/s.sh"))) && t.elapsed() < 10000)
        QThread::msleep(50);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

TEST_F(RaDezuvProcess, SecondLaunchEndsAtOnceWhileTheFirstRuns)
{
    process.start(exe, {QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("1"), QStringLiteral("P"),
                        QStringLiteral("-")});
    ASSERT_TRUE(process.waitForStarted(5000));
    // The first one listens once its socket is in its runtime folder.
    const QString socket = dir.filePath(QStringLiteral("home/Actualizare.instance"));
    // qWaitFor keeps the event loop turning, so the server can still answer the first program
    // meanwhile. Starting the second one before the socket exists would make the outcome a race.
    ASSERT_TRUE(QTest::qWaitFor([&socket] { return QFileInfo::exists(socket); }, 15000));
    QProcess second;
    // It needs the same environment, since the runtime folder in it is where the two instances
    // meet.
    second.setProcessEnvironment(process.processEnvironment());
    second.start(exe, {QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("1"), QStringLiteral("P"),
                       QStringLiteral("-")});
    ASSERT_TRUE(second.waitForFinished(3000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(process.state(), QProcess::NotRunning);
}

// What the window system shows: the captions exactly as the program sets them
// (no application name appended), and the status window leaving the keyboard
// where it was.
TEST_F(RaDezuvProcess, CaptionsOnTheScreenAndAStatusWindowThatTakesNoFocus)
{
    VirtualDisplay x;
    if (!x.isRunning())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // 3.0025 is newer than the 3.0021 passed as argument, so an update is offered. Its FILE
    // address points back to the test's server.
    server.route("/rezu/UpList.php", {200, "[35]\r\nVER=3.0025\r\n// Rapoarte noi\r\nFILE=" + server.base().toLatin1() +
                                               "pkg/UpPRM2.exe\r\nSIZE=3\r\nVER=3.0021\r\n", 0, 10});
    // Builds on the fixture's environment to keep its private folders, and has to be set before
    // the start, as a running process no longer picks it up.
    process.setProcessEnvironment(x.environment(process.processEnvironment()));
    process.start(exe, {QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("1"), QStringLiteral("P"),
                        QStringLiteral("-")});
    ASSERT_TRUE(process.waitForStarted(5000));
    // The test's server answers from this loop, so the waiting serves it.
    auto waitFor = [&](const QString& pattern) {
        QElapsedTimer t;
        t.start();
        QString id;
        while (id.isEmpty() && t.elapsed() < 40000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            id = x.waitForWindow(pattern, 100);
        }
        return id;
    };
    // The pattern fixes only the beginning, so a caption with something appended is still found,
    // and the exact comparison below then reports it.
    const QString offer = waitFor(QStringLiteral("^Permitra 3\\.0"));
    ASSERT_FALSE(offer.isEmpty());
    EXPECT_EQ(x.caption(offer), QStringLiteral("Permitra 3.0"));
    const QString status = waitFor(QStringLiteral("^Actualizare"));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(x.caption(status), QStringLiteral("Actualizare"));
    EXPECT_NE(x.focusedWindow(), status);
}
