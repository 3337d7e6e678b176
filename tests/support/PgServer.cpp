/*
 * Runs one PostgreSQL server per test process by calling initdb, pg_ctl and psql as child
 * processes. shared() clears away leftovers of dead processes, then init() creates the data folder
 * and start() brings the server up on a free port; freshDatabase() needs that server running. Each
 * command goes through run(), which leaves the text of a failure in `failure`, where reason()
 * reads it. The destructor stops the server and removes its folder.
 */
#include "support/PgServer.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString kRootPrefix = QStringLiteral("prm-pg-");
std::unique_ptr<PgServer> sharedServer;
QString failure;
// Set before the first attempt and not cleared again, so a failed start is final for the process:
// later calls of shared() return null at once instead of trying again.
bool tried = false;

// Servers of earlier test processes that died without stopping them.
void stopStale()
{
    const QDir tmp = QDir::temp();
    for (const QString& name : tmp.entryList({kRootPrefix + QLatin1Char('*')}, QDir::Dirs)) {
        // The folder name ends in the pid of the test process that made it: "prm-pg-1234" belongs
        // to process 1234. A suffix that is not a number gives 0 and is passed over.
        const qint64 owner = name.mid(kRootPrefix.size()).toLongLong();
        // Signal 0 sends nothing and only asks whether the process exists; the folder of a running
        // owner is still in use.
        if (owner <= 0 || ::kill(pid_t(owner), 0) == 0)
            continue;
        QFile pidFile(tmp.filePath(name + QStringLiteral("/data/postmaster.pid")));
        if (pidFile.open(QIODevice::ReadOnly)) {
            // PostgreSQL writes the postmaster's pid on the first line of this file.
            const qint64 pid = pidFile.readLine().trimmed().toLongLong();
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
        QDir(tmp.filePath(name)).removeRecursively();
    }
}

// The probe closes when it goes out of scope, which frees the port for the server; 0 means that
// none could be had.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PgServer* PgServer::shared()
{
    if (!tried) {
        tried = true;
        if (!QFileInfo::exists(kBin + QStringLiteral("initdb"))) {
            failure = QStringLiteral("%1initdb is not installed (Debian package postgresql)").arg(kBin);
            return nullptr;
        }
        stopStale();
        // The constructor is private, so std::make_unique could not call it. When init() or
        // start() fails, `s` removes the folder as it goes; by then start() has copied the end of
        // the log into `failure`.
        std::unique_ptr<PgServer> s(new PgServer);
        if (s->init() && s->start())
            sharedServer = std::move(s);
    }
    return sharedServer.get();
}

QString PgServer::reason() { return failure; }

// Runs the destructor. As `tried` stays set, shared() returns null from here on and starts no
// second server.
void PgServer::stopShared() { sharedServer.reset(); }

// Blocks until the command ends, with no time limit. When the tests run as root, the command is
// wrapped in setpriv and runs as nobody; the message in `failure` still names the command as the
// caller gave it.
bool PgServer::run(const QStringList& command, QString* output) const
{
    QStringList args = command;
    QString program = args.takeFirst();
    if (::geteuid() == 0) {
        args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
               args;
        program = QStringLiteral("setpriv");
    }
    QProcess p;
    // Error text comes out with the normal output, so `failure` and `output` hold both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder_);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder_);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        failure =
            QStringLiteral("%1 failed: %2").arg(command.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return true;
}

bool PgServer::init()
{
    // stopStale() reads the owner back from this pid. A folder already there under the same name
    // comes from an earlier process whose pid was used again, so it is removed.
    folder_ = QDir::temp().filePath(kRootPrefix + QString::number(::getpid()));
    QDir(folder_).removeRecursively();
    if (!QDir().mkpath(folder_)) {
        failure = QStringLiteral("cannot create %1").arg(folder_);
        return false;
    }
    // Under root, initdb and the server run as nobody, who must own the folder to write in it.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(QFile::encodeName(folder_).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            failure = QStringLiteral("cannot give %1 to the user nobody").arg(folder_);
            return false;
        }
    }
    ::chmod(QFile::encodeName(folder_).constData(), 0700);
    // "trust" lets the tests connect without a password, and -N spares initdb the wait for the
    // disk.
    return run({kBin + QStringLiteral("initdb"), QStringLiteral("-D"), folder_ + QStringLiteral("/data"),
                QStringLiteral("-U"), QStringLiteral("permitra"), QStringLiteral("-A"), QStringLiteral("trust"),
                QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                QStringLiteral("-N")});
}

bool PgServer::start()
{
    // A port taken between the probe and the server's start: another one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Started again after kill(): on its port, where its clients look.
        if (attempt > 0 || port_ == 0)
            port_ = freePort();
        // The tests need no durability from the disk; a bench measuring
        // saves asks for it with PRM_PG_DURABLE.
        const QString durability = qEnvironmentVariableIsSet("PRM_PG_DURABLE")
                                       ? QString()
                                       : QStringLiteral(" -c fsync=off -c full_page_writes=off");
        // -k puts the Unix socket into the server's own folder, where freshDatabase() connects.
        const QString options = QStringLiteral("-k %1 -h 127.0.0.1 -p %2 -c max_connections=60%3")
                                    .arg(folder_)
                                    .arg(port_)
                                    .arg(durability);
        // With -w, pg_ctl returns only when the server is ready or 120 seconds have passed, so
        // clients can connect as soon as start() returns true.
        if (run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), folder_ + QStringLiteral("/data"),
                 QStringLiteral("-o"), options, QStringLiteral("-l"), folder_ + QStringLiteral("/server.log"),
                 QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("start")})) {
            running_ = true;
            return true;
        }
    }
    QFile log(folder_ + QStringLiteral("/server.log"));
    if (log.open(QIODevice::ReadOnly))
        failure += QString::fromLocal8Bit(log.readAll().right(2000));
    return false;
}

void PgServer::kill()
{
    QFile pidFile(folder_ + QStringLiteral("/data/postmaster.pid"));
    if (pidFile.open(QIODevice::ReadOnly)) {
        const qint64 pid = pidFile.readLine().trimmed().toLongLong();
        if (pid > 0) {
            // The children go with their postmaster's process group.
            ::kill(pid_t(pid), SIGKILL);
            ::kill(-pid_t(pid), SIGKILL);
        }
    }
    // The result is ignored, since the postmaster may be gone already.
    run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-w"),
         QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    // Keeps the destructor from stopping the server a second time. port_ stays as it is, so that
    // start() tries the same port first.
    running_ = false;
}

QString PgServer::freshDatabase(const QString& name)
{
    const QString psql = QStringLiteral("/usr/bin/psql");
    // Ends in -c, so that each statement below is added as its argument. The folder given to -h
    // makes psql use the Unix socket, and -X keeps a user's psqlrc out of the run.
    const QStringList base = {psql,
                              QStringLiteral("-X"),
                              QStringLiteral("-q"),
                              QStringLiteral("-h"),
                              folder_,
                              QStringLiteral("-p"),
                              QString::number(port_),
                              QStringLiteral("-U"),
                              QStringLiteral("permitra"),
                              QStringLiteral("-d"),
                              QStringLiteral("postgres"),
                              QStringLiteral("-v"),
                              QStringLiteral("ON_ERROR_STOP=1"),
                              QStringLiteral("-c")};
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    // Two psql runs, because neither statement may run inside a transaction, and several
    // statements in one -c string would share one. FORCE ends sessions a former test left open,
    // which would otherwise block the drop. On failure the address returned is empty.
    if (!run(base + QStringList{QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted)}) ||
        !run(base + QStringList{QStringLiteral("CREATE DATABASE %1").arg(quoted)}))
        return {};
    return QStringLiteral("postgresql://permitra@127.0.0.1:%1/%2").arg(port_).arg(name);
}

PgServer::~PgServer()
{
    // No orderly shutdown is needed for data that is deleted next, but the server has to stop
    // before its files go.
    if (running_)
        run({kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), folder_ + QStringLiteral("/data"),
             QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    QDir(folder_).removeRecursively();
}
