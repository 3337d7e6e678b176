// The office's figures against the test's own counting of the rows it wrote.
#include "ExpectedFigures.h"
#include "support/StatsFolder.h"
#include "stats/FiguresCsv.h"
#include "stats/FiguresTable.h"
#include "stats/OfficeFigures.h"
#include "support/QtPrinters.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace {

// The rows kept here are the ones written to the sandbox's data folder, so both sides count the
// same data. read passes default terms and the sandbox clock's date, which makes the past terms
// repeatable.
struct Figures : ::testing::Test {
    Sandbox box;
    QVector<StatsRow> rows;
    void SetUp() override { rows = StatsFolder::fill(box.program(), 600); }
    stats::OfficeFigures read(const QDate& from, const QDate& to, const QString& type = {})
    {
        return stats::readOfficeFigures(box.program(), terms::TermSettings{}, box.clock.today(), {from, to}, type);
    }
};

} // namespace

TEST(FigureRanks, MedianAndNinetiethPercentile)
{
    // An empty list has no median or percentile, which is different from 0. In the last row nine
    // tenths of four values is 3.6, so all four must be covered and the percentile is 30, while
    // the median stays 0.
    struct Case {
        std::vector<int> days;
        std::optional<double> median, p90;
    } cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{4}, 4, 4},
        {{1, 2}, 1.5, 2},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5, 9}, // nine of ten do not exceed 9
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 6, 10},
        {{0, 0, 0, 30}, 0, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stats::medianOf(c.days), c.median) << c.days.size();
        EXPECT_EQ(stats::percentile90Of(c.days), c.p90) << c.days.size();
    }
    EXPECT_EQ(stats::daysText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(stats::daysText(std::nullopt), QString());
    EXPECT_EQ(stats::leiText(123405), QStringLiteral("1234.05"));
}

// Every figure of the CSV, for periods across the year's end, of one month
// without requests, of one type, and of a year with no rows at all.
TEST_F(Figures, EveryNumberOfTheCsvIsTheOneCountedByHand)
{
    // The 2030 case still expects lines: 12 months, three standard types and "*", and six
    // indicators make 288 keys, with counts of 0 and empty day figures.
    const struct {
        QDate from, to;
        QString type;
    } cases[] = {
        {StatsFolder::from(), StatsFolder::to(), {}},
        {QDate(2025, 11, 17), QDate(2026, 1, 9), {}}, // months cut at both ends
        {QDate(2025, 12, 1), QDate(2025, 12, 31), {}},
        {StatsFolder::from(), StatsFolder::to(), QStringLiteral("Autorizatie de construire")},
        {StatsFolder::from(), StatsFolder::to(), QStringLiteral("Certificat de urbanism")},
        {QDate(2030, 1, 1), QDate(2030, 12, 31), {}},
    };
    for (const auto& c : cases) {
        QString header;
        const auto got = expected::parsed(stats::figuresCsv(read(c.from, c.to, c.type)), &header);
        EXPECT_EQ(header, QStringLiteral("indicator,luna,tip,valoare"));
        const auto want = expected::csv(rows, c.from, c.to, c.type);
        // The keys are compared first, since the loop below walks only the wanted ones and would
        // not notice an extra line. The values then go one by one so that a failure names its
        // line.
        EXPECT_EQ(got.keys(), want.keys()) << c.from.toString().toStdString() << " " << c.type.toStdString();
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(Figures, TheCountedEdgesAreReallyInTheFolder)
{
    // The fixture's purpose: each edge it promises is met in the period.
    const auto all = expected::csv(rows, StatsFolder::from(), StatsFolder::to(), {});
    EXPECT_EQ(all.value("inregistrate,2025-12,*"), "0");
    // Added over two months because it is enough that one of them has such a document.
    EXPECT_NE(all.value("emise_inainte_de_cerere,2025-11,*").toInt() +
                  all.value("emise_inainte_de_cerere,2026-01,*").toInt(),
              0);
    int undatedDocuments = 0, feesWithoutDate = 0;
    for (const StatsRow& r : rows) {
        // A numbered document without a date can fall in no month, so it is left out of the issued
        // count; the rows must contain some for that rule to be tested.
        undatedDocuments += r.nrcert > 0 && !r.datacert.isValid();
        feesWithoutDate += r.taxaBani > 0 && !r.chitdata.isValid();
    }
    EXPECT_GT(undatedDocuments, 0);
    EXPECT_GT(feesWithoutDate, 0);
}

// The states now, the past terms (15 and 30 calendar days), the streets and
// the fees without a receipt date, of the requests registered in the period.
TEST_F(Figures, StatesStreetsAndFeesWithoutReceiptOfTheRequestsRegistered)
{
    // The same clock that read uses, so both sides measure the terms against one day.
    const QDate today = box.clock.today();
    const stats::OfficeFigures f = read(StatsFolder::from(), StatsFolder::to());
    struct Own {
        int inLucru = 0, past = 0, aprobata = 0, respinsa = 0, other = 0;
    };
    QMap<QString, Own> own;
    QMap<QString, int> streets;
    int withoutReceipt = 0;
    qint64 withoutReceiptBani = 0;
    for (const StatsRow& r : rows) {
        // These figures follow the request's date alone, unlike the monthly fees, which follow the
        // receipt's date.
        if (!r.datacere.isValid() || r.datacere < StatsFolder::from() || r.datacere > StatsFolder::to())
            continue;
        // Every row is counted twice, once under its type and once under "*", which is later
        // compared with f.all.
        for (const QString& key : {r.tipcere, QStringLiteral("*")}) {
            Own& o = own[key];
            if (r.statut == "in lucru") {
                ++o.inLucru;
                // -1 marks a type without a term, whose requests are never past it.
                const int term = r.tipcere == expected::kStandard[0] ? 15 : expected::isPermit(r.tipcere) ? 30 : -1;
                // The last day of the term is still in time: a certificate requested on 1 November
                // has until the 16th and is past from the 17th.
                o.past += term > 0 && r.datacere.addDays(term) < today;
            } else if (r.statut == "aprobata") {
                ++o.aprobata;
            } else if (r.statut == "respinsa") {
                ++o.respinsa;
            } else {
                ++o.other;
            }
        }
        // Splitting and joining drops outer and repeated spaces, so spellings that differ only in
        // spacing count as one street.
        const QString street = r.strada2.split(' ', Qt::SkipEmptyParts).join(' ');
        if (!street.isEmpty())
            ++streets[street];
        if (r.taxaBani > 0 && !r.chitdata.isValid()) {
            ++withoutReceipt;
            withoutReceiptBani += r.taxaBani;
        }
    }
    auto check = [&](const stats::TypeFigures& t, const QString& key) {
        // A key not met in the rows is created here with zeros, so a type listed without requests
        // is expected to show 0 everywhere.
        const Own& o = own[key];
        EXPECT_EQ(t.states.inLucru, o.inLucru) << key.toStdString();
        EXPECT_EQ(t.states.pastTerm, o.past) << key.toStdString();
        EXPECT_EQ(t.states.aprobata, o.aprobata) << key.toStdString();
        EXPECT_EQ(t.states.respinsa, o.respinsa) << key.toStdString();
        EXPECT_EQ(t.states.other, o.other) << key.toStdString();
    };
    for (const stats::TypeFigures& t : f.types)
        check(t, t.tipcere);
    check(f.all, QStringLiteral("*"));
    // Some open requests must be past their term and some not; otherwise a term rule that always
    // or never applied could pass unseen.
    EXPECT_GT(f.all.states.pastTerm, 0);
    EXPECT_LT(f.all.states.pastTerm, f.all.states.inLucru);

    std::vector<std::pair<int, QString>> ranked;
    // The count is negated so that one ascending sort puts the busiest street first and orders
    // equal counts by name: (-7, A), (-7, B), (-3, C).
    for (auto it = streets.cbegin(); it != streets.cend(); ++it)
        ranked.push_back({-it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end());
    // An assertion, because the loop below indexes five entries.
    ASSERT_EQ(f.streets.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(f.streets[i].street, ranked[i].second);
        EXPECT_EQ(f.streets[i].requests, -ranked[i].first);
    }
    EXPECT_EQ(f.feesWithoutReceipt, withoutReceipt);
    EXPECT_EQ(f.feesWithoutReceiptBani, withoutReceiptBani);
}

// The table of the window and the report says the same as the CSV.
TEST_F(Figures, TheTablesHoldTheFiguresOfTheCsv)
{
    const stats::OfficeFigures f = read(StatsFolder::from(), StatsFolder::to());
    const auto want = expected::csv(rows, StatsFolder::from(), StatsFolder::to(), {});
    const std::vector<stats::FiguresTable> tables = stats::figuresTables(f);
    ASSERT_EQ(tables.size(), 4u);
    const stats::FiguresTable& months = tables[0];
    ASSERT_EQ(months.rows.size(), 5u) << "four months and their total";
    EXPECT_EQ(months.rows[1][0], QStringLiteral("decembrie 2025"));
    // Row m is the month m after the start. Column 0 has its name, and columns 1 to 5 hold
    // registered, issued, median, 90th percentile and fees, all taken from the "*" lines.
    for (int m = 0; m < 4; ++m) {
        const QString key = QStringLiteral(",%1,*").arg(StatsFolder::from().addMonths(m).toString("yyyy-MM"));
        EXPECT_EQ(months.rows[size_t(m)][1], want.value("inregistrate" + key));
        EXPECT_EQ(months.rows[size_t(m)][2], want.value("emise" + key));
        EXPECT_EQ(months.rows[size_t(m)][3], want.value("zile_mediana" + key));
        EXPECT_EQ(months.rows[size_t(m)][4], want.value("zile_p90" + key));
        EXPECT_EQ(months.rows[size_t(m)][5], want.value("taxe" + key));
    }
    // The total is counted again from the rows over the whole period, so an error in a single
    // month cannot cancel out in it.
    qint64 bani = 0;
    for (const StatsRow& r : rows)
        if (r.chitdata.isValid() && r.chitdata >= StatsFolder::from() && r.chitdata <= StatsFolder::to())
            bani += r.taxaBani;
    EXPECT_EQ(months.rows[4][5], expected::lei(bani));
    EXPECT_EQ(tables[1].rows.back()[0], QStringLiteral("Total"));
}
