/*
 * Counts legal terms in calendar or working days, with Romania's fixed and Easter-based holidays.
 * For working days, addTermDays steps one day at a time and asks isWorkingDay, which relies on
 * isLegalHoliday, which places the movable feasts by their distance from orthodoxEaster. No state
 * is kept between calls.
 */
#include "terms/LegalCalendar.h"

namespace terms {

bool inCalendarRange(const QDate& day) { return day.isValid() && day.year() >= kFirstYear && day.year() <= kLastYear; }

QDate orthodoxEaster(int year)
{
    if (year < kFirstYear || year > kLastYear)
        return {};
    // Meeus' Julian algorithm gives the Julian-calendar date.
    const int a = year % 4;
    const int b = year % 7;
    const int c = year % 19;
    // For 2024, a, b and c are 0, 1 and 10, so d is 25 and e is 6; that gives 22 April Julian, 5
    // May after the shift.
    const int d = (19 * c + 15) % 30;
    const int e = (2 * a + 4 * b - d + 34) % 7;
    const int month = (d + e + 114) / 31;
    const int day = (d + e + 114) % 31 + 1;
    return QDate(year, month, day).addDays(13);
}

bool isLegalHoliday(const QDate& day)
{
    if (!inCalendarRange(day))
        return false;
    const int m = day.month();
    const int d = day.day();
    switch (m) {
    case 1:
        if (d == 1 || d == 2 || d == 24)
            return true;
        if ((d == 6 || d == 7) && day.year() >= 2024)
            return true;
        break;
    case 5:
        if (d == 1)
            return true;
        break;
    case 6:
        if (d == 1)
            return true;
        break;
    case 8:
        if (d == 15)
            return true;
        break;
    case 11:
        if (d == 30)
            return true;
        break;
    case 12:
        if (d == 1 || d == 25 || d == 26)
            return true;
        break;
    default:
        break;
    }
    const qint64 fromEaster = orthodoxEaster(day.year()).daysTo(day);
    // Good Friday, Easter Sunday and Monday, Pentecost Sunday and Monday.
    return fromEaster == -2 || fromEaster == 0 || fromEaster == 1 || fromEaster == 49 || fromEaster == 50;
}

bool isWorkingDay(const QDate& day) { return day.isValid() && day.dayOfWeek() < 6 && !isLegalHoliday(day); }

QDate addTermDays(const QDate& from, int days, bool workingDays)
{
    if (!inCalendarRange(from) || days < 0)
        return {};
    QDate day = from;
    if (!workingDays) {
        day = from.addDays(days);
    } else {
        // The start day is not counted, so zero days return it unchanged. One working day from
        // Thursday 2 May 2024 is Tuesday 7 May, past Good Friday, the weekend and Easter Monday.
        // Leaving the calendar's years ends the loop.
        for (int left = days; left > 0 && inCalendarRange(day);) {
            day = day.addDays(1);
            if (isWorkingDay(day))
                --left;
        }
    }
    return inCalendarRange(day) ? day : QDate();
}

} // namespace terms
