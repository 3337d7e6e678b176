/*
 * Reads and writes whole table rows through the database engine, so that tests can set up and
 * check data without the program's own forms.
 */
#include "support/TableRows.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"

QList<QVariantMap> readRows(const QString& file)
{
    db::Query q;
    q.sql << QStringLiteral("SELECT * FROM \"") + file + QLatin1Char('"');
    q.open();
    QList<QVariantMap> rows;
    for (; !q.eof(); q.next()) {
        QVariantMap row;
        for (const QString& f : q.fieldNames())
            row.insert(f.toUpper(), q.fieldByName(f).asString());
        rows << row;
    }
    return rows;
}

void insertRow(const QString& file, const QString& fields, const QVariantList& values)
{
    db::Query q;
    // One mark for each value: three values give VALUES (?,?,?), so `fields` must name exactly as
    // many columns.
    const QStringList marks(values.size(), QStringLiteral("?"));
    q.sql << QStringLiteral("INSERT INTO ") + quotedTable(file) + QStringLiteral(" (") + fields + QLatin1Char(')')
          << QStringLiteral("VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    q.params = values;
    q.exec();
}

// A default QVariant carries no value and stands for NULL.
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
