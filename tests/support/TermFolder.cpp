/*
 * Builds requests whose place in each list of terms is known beforehand, because their dates are
 * counted back from the given day. The add helper collects each request and, when a list is named,
 * the row expected there. The tables are written only after that, with ids and numbers worked out
 * again from each request's position, so the order of the add calls decides both.
 */
#include "support/TermFolder.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "startup/Program.h"

#include <QDir>

namespace {

const QString CU = QStringLiteral("Certificat de urbanism");
const QString AC = QStringLiteral("Autorizatie de construire");
const QString AD = QStringLiteral("Autorizatie de desfiintare");

// The add calls fill this by position, so a new field belongs at the end. Dates left out stay
// invalid and are written as NULL, numbers left out as 0.
struct Row {
    QString tip;
    QString statut;
    QDate datacere;
    int valab = 0;
    QDate datacert, dataaut;
    int durata = 0, ilnr = 0;
    QDate ildata;
    int pvrnr = 0;
};

QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

void insert(const QString& file, const QString& fields, const QVariantList& values)
{
    db::Query q;
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    q.sql << QStringLiteral("INSERT INTO ") + quotedTable(file) + QStringLiteral(" (") + fields + QLatin1Char(')')
          << QStringLiteral("VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    q.params = values;
    q.exec();
}

} // namespace

QVector<ExpectedTermRow> TermFolder::fill(Program& program, const QDate& today)
{
    QDir().mkpath(program.folders().dataInUse);
    createMissingTables(program);
    QVector<ExpectedTermRow> expected;
    QVector<Row> rows;
    auto add = [&](const Row& r, const QString& list = {}, const QDate& term = {}) {
        rows.append(r);
        // The size already counts the new row: the first request gets id 10 and number 999, the
        // second 20 and 998. The loops that write the tables repeat this formula and must change
        // with it.
        const qint64 id = rows.size() * 10; // ids and numbers apart, out of order
        if (!list.isEmpty())
            expected.append({list, id, 1000 - rows.size(), r.tip, r.datacere, term, today.daysTo(term)});
    };
    // For i = 1 the request is 16 days old, its term was yesterday and daysLeft is -1.
    for (int i = 1; i <= kLate; ++i) // 15 days to issue a certificate
        add({CU, "in lucru", today.addDays(-15 - i)}, "depasite", today.addDays(-i));
    // Even turns are AC and odd ones AD, due today, tomorrow and the day after.
    for (int i = 0; i < kDue; ++i) // 30 days to issue a permit
        add({i % 2 ? AD : AC, "in lucru", today.addDays(-30 + i)}, "scadente", today.addDays(i));
    for (int i = 0; i < kExpiring; ++i) { // valid 12 months
        // The term is counted forward again from the certificate's date instead of taken from
        // `valid`, since addMonths cuts to the month's last day: 29 February 2028 less 12 months
        // is 28 February 2027, and 12 months on is 28 February 2028.
        const QDate valid = today.addDays(7 * i);
        add({CU, "aprobata", today.addDays(-400), 12, valid.addMonths(-12)}, "expira",
            valid.addMonths(-12).addMonths(12));
    }
    // ILNR and ILDATA stay unset, which leaves these works not started.
    for (int i = 0; i < kNotStarted; ++i)
        add({AC, "aprobata", QDate(2023, 1, 10), 24, {}, today.addMonths(-24).addDays(-1 - i)}, "neincepute",
            today.addMonths(-24).addDays(-1 - i).addMonths(24));
    // The duration of 24 months runs from ILDATA, 1 June 2020, not from the permit's date, and so
    // ends on 1 June 2022. These dates are fixed, so `today` must be later than that.
    for (int i = 0; i < kWorksLate; ++i)
        add({AC, "aprobata", QDate(2020, 2, 1), 12, {}, QDate(2020, 3, 1), 24, 17, QDate(2020, 6, 1)},
            "lucrari_depasite", QDate(2022, 6, 1));

    // Standing in no list.
    add({CU, "in lucru", today.addDays(-11)}); // 4 days left, more than 3
    add({AC, "in lucru", today.addDays(-26)}); // 4 days left
    add({AC, "respinsa", today.addDays(-300)}); // rejected long ago
    add({CU, "aprobata", today.addDays(-300), 0, today.addDays(-300)}); // no validity
    add({CU, "aprobata", today.addDays(-400), 12, today.addMonths(-13)}); // expired a month ago
    add({CU, "aprobata", today.addDays(-400), 12, today.addMonths(-12).addDays(31)}); // 31 days left
    add({CU, "aprobata", today.addDays(-400), 12, QDate()}); // never dated
    // The same as the late works above except for PVRNR, which alone keeps it off the list.
    add({AC, "aprobata", QDate(2020, 2, 1), 12, {}, QDate(2020, 3, 1), 24, 17, QDate(2020, 6, 1), 9}); // accepted
    add({AC, "aprobata", QDate(2025, 2, 1), 24, {}, today.addMonths(-6)}); // 18 months to start
    add({QStringLiteral("Altceva"), "in lucru", today.addDays(-200)});

    const QString cereri = tableFile(program, QStringLiteral("Cereri"));
    const QString urb = tableFile(program, QStringLiteral("Urb"));
    const QString aut = tableFile(program, QStringLiteral("Aut"));
    // CERERI and AUT are written last request first, so the tables' order
    // is not the numbers'; URB in the other order, as in a folder whose
    // tables went out of step.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const Row& r = rows[i];
        // Must give the id that add computed for the same position.
        const qint64 id = (i + 1) * 10;
        insert(cereri, QStringLiteral("IDCERERE, NRCERE, DATACERE, TIPCERE, STATUT, VALAB"),
               {id, 1000 - (i + 1), dateOrNull(r.datacere), r.tip, r.statut, r.valab});
        insert(aut, QStringLiteral("IDCERERE, DATAAUT, DURATA, ILNR, ILDATA, PVRNR"),
               {id, dateOrNull(r.dataaut), r.durata, r.ilnr, dateOrNull(r.ildata), r.pvrnr});
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        insert(urb, QStringLiteral("IDCERERE, DATACERT"), {(i + 1) * 10, dateOrNull(rows[i].datacert)});
    return expected;
}
