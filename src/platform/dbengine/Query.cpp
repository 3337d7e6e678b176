/*
 * Runs a statement on the server or on the table files and walks the rows it gave with a cursor.
 * The opened rows are kept apart from the rows shown, so a filtered view can be replaced or undone
 * without running the statement again. Cursor moves and new row sets pass through one notification
 * step, which calls the listeners or, while controls are disabled, remembers what to tell them.
 * Reading a field needs an open query; on an empty result a valid column gives a null field.
 */
#include "platform/dbengine/Query.h"
#include "pg/PgBackend.h"
#include "platform/dbengine/Engine.h"
#include "sql/Executor.h"
#include "platform/dbengine/ResultSet.h"
#include <map>

namespace db {

// ---- Field -----------------------------------------------------------------

bool Field::isNull() const { return !value_.isValid() || value_.isNull(); }

QString Field::asString() const
{
    if (isNull())
        return {};
    switch (value_.typeId()) {
    case QMetaType::Double: return formatNumber(value_.toDouble());
    case QMetaType::QDate: return value_.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Bool: return value_.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default: return value_.toString();
    }
}

// Null, dates and text that does not parse all give 0, so a caller who must tell them from a real
// zero has to ask isNull first.
double Field::asFloat() const
{
    if (isNull())
        return 0;
    if (value_.typeId() == QMetaType::Double)
        return value_.toDouble();
    if (value_.typeId() == QMetaType::QDate)
        return 0;
    double d = 0;
    return parseNumberText(value_.toString(), d) ? d : 0;
}

qint64 Field::asInteger() const
{
    const double d = asFloat();
    // The limit lies just inside the qint64 range of about 9.22e18, since rounding a larger value
    // would overflow. Such values give 0; 2.5 gives 3.
    if (d >= 9.2e18 || d <= -9.2e18)
        return 0;
    return qRound64(d);
}

QDate Field::asDate() const
{
    if (isNull())
        return {};
    if (value_.typeId() == QMetaType::QDate)
        return value_.toDate();
    // A number is not taken for a day count; only dates and text that parses as one give a date.
    if (value_.typeId() == QMetaType::Double)
        return {};
    return parseDateText(value_.toString());
}


// ---- Query -----------------------------------------------------------------

struct Query::State {
    Engine* engine = nullptr;
    std::shared_ptr<const ResultSet> rs;     // the rows shown
    std::shared_ptr<const ResultSet> opened; // the rows the statement gave
    // Stays on a real row when the cursor runs off either end; eof and bof alone record that.
    int pos = 0;
    bool eof = true;
    bool bof = true;
    // A count, not a flag, so nested disable and enable pairs work.
    int disabled = 0;
    bool pendingReset = false;
    bool pendingRow = false;
    int nextListener = 1;
    std::map<int, std::function<void(Change)>> listeners;
};

Query::Query() : d(std::make_unique<State>()) {}
Query::Query(Engine& engine) : Query() { d->engine = &engine; }
Query::~Query() = default;

static QString statementText(const QStringList& lines) { return lines.join(QLatin1Char(' ')); }

// A one-off statement without an engine on the tables of an office whose
// folder a server serves still goes to that server.
static PgBackend* serverFor(Engine* engine, const QString& text)
{
    return engine ? engine->server() : PgBackend::forStatement(text);
}

void Query::open()
{
    // Closing first means that a statement that throws leaves the query closed, not showing the
    // old rows.
    close();
    // A rowLimit of 0 stands for the engine's maximum, and a larger one is cut down to it.
    const quint32 limit = rowLimit ? std::min(rowLimit, kMaxStatementRows) : kMaxStatementRows;
    if (PgBackend* server = serverFor(d->engine, statementText(sql)))
        d->rs = server->select(statementText(sql), params, limit);
    else
        d->rs = runSelect(statementText(sql), params, d->engine, limit, holdTables);
    d->opened = d->rs;
    reopened();
}

void Query::reopened()
{
    d->pos = 0;
    d->bof = true;
    d->eof = d->rs->rowCount() == 0;
    // The listeners hear of the new rows before the hooks run. afterScroll is called separately
    // below because notify calls it only for a row change.
    notify(Change::Reset);
    if (afterOpen)
        afterOpen();
    if (afterScroll)
        afterScroll();
}

void Query::close()
{
    // Closing a closed query returns here, so listeners get no second reset.
    if (!d->rs)
        return;
    d->rs.reset();
    d->opened.reset();
    d->pos = 0;
    d->eof = d->bof = true;
    notify(Change::Reset);
}

int Query::exec()
{
    // Takes the same server or file route as open, but leaves any rows already open and the cursor
    // as they are.
    if (PgBackend* server = serverFor(d->engine, statementText(sql)))
        return server->statement(statementText(sql), params);
    return runStatement(statementText(sql), params, d->engine, rowLimit ? std::min(rowLimit, kMaxStatementRows) : kMaxStatementRows);
}

bool Query::isActive() const { return d->rs != nullptr; }

void Query::notify(Change change)
{
    if (d->disabled) {
        (change == Change::Reset ? d->pendingReset : d->pendingRow) = true;
    } else {
        // A listener may remove itself; walk a copy.
        const auto listeners = d->listeners;
        for (const auto& entry : listeners)
            entry.second(change);
    }
    // This hook is not held back by disableControls; it runs on every row change, even while the
    // listeners wait.
    if (change == Change::Row && afterScroll)
        afterScroll();
}

void Query::first()
{
    if (!d->rs) return;
    d->pos = 0;
    d->bof = true;
    d->eof = d->rs->rowCount() == 0;
    notify(Change::Row);
}

void Query::last()
{
    if (!d->rs) return;
    const int n = d->rs->rowCount();
    d->pos = n > 0 ? n - 1 : 0;
    // Set although the cursor stands on a real row, so a loop that runs until eof ends at once
    // after this call.
    d->eof = true;
    d->bof = n == 0;
    notify(Change::Row);
}

void Query::next()
{
    if (!d->rs) return;
    const int n = d->rs->rowCount();
    if (d->pos + 1 < n) {
        ++d->pos;
        d->bof = false;
        d->eof = false;
        notify(Change::Row);
    } else {
        // With 3 rows, the call made on row 2 keeps the position and only sets eof. A loop of
        // reading and next therefore visits rows 0, 1 and 2 once each. Nobody is notified, as the
        // row shown is the same.
        d->eof = true;
    }
}

void Query::prior()
{
    if (!d->rs) return;
    if (d->pos > 0) {
        --d->pos;
        d->bof = false;
        d->eof = false;
        notify(Change::Row);
    } else {
        // Stepping back from row 0 keeps the position and sets only bof, again without a
        // notification.
        d->bof = true;
    }
}

bool Query::eof() const { return !d->rs || d->eof; }
bool Query::bof() const { return !d->rs || d->bof; }
int Query::recordCount() const { return d->rs ? d->rs->rowCount() : 0; }
int Query::recNo() const { return d->pos; }

void Query::moveTo(int row)
{
    if (!d->rs) return;
    const int n = d->rs->rowCount();
    if (n == 0) return;
    // Rows outside the result are pulled to the nearest end: of 10 rows, 15 becomes 9 and -1
    // becomes 0. Both end flags are cleared even on the first or last row.
    d->pos = std::max(0, std::min(row, n - 1));
    d->bof = false;
    d->eof = false;
    notify(Change::Row);
}

QStringList Query::fieldNames() const { return d->rs ? d->rs->columnNames() : QStringList(); }

Field Query::fieldByName(const QString& name) const
{
    if (!d->rs)
        throw os::Failure(QStringLiteral("Interogarea nu este deschisa (campul %1).").arg(name));
    const int c = d->rs->columnIndex(name);
    if (c < 0)
        throw os::Failure(QStringLiteral("Campul %1 nu exista in rezultatul interogarii.").arg(name.toUpper()));
    return field(c);
}

Field Query::field(int column) const
{
    if (!d->rs || column < 0 || column >= d->rs->columnCount())
        throw os::Failure(QStringLiteral("Coloana %1 nu exista in rezultatul interogarii.").arg(column));
    const QString& name = d->rs->column(column).name;
    // The column was checked above, so an unknown one fails even without rows; a known one reads
    // as null because no row exists to read.
    if (d->rs->rowCount() == 0)
        return Field(name, QVariant());
    return Field(name, toVariant(d->rs->value(d->pos, column)));
}

// Searches from the first row, wherever the cursor is, and stops at the first match. When nothing
// matches, the cursor stays put and listeners hear nothing.
bool Query::locate(const QString& fieldName, const QVariant& value)
{
    if (!d->rs)
        return false;
    const int c = d->rs->columnIndex(fieldName);
    if (c < 0)
        throw os::Failure(QStringLiteral("Campul %1 nu exista in rezultatul interogarii.").arg(fieldName.toUpper()));
    const Value want = valueFromVariant(value);
    const int n = d->rs->rowCount();
    for (int r = 0; r < n; ++r) {
        const Value v = d->rs->value(r, c);
        bool same;
        // Null matches only null. If either side is text both are compared as text without
        // trailing blanks, so "AB  " finds "AB"; other kinds are compared as in sorting.
        if (v.isNull() || want.isNull())
            same = v.isNull() && want.isNull();
        else if (v.kind == Value::Text || want.kind == Value::Text)
            same = withoutTrailingBlanks(valueToText(v)) == withoutTrailingBlanks(valueToText(want));
        else
            same = compareForSort(v, want) == 0;
        if (same) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

void Query::disableControls() { ++d->disabled; }

void Query::enableControls()
{
    // An enable without a matching disable is ignored, so the count cannot fall below zero.
    if (d->disabled == 0)
        return;
    if (--d->disabled > 0)
        return;
    const bool reset = d->pendingReset;
    const bool row = d->pendingRow;
    // Cleared before the calls, so a change that a listener causes by disabling again is recorded
    // afresh.
    d->pendingReset = d->pendingRow = false;
    const auto listeners = d->listeners;
    for (const auto& entry : listeners) {
        // One call stands for everything held back: after a reset and five moves each listener
        // gets a single Reset, which takes precedence over Row.
        if (reset) entry.second(Change::Reset);
        else if (row) entry.second(Change::Row);
    }
}

bool Query::controlsDisabled() const { return d->disabled > 0; }

std::shared_ptr<const ResultSet> Query::resultSet() const { return d->rs; }

std::shared_ptr<const ResultSet> Query::openedRows() const { return d->opened; }

void Query::showRows(const std::vector<int>& rows)
{
    if (!d->opened)
        return;
    // Picks from the opened rows, not those shown, so a second filter does not narrow the first.
    // The order and repeats of the given numbers are kept: 4, 1, 4 shows three rows.
    const ResultSet& from = *d->opened;
    auto shown = std::make_shared<ResultSet>();
    shown->columns_ = from.columns_;
    shown->raw_ = from.raw_;
    shown->rawMode_ = from.rawMode_;
    const int n = from.rowCount();
    for (int r : rows) {
        // Numbers outside the opened rows are skipped without an error.
        if (r < 0 || r >= n)
            continue;
        if (from.rawMode_)
            shown->recs_.push_back(from.recs_[size_t(r)]);
        else
            shown->rows_.push_back(from.rows_[size_t(r)]);
    }
    // Counted again only in computed mode, where the rows carry no record.
    shown->invalidDates_ = from.rawMode_ ? 0 : from.invalidDates_;
    d->rs = std::move(shown);
    // The cursor returns to the first shown row, and listeners and hooks run as after an open.
    reopened();
}

void Query::showAllRows()
{
    // Returns early when the full set is already shown, which keeps the cursor where it is.
    if (!d->opened || d->rs == d->opened)
        return;
    d->rs = d->opened;
    reopened();
}

int Query::addListener(std::function<void(Change)> listener)
{
    // Numbers start at 1 and are not reused after a removal, so an old one cannot remove a later
    // listener.
    const int id = d->nextListener++;
    d->listeners[id] = std::move(listener);
    return id;
}

void Query::removeListener(int id) { d->listeners.erase(id); }

} // namespace db
