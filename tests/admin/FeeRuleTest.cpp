/*
 * Checks the fee rule without any dialog: first the computation from given tiers, then the reading
 * of tiers from the settings, where each unusable value is replaced by its own fallback.
 */
#include "admin/FeeRule.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace {

TEST(FeeRule, TiersWithTheInitialValues)
{
    const FeeTiers initial;
    // An upper bound belongs to its tier: 250 still costs 4 and 250.01 costs 5. Past 1000 the fee
    // grows: 3000 gives 7 + 2000 * 0.005 = 17.
    const struct { double surface; qint64 fee; } cases[] = {
        {0.1, 3},   {150, 3},    {150.5, 4},  {200, 4},    {250, 4},   {250.01, 5}, {500, 5},
        {750, 6},   {1000, 7},   {1000.5, 7}, {1099, 7},   {1100, 8},  {1200, 8},   {3000, 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fees::computeFee(initial, c.surface), c.fee) << c.surface;
}

TEST(FeeRule, HalvesRoundUpwards)
{
    FeeTiers t;
    // v[5] is the base above 1000: 10 + 400 * 0.00125 = 10.5.
    t.v[5] = 10;
    t.vs = 0.00125;
    EXPECT_EQ(fees::computeFee(t, 1400), 11);    // 10.5
    EXPECT_EQ(fees::computeFee(t, 1399.99), 10); // 10.4999875
}

TEST(FeeRule, StoredValuesAndTheirFallbacks)
{
    Sandbox s;
    const Settings& st = s.program().settings();
    FeeTiers fallback;
    fallback.v = {1, 2, 3, 4, 5, 6};
    fallback.vs = 0.5;
    EXPECT_EQ(fees::readFees(st, fallback).v, fallback.v);   // nothing stored

    st.writeSetting(QStringLiteral("TAXE"), QStringLiteral("V1"), QStringLiteral("10"));
    st.writeSetting(QStringLiteral("TAXE"), QStringLiteral("V2"), QStringLiteral("12.7"));      // whole lei
    st.writeSetting(QStringLiteral("TAXE"), QStringLiteral("V3"), QStringLiteral("abc"));
    st.writeSetting(QStringLiteral("TAXE"), QStringLiteral("V4"), QStringLiteral("-4"));
    st.writeSetting(QStringLiteral("TAXE"), QStringLiteral("V5"), QStringLiteral("1234567"));   // too long for its field
    st.writeSetting(QStringLiteral("TAXE"), QStringLiteral("VS"), QStringLiteral("0,005"));
    // V2 loses its fraction without rounding, V6 was not stored, and the decimal comma makes VS
    // unreadable. Reading does not demand rising tiers: 12 is followed by 3.
    FeeTiers t = fees::readFees(st, fallback);
    EXPECT_EQ(t.v[0], 10);
    EXPECT_EQ(t.v[1], 12);
    EXPECT_EQ(t.v[2], 3);
    EXPECT_EQ(t.v[3], 4);
    EXPECT_EQ(t.v[4], 5);
    EXPECT_EQ(t.v[5], 6);
    EXPECT_DOUBLE_EQ(t.vs, 0.5);
    st.writeSetting(QStringLiteral("TAXE"), QStringLiteral("VS"), QStringLiteral("0.00125"));
    EXPECT_DOUBLE_EQ(fees::readFees(st, fallback).vs, 0.00125);
}

} // namespace
