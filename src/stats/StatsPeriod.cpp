/*
 * Works out the first and last day of a month, quarter or year, lists the months a period touches
 * and names them in Romanian. Both ends are inclusive, and the two name tables are indexed by
 * month number minus one.
 */
#include "stats/StatsPeriod.h"

namespace stats {

namespace {

const char* const kMonths[12] = {"ianuarie", "februarie", "martie",     "aprilie", "mai",      "iunie",
                                 "iulie",    "august",    "septembrie", "octombrie", "noiembrie", "decembrie"};
const char* const kShort[12] = {"ian", "feb", "mar", "apr", "mai", "iun", "iul", "aug", "sep", "oct", "noi", "dec"};

} // namespace

StatsPeriod StatsPeriod::month(int year, int month)
{
    const QDate first(year, month, 1);
    // One month on and one day back gives the right last day for 28 to 31 days and across
    // December, where 1 January less a day is 31 December.
    return {first, first.addMonths(1).addDays(-1)};
}

StatsPeriod StatsPeriod::quarter(int year, int quarter)
{
    // Quarter 3 gives 3 * 2 + 1 = 7, so it runs from 1 July to 30 September.
    const QDate first(year, 3 * (quarter - 1) + 1, 1);
    return {first, first.addMonths(3).addDays(-1)};
}

StatsPeriod StatsPeriod::year(int year) { return {QDate(year, 1, 1), QDate(year, 12, 31)}; }

std::vector<QDate> StatsPeriod::months() const
{
    std::vector<QDate> out;
    if (!isValid())
        return out;
    // Starts on the first of the month even when the period starts later: 15.01 to 03.03 gives 1
    // January, 1 February and 1 March.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1))
        out.push_back(m);
    return out;
}

QString StatsPeriod::text() const
{
    return from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") + to.toString(QStringLiteral("dd.MM.yyyy"));
}

QString monthName(int month) { return month >= 1 && month <= 12 ? QLatin1String(kMonths[month - 1]) : QString(); }

QString monthCaption(const QDate& month, bool withYear)
{
    const QString name = QLatin1String(kShort[month.month() - 1]);
    return withYear ? name + QLatin1Char(' ') + QString::number(month.year()) : name;
}

} // namespace stats
