/*
 * Checks three text helpers, for cleaning typed text, joining filter conditions and finding a list
 * item, against fixed inputs without any table.
 */
#include "database/SqlText.h"

#include <gtest/gtest.h>

TEST(SqlText, SanitizeTrimsQuotesAndFoldsBlanks)
{
    // Trimming comes first, then quotes become blanks, then runs of blanks shrink to one, so
    // blanks made from outer quotes survive.
    const struct { const char* in; const char* out; } cases[] = {
        {"  Strada   \"Mare\"", "Strada Mare "},   // the closing quote becomes a blank after the trim
        {"\"Mare\"", " Mare "},
        {"     ", ""},
        {"", ""},
        {"\t\r\n Ion\r\n", "Ion"},
        {"a\tb", "a\tb"},                       // only blanks are folded, inside the text nothing else changes
        {"Ion \" \" Pop", "Ion Pop"},
        {"O'Brien: 5", "O'Brien: 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeSqlText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SqlText, JoinFiltersPutsAndBetweenConditions)
{
    // Only brackets that touch are joined: ")(" becomes ") AND (", while "(A) (B)" is left alone.
    const struct { const char* in; const char* out; } cases[] = {
        {"(A)(B)(C)", "(A) AND (B) AND (C)"},
        {"(A)", "(A)"},
        {"   ", ""},
        {"  (X=1)(Y=\"a\")  ", "(X=1) AND (Y=\"a\")"},
        {"(A) (B)", "(A) (B)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinFilters(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SqlText, SelectListItemIgnoresCaseAndTakesTheFirst)
{
    const QStringList items = {"local", "judetean", "JUDETEAN"};
    // Items 1 and 2 both match, and the lower index wins.
    EXPECT_EQ(selectListItem(items, "Judetean"), 1);
    EXPECT_EQ(selectListItem(items, "LOCAL"), 0);
    EXPECT_EQ(selectListItem(items, "national"), -1);
    EXPECT_EQ(selectListItem({}, "x"), -1);
}
