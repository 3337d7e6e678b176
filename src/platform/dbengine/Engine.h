#pragma once
// What the engine keeps between the statements of one run: the in-memory
// indexes of the tables it reads (rows by IDCERERE and by the numbers of
// permits and certificates). The run's context owns one; a statement run
// without an engine keeps nothing between statements and scans.
#include <memory>

namespace db {

class FieldIndex;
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

    // The office's tables on a PostgreSQL server: the statements of every
    // query on this engine go to it (pg/PgBackend.h); null for a data folder.
    void useServer(std::shared_ptr<PgBackend> server) { server_ = std::move(server); }
    PgBackend* server() const { return server_.get(); }

private:
    std::unique_ptr<FieldIndex> indexes_;
    std::shared_ptr<PgBackend> server_;
    bool fastPaths_ = true;
};

} // namespace db
