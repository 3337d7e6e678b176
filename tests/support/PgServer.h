#pragma once
// A PostgreSQL 15 server of the test's own: initdb into a temporary folder,
// listening on a Unix socket in that folder and on 127.0.0.1 at a free port
// only, run as an unprivileged user when the tests run as root (the server
// refuses root). Started at the first use in a test process and stopped when
// the process's tests end (pass or fail); a server left by a process that was
// killed is stopped by the next process that starts one.
#include <QString>
#include <memory>

class PgServer {
public:
    // The server of this process, started on first use; null when the
    // server's programs are not installed or it cannot start (see reason()).
    static PgServer* shared();
    static QString reason();
    // Stops the server of this process, if one was started.
    static void stopShared();

    // A new, empty database; its address for the program
    // ("postgresql://permitra@127.0.0.1:PORT/NAME").
    QString freshDatabase(const QString& name);
    int port() const { return port_; }
    QString socketFolder() const { return folder_; }
    // Stops the server at once, as a crash would (SIGKILL of the postmaster
    // and its children); start() brings it back on the same data.
    void kill();
    bool start();

    ~PgServer();

private:
    PgServer() = default;
    bool init();
    bool run(const QStringList& command, QString* output = nullptr) const;
    QString folder_;
    int port_ = 0;
    bool running_ = false;
};

// Skips the calling test with the reason when there is no server.
#define PRM_REQUIRE_PG(server)                                                                                         \
    PgServer* server = PgServer::shared();                                                                             \
    if (!server)                                                                                                       \
    GTEST_SKIP() << "PostgreSQL server unavailable: " << PgServer::reason().toStdString()
