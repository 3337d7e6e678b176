#pragma once
#include <QDate>

namespace terms {

// The years the calendar knows: Orthodox Easter is the Julian date shifted by
// the 13 days the two calendars differ by in these years only.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;
bool inCalendarRange(const QDate& day);

// Orthodox Easter Sunday of `year`, in the civil (Gregorian) calendar;
// invalid outside kFirstYear..kLastYear.
QDate orthodoxEaster(int year);

// A legal public holiday in Romania (the labour code's list: the fixed days,
// Good Friday, Easter and Pentecost Sunday and Monday; 6 and 7 January from
// 2024 on).
bool isLegalHoliday(const QDate& day);
// Neither a Saturday, a Sunday nor a legal holiday.
bool isWorkingDay(const QDate& day);

// The day `days` days after `from`: calendar days, or only working days
// counted (the result is then a working day). Invalid when `from` is, or
// when the count leaves the calendar's years.
QDate addTermDays(const QDate& from, int days, bool workingDays);

} // namespace terms
