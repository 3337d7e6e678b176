/*
 * Checks three pure functions of the registry with fixed inputs and results: the text for a number
 * of requests, the stored name of an attachment and the WHERE line with its bound values. They
 * need no database or form.
 */
#include "registry/RegistryFilter.h"

#include <gtest/gtest.h>

// Only 1 takes the singular "cerere"; 0 and the larger counts take "cereri".
TEST(RegistryFilter, CountTextGroupsThousands)
{
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {{0, "0 cereri"},          {1, "1 cerere"},           {2, "2 cereri"},
                 {999, "999 cereri"},      {1000, "1.000 cereri"},    {1234, "1.234 cereri"},
                 {100000, "100.000 cereri"}, {1234567, "1.234.567 cereri"}};
    for (const auto& c : cases)
        EXPECT_EQ(registry::RequestCountText(c.count), QLatin1String(c.text)) << c.count;
}

TEST(RegistryFilter, AttachmentNameIsTheIdAndTheLastExtension)
{
    // The dot is searched in the file name alone, so the one in ana.v2 does not count and fara
    // gives "7". A closing dot is kept, as in "7.".
    const struct {
        const char* chosen;
        const char* stored;
    } cases[] = {{"/home/ana/scan.pdf", "7.pdf"},     {"/home/ana/poza.final.JPG", "7.JPG"},
                 {"/home/ana.v2/fara", "7"},           {"/home/ana/.ascuns", "7.ascuns"},
                 {"relativ/doc.", "7."}};
    for (const auto& c : cases)
        EXPECT_EQ(registry::AttachmentName(7, QString::fromUtf8(c.chosen)), QLatin1String(c.stored)) << c.chosen;
}

TEST(RegistryFilter, FilterLineKeepsTheOrderAndBindsEveryValue)
{
    registry::RegistryFilters f;
    // Without a filter the line is a single space, not an empty string.
    EXPECT_EQ(registry::RegistryFilterLine(f).line, QStringLiteral(" "));
    f.type = QStringLiteral("Certificat de urbanism");
    f.street = QStringLiteral("\"MARE");
    f.landRegister = QStringLiteral("CF 1");
    f.applicant = QStringLiteral("POP");
    f.number = 12;
    f.year = 2017;
    f.user = QStringLiteral("ELENA");
    const registry::BoundLine b = registry::RegistryFilterLine(f);
    // Seven filters give six values, because the year is written into the line as its first and
    // last day. The applicant matches from the start, street and land register anywhere.
    EXPECT_EQ(b.line, QStringLiteral("WHERE (TIPCERE = ?) AND (UPPER(STRADA2) LIKE ?) AND (UPPER(CARTEF) LIKE ?) AND "
                                     "(SUBSEMN LIKE ?) AND (NRCERE = ?) AND (DATACERE >= \"01.01.2017\") AND "
                                     "(DATACERE <= \"31.12.2017\") AND (UTZ = ?)"));
    EXPECT_EQ(b.params, (QVariantList{f.type, "%\"MARE%", "%CF 1%", "POP%", qint64(12), f.user}));
}
