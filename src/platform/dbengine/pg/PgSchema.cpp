/*
 * Looks tables up in a copy of the server's catalog held in tables_. table() tries that copy while
 * loaded_ is set and otherwise calls load(), which replaces the whole map, as does each call of
 * tableNames(). A PgTable pointer handed out therefore holds only until the next load.
 * pgTableName() turns a file path into the key used for such a lookup.
 */
#include "pg/PgSchema.h"
#include "pg/PgConnection.h"
#include <QFileInfo>

namespace db {

int PgTable::find(const QString& column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

PgSchema::PgSchema(PgConnection& connection, QString schema) : conn_(connection), schema_(std::move(schema)) {}

QString PgSchema::qualified(const QString& table) const
{
    return PgConnection::quoteIdentifier(schema_) + QLatin1Char('.') + PgConnection::quoteIdentifier(table);
}

const PgTable* PgSchema::table(const QString& name)
{
    const QString key = name.toLower();
    if (loaded_) {
        if (auto it = tables_.find(key); it != tables_.end())
            return &it->second;
    }
    load();
    auto it = tables_.find(key);
    return it == tables_.end() ? nullptr : &it->second;
}

std::vector<QString> PgSchema::tableNames()
{
    load();
    std::vector<QString> names;
    for (const auto& t : tables_)
        names.push_back(t.first);
    return names;
}

void PgSchema::load()
{
    // Ordinary and partitioned tables only, without system or dropped columns. The order by attnum
    // is kept in PgTable::columns, and "*" and an INSERT without a column list rely on it.
    const PgResult r = conn_.exec(
        QStringLiteral("SELECT c.relname, a.attname, t.typname, a.atttypmod FROM pg_catalog.pg_class c"
                       " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                       " JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid"
                       " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
                       " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped"
                       " ORDER BY c.relname, a.attnum"),
        {schema_.toUtf8()});
    tables_.clear();
    for (int i = 0; i < r.rows(); ++i) {
        const QString table = QString::fromUtf8(r.value(i, 0));
        PgTable& t = tables_[table];
        t.name = table;
        PgColumn c;
        c.name = QString::fromUtf8(r.value(i, 1));
        const QByteArray type = r.value(i, 2);
        const int mod = r.value(i, 3).toInt();
        if (type == "varchar" || type == "bpchar") {
            // The type modifier is the declared length plus 4, so varchar(30) arrives as 34.
            // Without a length it is -1 and the width falls back to 254.
            c.width = mod > 4 ? mod - 4 : 254;
        } else if (type == "text") {
            c.width = 254;
        } else if (type == "numeric") {
            c.type = 'N';
            // Precision sits in the upper 16 bits and scale in the lower, again plus 4:
            // numeric(10,2) arrives as 655366, and 655362 splits into 10 and 2.
            c.width = mod > 4 ? ((mod - 4) >> 16) & 0xffff : 20;
            c.decimals = mod > 4 ? (mod - 4) & 0xffff : 0;
        } else if (type == "int2" || type == "int4" || type == "int8") {
            c.type = 'N';
            c.width = type == "int8" ? 19 : 10;
        } else if (type == "float4" || type == "float8") {
            c.type = 'N';
            c.width = 20;
            c.decimals = 6;
        } else if (type == "date") {
            c.type = 'D';
            c.width = 8;
        } else if (type == "bool") {
            c.type = 'L';
            c.width = 1;
        } else {
            c.width = 254; // read as text
        }
        t.columns.push_back(c);
    }
    loaded_ = true;
}

QString pgTableName(const QString& path)
{
    QString p = path.trimmed();
    // QFileInfo takes a backslash for a separator only on Windows, so it is replaced first.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(p);
    return (fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName()).toLower();
}

} // namespace db
