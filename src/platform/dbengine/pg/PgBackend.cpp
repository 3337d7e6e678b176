#include "pg/PgBackend.h"
#include "pg/PgConnection.h"
#include "pg/PgRows.h"
#include "pg/PgSchema.h"
#include "pg/PgTranslator.h"
#include "sql/Executor.h"
#include "sql/Parser.h"
#include "platform/os/Failure.h"
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <map>

namespace db {

namespace {

QMutex registryMutex;
std::map<QString, PgBackend*>& registry()
{
    static std::map<QString, PgBackend*> backends;
    return backends;
}

QString folderKey(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

void collect(const Expr* e, std::vector<QString>& out);

void collect(const Select& s, std::vector<QString>& out)
{
    for (const TableRef& t : s.from)
        out.push_back(t.path);
    for (const Join& j : s.joins) {
        out.push_back(j.table.path);
        collect(j.on.get(), out);
    }
    for (const SelectItem& it : s.items)
        collect(it.expr.get(), out);
    collect(s.where.get(), out);
    for (const ExprPtr& g : s.groupBy)
        collect(g.get(), out);
    collect(s.having.get(), out);
    for (const OrderItem& o : s.orderBy)
        collect(o.expr.get(), out);
}

void collect(const Expr* e, std::vector<QString>& out)
{
    if (!e)
        return;
    for (const ExprPtr& a : e->args)
        collect(a.get(), out);
    if (e->sub)
        collect(*e->sub, out);
}

} // namespace

PgBackend::PgBackend(const PgAddress& address, const QString& folder)
    : conn_(std::make_unique<PgConnection>(address)), readers_(std::make_shared<PgReaders>(address)),
      schema_(std::make_unique<PgSchema>(*conn_, address.schema)),
      folder_(folder.isEmpty() ? QString() : folderKey(folder))
{
    if (!folder_.isEmpty()) {
        QMutexLocker lock(&registryMutex);
        registry()[folder_] = this;
    }
    // A schema the office's role may not change, or one another workstation
    // is creating the table in right now: the first take says why, if need be.
    try {
        createCounters();
    } catch (const os::Failure&) {
    }
}

void PgBackend::createCounters()
{
    if (schema_->table(QLatin1String(kCountersTable)))
        return;
    conn_->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name varchar(30) PRIMARY KEY, value bigint NOT NULL)")
                    .arg(schema_->qualified(QLatin1String(kCountersTable))));
    schema_->forget();
}

qint64 PgBackend::takeCounter(const QString& key, qint64 floor)
{
    // One statement: the row is created, or locked and raised, atomically.
    const PgResult r = conn_->exec(
        QStringLiteral("INSERT INTO %1 AS c (name, value) VALUES ($1, $2::bigint + 1) ON CONFLICT (name) DO UPDATE"
                       " SET value = GREATEST(c.value, $2::bigint) + 1 RETURNING c.value - 1")
            .arg(schema_->qualified(QLatin1String(kCountersTable))),
        {key.toUpper().toUtf8(), QByteArray::number(std::max<qint64>(floor, 1))});
    return r.value(0, 0).toLongLong();
}

void PgBackend::raiseCounter(const QString& key, qint64 value)
{
    conn_->exec(QStringLiteral("INSERT INTO %1 AS c (name, value) VALUES ($1, $2::bigint) ON CONFLICT (name) DO UPDATE"
                               " SET value = GREATEST(c.value, $2::bigint)")
                    .arg(schema_->qualified(QLatin1String(kCountersTable))),
                {key.toUpper().toUtf8(), QByteArray::number(value)});
}

PgBackend::~PgBackend()
{
    if (!folder_.isEmpty()) {
        QMutexLocker lock(&registryMutex);
        auto it = registry().find(folder_);
        if (it != registry().end() && it->second == this)
            registry().erase(it);
    }
}

PgBackend* PgBackend::forFolder(const QString& folder)
{
    QMutexLocker lock(&registryMutex);
    if (registry().empty())
        return nullptr;
    auto it = registry().find(folderKey(folder));
    return it == registry().end() ? nullptr : it->second;
}

PgBackend* PgBackend::forStatement(const QString& text)
{
    {
        QMutexLocker lock(&registryMutex);
        if (registry().empty())
            return nullptr;
    }
    std::vector<QString> paths;
    try {
        const Statement s = parseStatement(text);
        if (s.kind != Statement::SelectStmt)
            paths.push_back(s.table.path);
        if (s.select)
            collect(*s.select, paths);
        collect(s.where.get(), paths);
    } catch (const os::Failure&) {
        return nullptr;   // the engine reports it
    }
    for (QString p : paths) {
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (p.contains(QLatin1Char('/')))
            if (PgBackend* b = forFolder(QFileInfo(p).path()))
                return b;
    }
    return nullptr;
}

bool PgBackend::onServer(const QString& tablePath) const
{
    QString p = tablePath.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.contains(QLatin1Char('/')))
        return true;
    return !folder_.isEmpty() && folderKey(QFileInfo(p).path()) == folder_;
}

PgBackend::Place PgBackend::placeOf(const Statement& s) const
{
    std::vector<QString> read;
    if (s.select)
        collect(*s.select, read);
    for (const auto& row : s.values)
        for (const ExprPtr& v : row)
            collect(v.get(), read);
    for (const auto& a : s.sets)
        collect(a.value.get(), read);
    collect(s.where.get(), read);
    bool server = false, local = false;
    for (const QString& p : read)
        (onServer(p) ? server : local) = true;
    if (s.kind != Statement::SelectStmt) {
        const bool target = onServer(s.table.path);
        if (s.kind == Statement::Insert && s.select && !target && server && !local)
            return Place::Mixed;
        (target ? server : local) = true;
    }
    if (server && local)
        throw os::Failure(
            QStringLiteral("Instructiunea amesteca tabele de pe serverul PostgreSQL cu tabele dBASE locale."));
    return server ? Place::Server : Place::Local;
}

std::shared_ptr<const ResultSet> PgBackend::run(const Statement& s, const QVariantList& params, quint32 rowLimit)
{
    if (s.paramCount != params.size())
        throw os::Failure(QStringLiteral("Instructiunea are %1 semne \"?\" si %2 valori legate.")
                              .arg(s.paramCount)
                              .arg(params.size()));
    const PgStatement pg = translateToPg(s, params, *schema_);
    auto rs = std::make_shared<ResultSet>();
    // Outside a transaction the rows are read through a cursor, the first
    // and last screens first; inside one (a write group, a snapshot of the
    // migration's) only its own connection sees what the transaction sees.
    if (pg.select && depth_ == 0 && !conn_->inTransaction()) {
        rs->columns_ = pg.columns;
        rs->source_ = pgCursorRows(readers_, pg.sql, pg.params, rowLimit);
        return rs;
    }
    PgResult r = conn_->exec(pg.sql, pg.params);
    if (pg.changesLayout)
        schema_->forget();
    if (!pg.select) {
        rs->columns_.push_back({QStringLiteral("ROWS"), 'N', 10, 0, -1});
        rs->rows_.push_back({Value::ofNumber(r.affected())});
        return rs;
    }
    if (quint32(r.rows()) > rowLimit)
        throw os::Failure(
            QStringLiteral("Rezultatul are %1 randuri; cel mult %2 pot fi citite.").arg(r.rows()).arg(rowLimit));
    rs->columns_ = pg.columns;
    rs->source_ = pgRows(std::move(r));
    return rs;
}

std::shared_ptr<const ResultSet> PgBackend::select(const QString& text, const QVariantList& params, quint32 rowLimit)
{
    const Statement s = parseStatement(text);
    if (s.kind != Statement::SelectStmt)
        throw os::Failure(QStringLiteral("Doar o instructiune SELECT poate fi deschisa."));
    if (placeOf(s) == Place::Local)
        return runSelect(text, params, nullptr, rowLimit);
    return run(s, params, rowLimit);
}

int PgBackend::statement(const QString& text, const QVariantList& params)
{
    Statement s = parseStatement(text);
    switch (placeOf(s)) {
    case Place::Local:
        return runStatement(text, params, nullptr);
    case Place::Mixed:
        return insertFromServer(s, params);
    case Place::Server:
        break;
    }
    const auto rs = run(s, params, kMaxStatementRows);
    return s.kind == Statement::SelectStmt ? rs->rowCount() : int(rs->value(0, 0).num);
}

// The rows are read on the server and appended to the local table one by
// one, through the engine's own INSERT (its conversions and widths).
int PgBackend::insertFromServer(Statement& s, const QVariantList& params)
{
    Statement read;
    read.kind = Statement::SelectStmt;
    read.select = std::move(s.select);
    read.paramCount = s.paramCount;
    const auto rs = run(read, params, kMaxStatementRows);
    QStringList names, marks;
    for (const QString& c : s.columns)
        names << QLatin1Char('"') + c + QLatin1Char('"');
    for (int c = 0; c < rs->columnCount(); ++c)
        marks << QStringLiteral("?");
    const QString insert =
        QStringLiteral("INSERT INTO \"%1\" %2 VALUES ")
            .arg(s.table.path,
                 names.isEmpty() ? QString() : QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')'));
    // A few hundred rows to a statement: each statement opens the table once.
    constexpr int kBatch = 400;
    for (int first = 0; first < rs->rowCount(); first += kBatch) {
        const int last = std::min(rs->rowCount(), first + kBatch);
        QStringList rows;
        QVariantList values;
        for (int r = first; r < last; ++r) {
            rows << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            for (int c = 0; c < rs->columnCount(); ++c)
                values << toVariant(rs->value(r, c));
        }
        runStatement(insert + rows.join(QStringLiteral(", ")), values, nullptr);
    }
    return rs->rowCount();
}

bool PgBackend::beginSnapshot()
{
    if (snapshot_ || depth_ > 0 || conn_->inTransaction())
        return false;
    conn_->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    snapshot_ = true;
    return true;
}

void PgBackend::endSnapshot()
{
    if (!snapshot_)
        return;
    snapshot_ = false;
    try {
        conn_->exec(QStringLiteral("COMMIT"));
    } catch (const os::Failure&) {
        // Nothing was written; a lost connection ended it already.
    }
}

void PgBackend::begin()
{
    if (depth_++ == 0) {
        try {
            conn_->exec(QStringLiteral("BEGIN"));
            // The office's write groups follow each other, as those of a
            // data folder do under its group lock: what a group reads before
            // it writes (the largest IDCERERE, the request as it is now for
            // the lost-update question) stays true until it commits. Waited
            // for as long as a clerk would, then the save fails by name.
            conn_->exec(QStringLiteral("SET LOCAL lock_timeout = '10s'"));
            conn_->exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('permitra:' || $1::text))"),
                        {schema_->name().toUtf8()});
        } catch (...) {
            depth_ = 0;
            try {
                conn_->exec(QStringLiteral("ROLLBACK"));
            } catch (const os::Failure&) {
            }
            throw;
        }
    }
}

void PgBackend::commit()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    try {
        conn_->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A COMMIT that failed ended the transaction; one lost with the
        // connection still has to be closed before the next statement.
        try {
            conn_->exec(QStringLiteral("ROLLBACK"));
        } catch (const os::Failure&) {
        }
        throw;
    }
}

void PgBackend::rollback()
{
    if (depth_ == 0)
        return;
    depth_ = 0;
    try {
        conn_->exec(QStringLiteral("ROLLBACK"));
    } catch (const os::Failure&) {
        // A lost connection has rolled the transaction back already.
    }
}

} // namespace db
