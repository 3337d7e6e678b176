/*
 * Turns the current row of a query into a RequestRow of plain texts, which are then looked up by
 * field name without regard to case.
 */
#include "documents/RequestRow.h"

#include "platform/dbengine/Query.h"

namespace documents {

QString RequestRow::text(const QString& name) const
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i < texts.size() ? texts[i] : QString();
    return QString();
}

RequestRow currentRow(const db::Query& query)
{
    RequestRow row;
    const QStringList names = query.fieldNames();
    for (int c = 0; c < names.size(); ++c) {
        QString text;
        // Caught field by field, so one unreadable value leaves its own text empty and the rest
        // still load.
        try {
            text = query.field(c).asString();
        } catch (const std::exception&) {
            text.clear();
        }
        row.append(names[c], text);
    }
    return row;
}

} // namespace documents
