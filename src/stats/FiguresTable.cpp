/*
 * Turns the numeric figures into tables of ready text, so whoever shows them needs no formatting
 * of its own. Cells are matched to the header by position alone: a column added to a header needs
 * its cell at the same place in every row pushed below it.
 */
#include "stats/FiguresTable.h"

namespace stats {

std::vector<FiguresTable> figuresTables(const OfficeFigures& f)
{
    // The check for an empty list keeps front() from being called on a vector without elements.
    const TypeFigures& shown = f.type.isEmpty() || f.types.empty() ? f.all : f.types.front();
    auto n = [](qint64 v) { return QString::number(v); };

    FiguresTable months{QStringLiteral("Pe luni"),
                        {QStringLiteral("Luna"), QStringLiteral("Inregistrate"), QStringLiteral("Emise"),
                         QStringLiteral("Zile mediana"), QStringLiteral("Zile p90"), QStringLiteral("Taxe (lei)")},
                        {}};
    for (size_t m = 0; m < f.months.size(); ++m)
        months.rows.push_back({monthName(f.months[m].month()) + QLatin1Char(' ') + n(f.months[m].year()),
                               n(shown.registered[m]), n(shown.issued[m]), daysText(shown.medianDays[m]),
                               daysText(shown.p90Days[m]), leiText(shown.feesBani[m])});
    // The total median and percentile come from all days of the period, not from the monthly
    // values. Months with days {1, 1, 1} and {9} have medians 1 and 9, yet the whole has median 1.
    months.rows.push_back({QStringLiteral("Total"), n(shown.registeredTotal), n(shown.issuedTotal),
                           daysText(shown.medianDaysTotal), daysText(shown.p90DaysTotal),
                           leiText(shown.feesBaniTotal)});

    FiguresTable types{QStringLiteral("Pe tipuri de cerere"),
                       {QStringLiteral("Tip cerere"), QStringLiteral("Inregistrate"), QStringLiteral("In lucru"),
                        QStringLiteral("Peste termen"), QStringLiteral("Aprobate"), QStringLiteral("Respinse"),
                        QStringLiteral("Emise"), QStringLiteral("Zile mediana"), QStringLiteral("Zile p90"),
                        QStringLiteral("Taxe (lei)")},
                       {}};
    auto typeRow = [&](const TypeFigures& t, const QString& caption) {
        types.rows.push_back({caption, n(t.registeredTotal), n(t.states.inLucru), n(t.states.pastTerm),
                              n(t.states.aprobata), n(t.states.respinsa), n(t.issuedTotal),
                              daysText(t.medianDaysTotal), daysText(t.p90DaysTotal), leiText(t.feesBaniTotal)});
    };
    for (const TypeFigures& t : f.types)
        typeRow(t, t.tipcere);
    // This row can exceed the sum of those above it, since f.all also counts requests with a blank
    // type, which have no row. With one type chosen it would repeat that type.
    if (f.type.isEmpty())
        typeRow(f.all, QStringLiteral("Total"));

    FiguresTable streets{QStringLiteral("Strazile cu cele mai multe cereri"),
                         {QStringLiteral("Strada"), QStringLiteral("Cereri")},
                         {}};
    for (const StreetCount& s : f.streets)
        streets.rows.push_back({s.street, n(s.requests)});

    FiguresTable apart{QStringLiteral("Cifre tinute deoparte"), {QStringLiteral("Ce"), QStringLiteral("Cate")}, {}};
    apart.rows.push_back({QStringLiteral("Acte datate inaintea cererii (in afara zilelor)"), n(shown.datedBeforeTotal)});
    // Taken from `f` and not from `shown`: these two figures are kept once per report, already
    // narrowed to the chosen type when read.
    apart.rows.push_back({QStringLiteral("Cereri cu taxa fara data chitantei"), n(f.feesWithoutReceipt)});
    apart.rows.push_back({QStringLiteral("Taxe fara data chitantei (lei)"), leiText(f.feesWithoutReceiptBani)});
    // The type table has no column for other states. This row accounts for the gap when the
    // requests in work, approved and rejected add up to fewer than those registered.
    if (shown.states.other > 0)
        apart.rows.push_back({QStringLiteral("Cereri in alta stare"), n(shown.states.other)});
    return {months, types, streets, apart};
}

} // namespace stats
