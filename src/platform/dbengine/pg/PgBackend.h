#pragma once
// The office's tables on a PostgreSQL server, behind the same statements:
// each statement is parsed by the engine's parser and, when the tables it
// names belong to the office (named in the office's shared folder, or by
// their file name alone), written out as PostgreSQL SQL and run there.
// A statement on tables elsewhere (a report's table in the temporary
// folder) stays with the dBASE engine; a report's INSERT ... SELECT from the
// office's tables into such a table reads on the server and writes locally.
#include "pg/PgAddress.h"
#include "platform/dbengine/ResultSet.h"
#include <QVariantList>
#include <memory>

namespace db {

class PgConnection;
class PgReaders;
class PgSchema;
struct Statement;

class PgBackend {
public:
    // Connects, or throws naming the server. `folder` is the office's shared
    // folder (settings, users, templates); empty: only bare table names are
    // the office's.
    PgBackend(const PgAddress& address, const QString& folder);
    ~PgBackend();
    PgBackend(const PgBackend&) = delete;
    PgBackend& operator=(const PgBackend&) = delete;

    std::shared_ptr<const ResultSet> select(const QString& text, const QVariantList& params, quint32 rowLimit);
    int statement(const QString& text, const QVariantList& params);

    // A transaction; nested calls join the outermost one. The office's
    // transactions follow each other (one lock of the schema's, taken at
    // begin and held to the end), as the write groups of a folder do.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }

    // Reads that see the office at one moment: a read-only REPEATABLE READ
    // transaction from beginSnapshot() to endSnapshot(). False, and nothing
    // begun, when a transaction is open already: it sees one moment of its own.
    bool beginSnapshot();
    void endSnapshot();

    // The office's counter `key` (table kCountersTable of the schema): the
    // value taken, never below `floor`, and the counter left one above it.
    // Inside a transaction the counter's row stays locked until it ends.
    qint64 takeCounter(const QString& key, qint64 floor);
    // Where the counters live; not one of the office's tables.
    static constexpr char kCountersTable[] = "prm_counters";
    // Sets the counter to `value` unless it is already higher.
    void raiseCounter(const QString& key, qint64 value);
    // Creates the counters' table when the schema lacks it (throws).
    void createCounters();

    // True when a table written so belongs on the server.
    bool onServer(const QString& tablePath) const;
    const QString& folder() const { return folder_; }
    PgConnection& connection() { return *conn_; }
    PgSchema& schema() { return *schema_; }

    // The backend serving `folder` in this process, or null (the write
    // groups of that folder become its transactions).
    static PgBackend* forFolder(const QString& folder);
    // The backend serving a folder of a table the statement names, or null
    // (at once while no backend serves a folder).
    static PgBackend* forStatement(const QString& text);

private:
    enum class Place { Local, Server, Mixed };
    Place placeOf(const Statement& s) const;
    std::shared_ptr<const ResultSet> run(const Statement& s, const QVariantList& params, quint32 rowLimit);
    int insertFromServer(Statement& s, const QVariantList& params);

    std::unique_ptr<PgConnection> conn_;
    std::shared_ptr<PgReaders> readers_; // the connections the cursors read on
    std::unique_ptr<PgSchema> schema_;
    QString folder_;
    int depth_ = 0;
    bool snapshot_ = false;
};

} // namespace db
