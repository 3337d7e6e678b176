/*
 * Reads tables back through the engine, so that tests can compare field names and rows.
 */
#include "database/DatabaseTestSupport.h"

#include "database/OldLayouts.h"
#include "platform/dbengine/Query.h"

#include <QFileInfo>

QStringList fieldNamesOf(const QString& file)
{
    db::Query q;
    q.sql << QStringLiteral("SELECT * FROM \"") + file + QLatin1Char('"');
    q.open();
    QStringList names;
    for (const QString& f : q.fieldNames())
        names << f.toUpper();
    return names;
}

QMap<QString, QList<QVariantMap>> readFolder(const QString& folder)
{
    QMap<QString, QList<QVariantMap>> all;
    for (const char* t : {"CERERI", "AUT", "URB", "REGIM", "LOG"}) {
        const QString file = tableIn(folder, QLatin1String(t));
        // A table without a file gets no key in the result, which keeps it distinct from a table
        // that has no rows.
        if (QFileInfo::exists(file))
            all.insert(QLatin1String(t), readRows(file));
    }
    return all;
}
