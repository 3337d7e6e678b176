/*
 * Writes requests into a sandboxed data folder that the search tests then search. The constructor
 * creates the missing tables, so add may be called at once. For each request add sorts the texts
 * by the table of their column, inserts one row into each of Cereri, Aut and Urb under the same
 * id, and then saves the regime texts through requests::saveRegimeText.
 */
#include "search/SearchFolder.h"

#include "database/Columns.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "requests/RegimeText.h"

namespace {

// Names, marks and params grow in step, so the nth mark binds the value of the nth column, the id
// first. An empty map still inserts a row with just the id, which is how a request without permit
// texts gets its row in Aut.
void insert(Program& program, const QString& table, qint64 id, const QMap<QString, QVariant>& values)
{
    QStringList names{QStringLiteral("IDCERERE")};
    QStringList marks{QStringLiteral("?")};
    db::Query q;
    q.params = {id};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        q.params << it.value();
    }
    q.sql = {QStringLiteral("INSERT INTO ") + quotedTable(tableFile(program, table)) + QStringLiteral(" (")
             + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
             + QLatin1Char(')')};
    q.exec();
}

} // namespace

SearchFolder::SearchFolder() { createMissingTables(box_.program()); }

QString SearchFolder::folder() const { return box_.folders().dataInUse; }

void SearchFolder::add(const SearchRequest& r)
{
    QMap<QString, QVariant> cereri{{QStringLiteral("DATACERE"), r.date.isValid() ? QVariant(r.date) : QVariant()}};
    QMap<QString, QVariant> aut, urb;
    for (auto it = r.texts.cbegin(); it != r.texts.cend(); ++it) {
        const QString& name = it.key();
        // Regime kinds are no columns of the three tables; they are saved after the rows are in.
        if (requests::regimeKinds().contains(name))
            continue;
        const columns::Column* c = columns::requestColumn(name);
        // A mistyped column name throws before the first insert, so no half-written request is
        // left behind.
        if (!c)
            throw std::invalid_argument(name.toStdString());
        // A decimal column is bound as an integer; text that is no whole number would be stored as
        // 0.
        const QVariant v = c->storage == columns::Storage::Decimal ? QVariant(it.value().toLongLong()) : QVariant(it.value());
        (c->table == columns::Table::Cereri ? cereri : c->table == columns::Table::Aut ? aut : urb).insert(name, v);
    }
    insert(box_.program(), QStringLiteral("Cereri"), r.id, cereri);
    insert(box_.program(), QStringLiteral("Aut"), r.id, aut);
    insert(box_.program(), QStringLiteral("Urb"), r.id, urb);
    for (const QString& kind : requests::regimeKinds())
        if (r.texts.contains(kind))
            requests::saveRegimeText(box_.program(), r.id, r.texts.value(kind), false, kind);
}
