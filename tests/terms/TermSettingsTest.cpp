// The day counts of the terms as the administrator types them.
#include "terms/TermSettings.h"

#include <gtest/gtest.h>

using namespace terms;

TEST(TermSettings, DayCountsAreWholeAndBounded)
{
    // The settings are picked by position, so reordering daySettings() changes what these two
    // stand for.
    const DaySetting& term = daySettings()[0]; // at least one day
    const DaySetting& window = daySettings()[2]; // may be none
    struct Case {
        const DaySetting& setting;
        const char* text;
        std::optional<int> value;
    };
    // Blanks around the number are accepted; signs, fractions and digits other than 0 to 9 are
    // not, and a number too large for an int is refused, not wrapped. Zero depends on the
    // setting's own minimum.
    const Case cases[] = {
        {term, "15", 15},
        {term, " 30 ", 30},
        {term, "365", 365},
        {term, "366", std::nullopt},
        {term, "0", std::nullopt},
        {window, "0", 0},
        {term, "-5", std::nullopt},
        {term, "+5", std::nullopt},
        {term, "abc", std::nullopt},
        {term, "1.5", std::nullopt},
        {term, "", std::nullopt},
        {term, "99999999999999999999", std::nullopt},
        {term, "١٥", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseDays(c.setting, QString::fromUtf8(c.text)), c.value) << c.text;
        // The message must be empty exactly when parsing gives a value, or a bad count could be
        // refused without a reason.
        EXPECT_EQ(refusal(c.setting, QString::fromUtf8(c.text)).isEmpty(), c.value.has_value()) << c.text;
    }
    EXPECT_EQ(
        refusal(term, QStringLiteral("-1")),
        QStringLiteral("Termen certificat de urbanism (zile): introduceti un numar intreg de zile intre 1 si 365."));
}
