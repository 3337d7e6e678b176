#include "pg/PgConnection.h"
#include "platform/os/Failure.h"
#include <libpq-fe.h>

namespace db {

PgResult::PgResult(pg_result* r) : r_(r) {}
PgResult::~PgResult() { PQclear(r_); }
PgResult::PgResult(PgResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
PgResult& PgResult::operator=(PgResult&& o) noexcept
{
    std::swap(r_, o.r_);
    return *this;
}
int PgResult::rows() const { return PQntuples(r_); }
int PgResult::columns() const { return PQnfields(r_); }
QString PgResult::columnName(int c) const { return QString::fromUtf8(PQfname(r_, c)); }
unsigned PgResult::columnType(int c) const { return PQftype(r_, c); }
int PgResult::columnModifier(int c) const { return PQfmod(r_, c); }
bool PgResult::isNull(int r, int c) const { return PQgetisnull(r_, r, c) != 0; }
QByteArray PgResult::value(int r, int c) const { return QByteArray(PQgetvalue(r_, r, c), PQgetlength(r_, r, c)); }
bool PgResult::succeeded() const
{
    const ExecStatusType st = PQresultStatus(r_);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}
int PgResult::affected() const { return QByteArray(PQcmdTuples(r_)).toInt(); }

PgConnection::PgConnection(const PgAddress& address) : address_(address)
{
    std::vector<QByteArray> keys, values;
    for (const auto& kv : address.keywords) {
        keys.push_back(kv.first.toUtf8());
        values.push_back(kv.second.toUtf8());
    }
    // Dates come back as yyyy-mm-dd and texts as UTF-8 whatever the
    // server's defaults are.
    keys.push_back("options");
    // The registry's list of a large office is sorted in memory, not on disk.
    // A cursor is read to its end (pg/PgRows.h): planned for all its rows,
    // not for the first tenth.
    values.push_back("-c DateStyle=ISO,YMD -c client_encoding=UTF8 -c extra_float_digits=3 -c work_mem=32MB"
                     " -c cursor_tuple_fraction=1");
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString why = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : QStringLiteral("fara memorie");
        PQfinish(conn_);
        conn_ = nullptr;
        throw os::Failure(QStringLiteral("Serverul PostgreSQL %1 nu poate fi contactat: %2").arg(address.display, why));
    }
    // The server's notices ("already exists, skipping") are no news to a clerk.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::exec(const QString& sql, const PgParams& params)
{
    // A connection lost inside a transaction stays unusable until the
    // transaction is rolled back: a new connection would run the rest of
    // the transaction's statements one by one, each committed on its own.
    if (lostTransaction_) {
        if (sql == QLatin1String("ROLLBACK")) {
            lostTransaction_ = false;
            PQreset(conn_);
        }
        throw os::Failure(QStringLiteral("Serverul PostgreSQL %1 a refuzat instructiunea: legatura cu serverul s-a "
                                         "pierdut in timpul tranzactiei, care nu s-a incheiat.")
                              .arg(address_.display));
    }
    // Lost between statements (a restarted server): connected again first.
    if (PQstatus(conn_) == CONNECTION_BAD)
        PQreset(conn_);
    const PGTransactionStatusType before = PQtransactionStatus(conn_);
    const QByteArray text = sql.toUtf8();
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(params.size());
    for (const auto& p : params) {
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    PgResult r(
        PQexecParams(conn_, text.constData(), int(params.size()), nullptr, values.data(), lengths.data(), nullptr, 0));
    if (!r.succeeded()) {
        QString why = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        if (PQstatus(conn_) == CONNECTION_BAD) {
            lostTransaction_ = before == PQTRANS_INTRANS || before == PQTRANS_INERROR || before == PQTRANS_ACTIVE;
            why = QStringLiteral("legatura cu serverul s-a pierdut (%1)").arg(why);
        }
        throw os::Failure(
            QStringLiteral("Serverul PostgreSQL %1 a refuzat instructiunea: %2").arg(address_.display, why));
    }
    return r;
}

bool PgConnection::inTransaction() const
{
    return lostTransaction_ || (conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE);
}

QString PgConnection::quoteIdentifier(const QString& name)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace db
