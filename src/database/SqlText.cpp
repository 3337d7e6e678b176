/*
 * Cleans text for SQL statements and reads the distinct values of a field for lists. The two
 * public distinct functions differ only in the select line they hand to one helper, which adds
 * table, condition and order, runs the query and drops the blank rows. Table, field and condition
 * arrive as text and are joined into the statement.
 */
#include "database/SqlText.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"

namespace {

// Blanks and control characters, as the trim of the original rules counts them.
bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

// Each loop tests its bound before it reads a character, so an empty or all-blank text ends with
// begin equal to end and gives an empty result.
QString trimControls(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// `selectLine` must yield a column called `field`, because both the ORDER BY and the lookup in the
// result set use that name.
QStringList distinct(const QString& selectLine, const QString& tableFile, const QString& field,
                     const QString& condition)
{
    db::Query q;
    q.sql << selectLine << QStringLiteral("FROM ") + quotedTable(tableFile);
    if (!condition.trimmed().isEmpty())
        q.sql << QStringLiteral("WHERE ") + condition;
    q.sql << QStringLiteral("ORDER BY ") + field;
    q.open();
    // Read from the rows themselves: a land-register list holds hundreds of
    // thousands of values, and a field object per value costs more than the query.
    const std::shared_ptr<const db::ResultSet> rows = q.resultSet();
    const int column = rows->columnIndex(field);
    if (column < 0)
        q.fieldByName(field);   // the engine's message for a field the statement does not give
    QStringList values;
    values.reserve(rows->rowCount());
    for (int r = 0; r < rows->rowCount(); ++r) {
        QString v = db::valueToText(rows->value(r, column));
        if (!v.trimmed().isEmpty())
            values << std::move(v);
    }
    return values;
}

} // namespace

QString sanitizeSqlText(const QString& text)
{
    QString s = trimControls(text);
    // Trimming has already happened, so a quote at either end leaves a blank there: "A" with its
    // quotes becomes A with one blank on each side.
    s.replace(QLatin1Char('"'), QLatin1Char(' '));
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!(c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' '))))
            out += c;
    return out;
}

QString joinFilters(const QString& text)
{
    QString s = trimControls(text);
    // Only brackets that touch are joined: "(A) (B)" keeps its blank and gets no AND.
    s.replace(QStringLiteral(")("), QStringLiteral(") AND ("));
    return s;
}

int selectListItem(const QStringList& items, const QString& text)
{
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList distinctValues(const QString& tableFile, const QString& field, const QString& condition)
{
    return distinct(QStringLiteral("SELECT DISTINCT ") + field, tableFile, field, condition);
}

QStringList distinctUpperValues(const QString& tableFile, const QString& field, const QString& condition)
{
    // The alias gives the upper-cased column the field's own name, by which the helper sorts it
    // and finds it.
    return distinct(QStringLiteral("SELECT DISTINCT UPPER(") + field + QStringLiteral(") AS ") + field,
                    tableFile, field, condition);
}

void resetQuery(db::Query& query)
{
    query.clear();
}
