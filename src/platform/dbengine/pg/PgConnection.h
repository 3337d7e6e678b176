#pragma once
// One libpq connection. Statements go through PQexecParams with every value
// bound in text form; failures are os::Failure with the server's reason.
// A connection lost between statements is made again by the next one; lost
// inside a transaction, every statement fails until ROLLBACK.
#include "pg/PgAddress.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace db {

using PgParams = std::vector<std::optional<QByteArray>>; // nullopt: NULL

class PgResult {
public:
    explicit PgResult(pg_result* r);
    ~PgResult();
    PgResult(PgResult&& o) noexcept;
    PgResult& operator=(PgResult&& o) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    int columns() const;
    QString columnName(int c) const;
    unsigned columnType(int c) const; // type oid
    int columnModifier(int c) const;
    bool isNull(int r, int c) const;
    QByteArray value(int r, int c) const;
    int affected() const;
    bool succeeded() const; // rows an INSERT/UPDATE/DELETE touched

private:
    pg_result* r_;
};

class PgConnection {
public:
    // Connects or throws, naming the server.
    explicit PgConnection(const PgAddress& address);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    PgResult exec(const QString& sql, const PgParams& params = {});
    const PgAddress& address() const { return address_; }
    // Inside a transaction begun on this connection (however it was begun).
    bool inTransaction() const;
    // Quoted the way PQescapeIdentifier quotes (no server round trip).
    static QString quoteIdentifier(const QString& name);

private:
    PgAddress address_;
    pg_conn* conn_ = nullptr;
    bool lostTransaction_ = false;
};

} // namespace db
