// The order of what the search finds: numbers, then the applicant, then an
// address, then the rest; the newer request first among equals.
#include "search/SearchFolder.h"
#include "search/SearchIndex.h"

#include <gtest/gtest.h>

namespace {

using search::SearchQuery;

std::vector<qint64> idsFound(const QString& folder, const QString& typed)
{
    search::SearchIndex index(folder);
    std::vector<qint64> ids;
    for (const auto& h : index.find(SearchQuery::parse(typed)))
        ids.push_back(h.id);
    return ids;
}

TEST(SearchRank, NumberThenApplicantThenAddressThenTheRestNewestFirst)
{
    SearchFolder f;
    const auto text = [](const char* field, const char* value) {
        return QMap<QString, QString>{{QLatin1String(field), QString::fromUtf8(value)}};
    };
    // Written out of their order, the ids not following the dates.
    f.add({1, QDate(2019, 5, 1), text("SCOPT", "extindere locuinta Morii")});
    f.add({2, QDate(2023, 5, 1), text("STRADA2", "Str. Morii")});
    f.add({3, QDate(2018, 5, 1), text("SUBSEMN", "MORII VASILE")});
    f.add({4, QDate(2021, 5, 1), text("STRADA1", "Morii")});
    f.add({5, QDate(2016, 5, 1), text("REGJUR", "teren in zona Morii")});
    f.add({6, QDate(2021, 5, 1), text("LOC2", "Morii")});
    f.add({7, QDate(2022, 5, 1), text("SUBSEMN", "POPA ION")});
    f.add({8, QDate(2015, 5, 1), text("NRAUT", "12")});
    f.add({9, QDate(2024, 5, 1), text("SUBSEMN", "ION MORII")});
    EXPECT_EQ(idsFound(f.folder(), QStringLiteral("morii")), (std::vector<qint64>{9, 3, 2, 6, 4, 1, 5}));

    // One word in a number outranks two in the applicant's name.
    f.add({10, QDate(2010, 1, 1), {{QStringLiteral("NRCERE"), QStringLiteral("12")},
                                   {QStringLiteral("STRADA2"), QStringLiteral("Morii")}}});
    f.add({11, QDate(2025, 1, 1), {{QStringLiteral("SUBSEMN"), QStringLiteral("MORII DOBRE")},
                                   {QStringLiteral("SCOPT"), QStringLiteral("lot 12")}}});
    EXPECT_EQ(idsFound(f.folder(), QStringLiteral("12 morii")), (std::vector<qint64>{10, 11}));
    // The same number in tables read one after the other.
    EXPECT_EQ(idsFound(f.folder(), QStringLiteral("12")), (std::vector<qint64>{8, 10, 11}));
}

} // namespace
