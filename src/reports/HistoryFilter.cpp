/*
 * Builds the query that lists the change log, narrowed by text and dates, and reads back from an
 * entry's text which request it concerns. Both work without state: one composes SQL with its bound
 * values, the other matches fixed beginnings of the text.
 */
#include "reports/HistoryFilter.h"

#include "database/Schema.h"
#include "database/SqlText.h"

namespace history {

namespace {

QString dateText(const QDate& d)
{
    return QLatin1Char('"') + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('"');
}

// The verbs of the entries written about one request, and the short name of
// each request type, as the acts are called on the office's forms.
const char* const kRequestVerbs[] = {"Adaugare ", "Modificare ", "Stergere ", "Listare "};
const struct {
    const char* type;
    const char* shortName;
} kTypes[] = {
    {"Autorizatie de construire", "A.C."},
    {"Autorizatie de desfiintare", "A.D."},
    {"Certificat de urbanism", "C.U."},
};

} // namespace

HistoryStatement filteredHistory(const Program& program, const HistoryFilter& filter)
{
    HistoryStatement st;
    st.sql << QStringLiteral("SELECT * FROM ") + quotedTable(tableFile(program, QStringLiteral("Log")));
    // Each restriction adds its own parenthesised group with nothing between them, as in (..)(..);
    // joinFilters receives them run together and its result follows WHERE.
    QString conditions;
    if (!filter.text.trimmed().isEmpty()) {
        // Trimming only decides whether there is a text; the pattern keeps the blanks typed around
        // it.
        const QString pattern = QLatin1Char('%') + filter.text.toUpper() + QLatin1Char('%');
        conditions += QStringLiteral("(UPPER(ACTIUNE) LIKE ? OR UPPER(UTILIZATOR) LIKE ?)");
        // The same pattern is bound twice, once for each "?" in the condition.
        st.params << pattern << pattern;
    }
    // The dates come from date boxes, never from typing.
    if (filter.from.isValid())
        conditions += QStringLiteral("(DATAL >= ") + dateText(filter.from) + QLatin1Char(')');
    if (filter.to.isValid())
        conditions += QStringLiteral("(DATAL <= ") + dateText(filter.to) + QLatin1Char(')');
    const QString joined = joinFilters(conditions);
    if (!joined.isEmpty())
        st.sql << QStringLiteral("WHERE ") + joined;
    st.sql << QStringLiteral("ORDER BY IDLOG DESC");
    return st;
}

QString requestNamedBy(const QString& action)
{
    for (const char* verb : kRequestVerbs) {
        // The match is case-sensitive and includes the verb's trailing blank.
        if (!action.startsWith(QLatin1String(verb)))
            continue;
        const QString rest = action.mid(qsizetype(qstrlen(verb)));
        for (const auto& t : kTypes) {
            const QString head = QLatin1String(t.type) + QStringLiteral(" - ");
            if (!rest.startsWith(head))
                continue;
            // "Listare Autorizatie de construire - ION" leaves "ION" here and returns "A.C. ION".
            // With no applicant after the dash the result is empty, not a bare "A.C.".
            const QString applicant = rest.mid(head.size()).trimmed();
            return applicant.isEmpty() ? QString() : QLatin1String(t.shortName) + QLatin1Char(' ') + applicant;
        }
    }
    return QString();
}

} // namespace history
