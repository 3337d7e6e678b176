/*
 * Builds the registry's SQL as lists of lines with the values their "?" take, and the Romanian
 * count texts. Nothing here runs a query: callers copy sql and params into a db::Query. Values are
 * matched to the markers by position, so conditions and parameters must be added in the same
 * order. Dates are written into the text as literals instead.
 */
#include "registry/RegistryFilter.h"

#include "database/SqlText.h"
#include "terms/LegalCalendar.h"

#include <QDate>
#include <QFileInfo>

namespace registry {

namespace {

// Gives the literal with its quotes, such as "01.01.2024". An invalid date would leave the quotes
// empty, so callers pass valid dates only.
QString dateText(const QDate& d) { return QLatin1Char('"') + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('"'); }

bool yearSearched(int year) { return year > 1900 && year < 3000; }

} // namespace

BoundLine RegistryFilterLine(const RegistryFilters& f)
{
    QString conditions;
    QVariantList params;
    // Conditions are put down side by side, as in (TIPCERE = ?)(NRCERE = ?), and joinFilters links
    // them at the end.
    const auto add = [&](const QString& condition, const QVariant& value) {
        conditions += QLatin1Char('(') + condition + QLatin1Char(')');
        params.append(value);
    };
    if (!f.type.isEmpty())
        add(QStringLiteral("TIPCERE = ?"), f.type);
    // Trimming only decides whether the box counts as empty. The value is bound untrimmed, so a
    // space typed before or after the street takes part in the match.
    if (!f.street.trimmed().isEmpty())
        add(QStringLiteral("UPPER(STRADA2) LIKE ?"), QLatin1Char('%') + f.street + QLatin1Char('%'));
    if (!f.landRegister.trimmed().isEmpty())
        add(QStringLiteral("UPPER(CARTEF) LIKE ?"), QLatin1Char('%') + f.landRegister + QLatin1Char('%'));
    if (!f.applicant.trimmed().isEmpty())
        add(QStringLiteral("SUBSEMN LIKE ?"), f.applicant + QLatin1Char('%'));
    // Tests that a number is present, not its value: 0 is a filter like any other.
    if (f.number)
        add(QStringLiteral("NRCERE = ?"), *f.number);
    if (f.year > 0) {
        // The year comes from the list of years, never from typing.
        conditions += QStringLiteral("(DATACERE >= ") + dateText(QDate(f.year, 1, 1)) + QStringLiteral(")");
        conditions += QStringLiteral("(DATACERE <= ") + dateText(QDate(f.year, 12, 31)) + QStringLiteral(")");
    }
    if (!f.user.isEmpty())
        add(QStringLiteral("UTZ = ?"), f.user);
    // "in lucru" is bound before the types because STATUT = ? comes first in the finished text,
    // although the type conditions are built earlier. The OR group needs its own parentheses: AND
    // binds tighter, so without them the status and first-year tests would hold for the first type
    // alone.
    if (!f.late.empty()) {
        // A filing day before the calendar's first year has no term; the
        // cut-off days are the program's own, never typed.
        params.append(QStringLiteral("in lucru"));
        QStringList byType;
        for (const LateCutoff& c : f.late) {
            byType << QStringLiteral("(TIPCERE = ? AND DATACERE < ") + dateText(c.filedBefore) + QLatin1Char(')');
            params.append(c.type);
        }
        conditions += QStringLiteral("(STATUT = ? AND DATACERE >= ") + dateText(QDate(terms::kFirstYear, 1, 1))
                      + QStringLiteral(" AND (") + byType.join(QStringLiteral(" OR ")) + QStringLiteral("))");
    }
    const QString joined = joinFilters(conditions);
    // RegistryWindow::requestPasses appends its own AND to this line, so a non-blank result has to
    // be one complete WHERE clause.
    return {joined.isEmpty() ? QStringLiteral(" ") : QStringLiteral("WHERE ") + joined, params};
}

QStringList RegistryListStatement(const QString& quotedCereri, const QStringList& fields)
{
    // The list must keep these four places: the window overwrites lines kFilterLine and kSortLine
    // by index.
    return {QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")), QStringLiteral("FROM ") + quotedCereri, QStringLiteral(" "), kOpeningOrder};
}

Statement NumberSearchStatement(const NumberSearch& s, const QString& quotedAut, const QString& quotedUrb)
{
    const bool certificate = s.typeIndex == 2;
    const QString dateField = certificate ? QStringLiteral("DATACERT") : QStringLiteral("DATAAUT");
    Statement st;
    st.sql << QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE");
    if (certificate) {
        // A certificate number left empty reads as 0, as a clerk searching
        // number 0 means it.
        st.sql << QStringLiteral("FROM ") + quotedUrb
               << (s.number == 0 ? QStringLiteral("WHERE (NRCERT=? OR NRCERT IS NULL)") : QStringLiteral("WHERE NRCERT=?"));
        st.params << s.number;
    } else {
        // NRAUT holds text: the number is compared in its plain form.
        st.sql << QStringLiteral("FROM ") + quotedAut << QStringLiteral("WHERE NRAUT=?");
        st.params << QString::number(s.number);
    }
    if (yearSearched(s.year)) {
        // The end is exclusive: 2023 gives >= 01.01.2023 and < 01.01.2024, which takes in the
        // whole of 31 December.
        st.sql << QStringLiteral("AND ") + dateField + QStringLiteral(">=") + dateText(QDate(s.year, 1, 1))
               << QStringLiteral(" AND ") + dateField + QStringLiteral("<") + dateText(QDate(s.year + 1, 1, 1));
    }
    return st;
}

QString AttachmentName(qint64 requestId, const QString& chosenFile)
{
    // The folder is dropped first, so a dot in a folder's name is not taken for an extension. Only
    // the last dot counts: "plan.v2.pdf" for request 123 gives "123.pdf".
    const QString name = QFileInfo(chosenFile).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return QString::number(requestId) + (dot >= 0 ? name.mid(dot) : QString());
}

Statement AttachmentUpdate(const QString& quotedCereri, qint64 requestId, const QString& storedName)
{
    return {{QStringLiteral("UPDATE ") + quotedCereri, QStringLiteral("SET FISIER=?"),
             QStringLiteral("WHERE IDCERERE=") + QString::number(requestId)},
            {storedName}};
}

QString RequestCountText(qint64 count)
{
    QString digits = QString::number(count < 0 ? 0 : count);
    // Works from the right, so earlier insertions do not shift later places: 1234567 becomes
    // 1234.567, then 1.234.567. Stopping at 0 keeps 123 from turning into .123.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return digits + (count == 1 ? QStringLiteral(" cerere") : QStringLiteral(" cereri"));
}

QString FoundCountText(qint64 count)
{
    return RequestCountText(count) + (count == 1 ? QStringLiteral(" gasita") : QStringLiteral(" gasite"));
}

} // namespace registry
