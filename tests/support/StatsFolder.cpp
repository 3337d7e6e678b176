/*
 * Fills a program's data folder with pseudo-random requests and returns the same rows, so a test
 * can compute its expected figures from them. Each row is built completely in memory first and
 * only then written to the three tables, which share IDCERERE as their key. The returned vector
 * keeps the order of generation, whatever order the tables were written in.
 */
#include "support/StatsFolder.h"

#include "database/Schema.h"
#include "support/TableRows.h"
#include "startup/Program.h"

#include <QDir>
#include <random>

namespace {

const QString CU = QStringLiteral("Certificat de urbanism");
const QString AC = QStringLiteral("Autorizatie de construire");
const QString AD = QStringLiteral("Autorizatie de desfiintare");

} // namespace

QVector<StatsRow> StatsFolder::fill(Program& program, int count)
{
    QDir().mkpath(program.folders().dataInUse);
    createMissingTables(program);
    // The fixed seed repeats the same rows on each run. Adding, dropping or moving a pick call
    // changes the values drawn after it.
    std::mt19937 rng(20260315);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Repeated entries are weights: two of the seven types are CU, and one is empty.
    const QStringList types{CU, CU, AC, AC, AD, QStringLiteral("Altceva"), QString()};
    const QStringList states{"in lucru", "in lucru", "aprobata", "aprobata", "aprobata", "respinsa", ""};
    const QStringList streets{"STR. HOREA", "STR. HOREA", "STR. HOREA", "STR. CLOSCA", "STR. CLOSCA", "STR. CRISAN",
                              "STR. MORII", "STR. MORII", "B-DUL REPUBLICII", "STR. VIILOR", "", "  STR.  HOREA "};
    const QDate earliest(2025, 9, 1);
    QVector<StatsRow> rows;
    for (int i = 0; i < count; ++i) {
        StatsRow r;
        // Ids run 7, 14, 21 while NRCERE runs 1, 2, 3, so code that mixes up the two finds no
        // match or the wrong one.
        r.id = 7 * (i + 1);
        r.tipcere = types[pick(types.size())];
        r.statut = states[pick(states.size())];
        // Draws again until the month is not December, which keeps that month empty inside the
        // period.
        do
            r.datacere = earliest.addDays(pick(240)); // to the end of April 2026
        while (r.datacere.month() == 12);
        if (pick(12) == 0)
            r.datacere = QDate(); // never dated
        // Hundredths, from 0 to 49999; 12345 is written to TAXA as 123.45.
        r.taxaBani = pick(4) == 0 ? 0 : 100 * pick(500) + pick(100);
        const int fee = pick(10);
        // One in ten has no receipt date; the others fall from 10 days before the request to 49
        // days after it.
        r.chitdata = fee == 0 ? QDate() : r.datacere.isValid() ? r.datacere.addDays(pick(60) - 10) : QDate(2026, 1, 5);
        r.strada2 = streets[pick(streets.size())];
        // Both document rows get a date and a number, as the entry form
        // leaves them; only the one of the request's kind counts.
        const QDate base = r.datacere.isValid() ? r.datacere : QDate(2025, 12, 10);
        auto documentDate = [&]() -> QDate {
            const int k = pick(20);
            if (k == 0)
                return {}; // numbered, never dated
            if (k == 1)
                return base.addDays(-1 - pick(5)); // dated before its request
            return base.addDays(pick(70));
        };
        const int numbered = pick(8);
        r.nrcert = numbered == 0 ? 0 : 100 + i;
        r.datacert = documentDate();
        // With i = 5 the usual pair is 105 and "5/B". A draw of 0 gives 0 and "0", and a draw of 1
        // empties only NRAUT.
        r.nraut = numbered == 0 ? QStringLiteral("0") : numbered == 1 ? QString() : QStringLiteral("%1/B").arg(i);
        r.dataaut = documentDate();
        rows.append(r);
    }

    const QString cereri = tableFile(program, QStringLiteral("Cereri"));
    const QString urb = tableFile(program, QStringLiteral("Urb"));
    const QString aut = tableFile(program, QStringLiteral("Aut"));
    // CERERI last request first, URB and AUT in the other order.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const StatsRow& r = rows[i];
        insertRow(cereri, QStringLiteral("IDCERERE, NRCERE, DATACERE, TIPCERE, STATUT, TAXA, CHITDATA, STRADA2"),
                  {r.id, i + 1, dateOrNull(r.datacere), r.tipcere, r.statut, double(r.taxaBani) / 100,
                   dateOrNull(r.chitdata), r.strada2});
    }
    for (const StatsRow& r : rows) {
        insertRow(urb, QStringLiteral("IDCERERE, NRCERT, DATACERT"), {r.id, r.nrcert, dateOrNull(r.datacert)});
        insertRow(aut, QStringLiteral("IDCERERE, NRAUT, DATAAUT"), {r.id, r.nraut, dateOrNull(r.dataaut)});
    }
    return rows;
}
