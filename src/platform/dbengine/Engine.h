#pragma once
// What the engine keeps between the statements of one run: the in-memory
// indexes of the tables it reads (rows by IDCERERE and by the numbers of
// permits and certificates). The run's context owns one; a statement run
// without an engine keeps nothing between statements and scans. With a
// server, the statements of its queries go to PostgreSQL instead.
#include <QString>
#include <memory>
#include <optional>

namespace db {

class FieldIndex;
class KeptPacks;
class PgBackend;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Off, every statement takes the general way: no tests decided on record
    // bytes, no records copied whole, no kept indexes. Tests hold the fast
    // paths to the general one with it; a program never turns them off.
    void setFastPaths(bool on) { fastPaths_ = on; }
    bool fastPaths() const { return fastPaths_; }

    // The engine's side: the kept indexes, or null with the fast paths off.
    FieldIndex* indexes() const { return fastPaths_ ? indexes_.get() : nullptr; }
    // The packed fields of tables it keeps (KeptPacks.h), or null likewise.
    KeptPacks* packs() const { return fastPaths_ ? packs_.get() : nullptr; }

    // The office's tables on a PostgreSQL server: the statements of every
    // query on this engine go to it (pg/PgBackend.h); null for a data folder.
    void useServer(std::shared_ptr<PgBackend> server) { server_ = std::move(server); }
    // Connects to the server at a postgresql:// address (os::Failure naming
    // it when it cannot); `folder` is the office's shared folder, whose
    // tables are the server's (empty: tables named by their file name alone).
    void connectServer(const QString& address, const QString& folder);
    // True for a setting that names a server rather than a folder.
    static bool isServerAddress(const QString& setting);
    // Whether the office's table at `path` exists: on the server for a table
    // it serves, else as a file (found without regard to case).
    bool tableExists(const QString& path) const;
    // With a server, the office's counter `key` lives in its database: the
    // value taken (never below `floor`), the counter left one above it and,
    // inside a write group, its row locked until the group ends, so no two
    // workstations take one value. nullopt for a data folder, whose counters
    // are the settings file's.
    std::optional<qint64> takeServerCounter(const QString& key, qint64 floor = 1);
    PgBackend* server() const { return server_.get(); }
    // The server's postgresql:// address as the setting gave it; empty for a
    // data folder.
    QString serverAddress() const;
    // The server as the status line names it: host[:port]/database.
    QString serverName() const;

private:
    std::unique_ptr<FieldIndex> indexes_;
    std::unique_ptr<KeptPacks> packs_;
    std::shared_ptr<PgBackend> server_;
    bool fastPaths_ = true;
};

} // namespace db
