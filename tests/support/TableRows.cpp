#include "support/TableRows.h"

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
