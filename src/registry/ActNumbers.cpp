/*
 * Finds the act number of a request in a sorted snapshot of the act table. readAll takes the
 * snapshot and empties reread_; readOne then records a fresh answer for one request after a write.
 * of() asks reread_ first and searches the snapshot only when the id has no entry there.
 */
#include "registry/ActNumbers.h"

#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"

namespace registry {

ActNumbers::ActNumbers(QString field) : field_(std::move(field)) {}

QString ActNumbers::shown(const db::ResultSet& rows, int row)
{
    const db::Field number(QString(), db::toVariant(rows.value(row, 1)));
    const QString text = number.asString().trimmed();
    return number.isNull() || text == QLatin1String("0") ? QString() : text;
}

void ActNumbers::readAll(db::Engine& engine, const QString& quotedTable)
{
    db::Query q(engine);
    // Sorted by the engine; the rows of one request keep their order in the table.
    q.sql = {QStringLiteral("SELECT IDCERERE, ") + field_, QStringLiteral("FROM ") + quotedTable, QStringLiteral("ORDER BY IDCERERE")};
    q.open();
    rows_ = q.resultSet();
    reread_.clear();
}

void ActNumbers::readOne(db::Engine& engine, const QString& quotedTable, qint64 id)
{
    db::Query q(engine);
    q.sql = {QStringLiteral("SELECT IDCERERE, ") + field_, QStringLiteral("FROM ") + quotedTable, QStringLiteral("WHERE IDCERERE=?")};
    q.params = {id};
    q.open();
    const auto rows = q.resultSet();
    QString number;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (const QString n = shown(*rows, r); !n.isEmpty())
            number = n;
    // An empty number is stored as well: without the entry, of() would fall back to the snapshot
    // and show a number the request no longer has.
    reread_.insert(id, number);
}

QString ActNumbers::of(qint64 id) const
{
    if (const auto it = reread_.constFind(id); it != reread_.cend())
        return *it;
    if (!rows_)
        return {};
    const db::ResultSet& rows = *rows_;
    const auto idOf = [&](int r) { return db::Field(QString(), db::toVariant(rows.value(r, 0))).asInteger(); };
    // The first row past the request's: its rows are the ones before it.
    int low = 0, high = rows.rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        // Null ids count as smaller than every id, so the engine must sort them first. With ids
        // null, 3, 5, 5, 9 and id 5, low ends at 4 and the scan below starts at row 3.
        if (rows.value(mid, 0).isNull() || idOf(mid) <= id)
            low = mid + 1;
        else
            high = mid;
    }
    for (int r = low - 1; r >= 0 && !rows.value(r, 0).isNull() && idOf(r) == id; --r)
        if (const QString n = shown(rows, r); !n.isEmpty())
            return n;
    return {};
}

} // namespace registry
