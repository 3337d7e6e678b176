// The computer's clock, and the day the environment may set in its place.
#include "platform/os/SystemClock.h"

#include <gtest/gtest.h>

TEST(SystemClock, TakesTheDayTheEnvironmentSets)
{
    struct Case {
        const char* value;
        QDate today; // invalid: the computer's
        bool refused;
    };
    // Blank text means the computer's day and is no error. Anything else must be a real day
    // written with two digits for day and month and four for the year: 2028 has a 29 February,
    // 2027 has not.
    const Case cases[] = {
        {"", {}, false},
        {"   ", {}, false},
        {"15.06.2026", QDate(2026, 6, 15), false},
        {" 29.02.2028 ", QDate(2028, 2, 29), false},
        {"29.02.2027", {}, true},
        {"31.04.2026", {}, true},
        {"2026-06-15", {}, true},
        {"15.6.2026", {}, true},
        {"azi", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const os::SystemClock clock{QLatin1String(c.value)};
        // Read before and after the call, so the check still holds when midnight passes in
        // between.
        const QDate before = QDate::currentDate();
        const QDate today = clock.today();
        const QDate after = QDate::currentDate();
        if (c.today.isValid()) {
            EXPECT_EQ(today, c.today);
            EXPECT_EQ(clock.now().date(), c.today) << "the set day, at the computer's time";
        } else {
            EXPECT_TRUE(today == before || today == after);
        }
        EXPECT_EQ(!clock.refusal().isEmpty(), c.refused);
        // The refusal quotes the value without the spaces around it.
        if (c.refused)
            EXPECT_EQ(clock.refusal(),
                      QStringLiteral("PERMITRA_TODAY=%1 nu este o data zz.ll.aaaa.").arg(QLatin1String(c.value).trimmed()));
    }
}
