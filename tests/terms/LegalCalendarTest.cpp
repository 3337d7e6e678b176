// Romania's legal calendar: Orthodox Easter and the working days around it.
#include "terms/LegalCalendar.h"

#include <gtest/gtest.h>

using terms::addTermDays;
using terms::isWorkingDay;
using terms::orthodoxEaster;

// The years straddle the range of dates Orthodox Easter can take, from 4 April in 2010 to 8 May in
// 1983, so an error in the lunar or calendar-shift arithmetic shows in at least one of them.
TEST(LegalCalendar, OrthodoxEasterMatchesThePublishedDates)
{
    // Dates as the Romanian Patriarchate publishes them.
    const std::pair<int, QDate> cases[] = {
        {1900, QDate(1900, 4, 22)}, {1983, QDate(1983, 5, 8)},  {2008, QDate(2008, 4, 27)},
        {2010, QDate(2010, 4, 4)},  {2017, QDate(2017, 4, 16)}, {2021, QDate(2021, 5, 2)},
        {2024, QDate(2024, 5, 5)},  {2025, QDate(2025, 4, 20)}, {2026, QDate(2026, 4, 12)},
    };
    for (const auto& [year, easter] : cases)
        EXPECT_EQ(orthodoxEaster(year), easter) << year;
    // The calendar covers 1900 to 2099. The years just outside give an invalid QDate, not an
    // extrapolated one, so callers have to test isValid().
    EXPECT_FALSE(orthodoxEaster(1899).isValid());
    EXPECT_FALSE(orthodoxEaster(2100).isValid());
}

TEST(LegalCalendar, WorkingDays)
{
    struct Case {
        QDate day;
        bool working;
        const char* why;
    };
    // Holidays that move are counted from Orthodox Easter: in 2026 it is 12 April, so Good Friday
    // is two days earlier and Pentecost Monday fifty days later, 1 June. That day is also a fixed
    // holiday, so only the 2025 row, 20 April plus 50 days giving 9 June, proves the Pentecost
    // rule by itself.
    const Case cases[] = {
        {QDate(2026, 4, 8), true, "a Wednesday"},
        {QDate(2026, 4, 11), false, "a Saturday"},
        {QDate(2026, 4, 10), false, "Good Friday"},
        {QDate(2026, 4, 13), false, "Easter Monday"},
        {QDate(2026, 5, 31), false, "Pentecost Sunday"},
        {QDate(2026, 6, 1), false, "Pentecost Monday and 1 June"},
        {QDate(2025, 6, 9), false, "Pentecost Monday"},
        {QDate(2025, 6, 10), true, "the day after Pentecost Monday"},
        {QDate(2026, 1, 2), false, "2 January"},
        {QDate(2026, 1, 6), false, "6 January from 2024 on"},
        {QDate(2023, 1, 6), true, "6 January before 2024 (a Friday)"},
        {QDate(2026, 1, 7), false, "7 January"},
        {QDate(2026, 1, 23), true, "a Friday in January"},
        {QDate(2025, 1, 24), false, "24 January"},
        {QDate(2025, 5, 1), false, "1 May"},
        {QDate(2025, 8, 15), false, "15 August"},
        {QDate(2027, 11, 30), false, "30 November"},
        {QDate(2026, 12, 1), false, "1 December"},
        {QDate(2026, 12, 25), false, "Christmas"},
        {QDate(2026, 12, 28), true, "the Monday after Christmas"},
        {QDate(2026, 4, 5), false, "Western Easter is a Sunday anyway"},
        {QDate(2026, 4, 6), true, "Western Easter Monday is no holiday here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWorkingDay(c.day), c.working) << c.why;
}

// The starting day is not counted, and zero days gives it back unchanged. A calendar term may end
// on a day off: 8 April 2026 plus 3 stays on Saturday 11 April.
TEST(LegalCalendar, TermDays)
{
    struct Case {
        QDate from;
        int days;
        bool working;
        QDate expected;
        const char* why;
    };
    // A worked row: from Thursday 31 December 2026, three working days are 4, 5 and 8 January,
    // because 1 January, the weekend, 6 and 7 January are passed over.
    const Case cases[] = {
        {QDate(2026, 1, 31), 30, false, QDate(2026, 3, 2), "calendar days across February"},
        {QDate(2024, 2, 14), 15, false, QDate(2024, 2, 29), "lands on 29 February"},
        {QDate(2026, 4, 8), 3, false, QDate(2026, 4, 11), "calendar days count holidays"},
        // Thu 9, then Fri 10 (Good Friday), Sat, Sun, Mon 13 (Easter) are skipped.
        {QDate(2026, 4, 8), 3, true, QDate(2026, 4, 15), "working days across Easter"},
        // 27 Nov 2026 is a Friday; 30 Nov and 1 Dec are holidays.
        {QDate(2026, 11, 27), 2, true, QDate(2026, 12, 3), "working days across 30 Nov and 1 Dec"},
        {QDate(2026, 12, 23), 2, true, QDate(2026, 12, 28), "working days across Christmas"},
        {QDate(2026, 12, 31), 15, false, QDate(2027, 1, 15), "calendar days across the year"},
        {QDate(2026, 12, 31), 1, true, QDate(2027, 1, 4), "1, 2 January and the weekend"},
        {QDate(2026, 12, 31), 3, true, QDate(2027, 1, 8), "6, 7 January too"},
        {QDate(2026, 4, 8), 0, true, QDate(2026, 4, 8), "no days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addTermDays(c.from, c.days, c.working), c.expected) << c.why;

    // The start must be within the calendar's years even for a calendar-day term, though this one
    // would end in January 1900.
    EXPECT_FALSE(addTermDays(QDate(1899, 12, 31), 15, false).isValid()) << "before 1900";
    EXPECT_FALSE(addTermDays(QDate(), 15, false).isValid()) << "no date";
    // Only 11 days of 2099 follow 20 December, so 15 working days cannot fit and the result is
    // invalid.
    EXPECT_FALSE(addTermDays(QDate(2099, 12, 20), 15, true).isValid()) << "past the calendar's years";
}
