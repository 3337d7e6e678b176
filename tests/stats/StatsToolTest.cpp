// prm2-tool stats: the same figures without a screen.
#include "ExpectedFigures.h"
#include "support/StatsFolder.h"
#include "support/BuiltPrograms.h"
#include "support/QtPrinters.h"
#include "support/Sandbox.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Output stays as raw bytes because it may be CSV to parse; the error text is decoded so it can be
// searched for messages.
struct ToolRun {
    int code;
    QByteArray out;
    QString err;
};

// The tool runs as its own process and sees the rows only through the data folder, so these tests
// cover argument handling and file reading as well as the figures.
struct StatsTool : ::testing::Test {
    Sandbox box;
    QVector<StatsRow> rows;
    void SetUp() override { rows = StatsFolder::fill(box.program(), 300); }
    QString data() { return box.program().folders().dataInUse; }
    ToolRun tool(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(box.environment());
        p.start(builtProgram("prm2-tool"), QStringList{"stats"} + args);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a ToolRun.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    }
};

} // namespace

TEST_F(StatsTool, CsvOnStandardOutputOrIntoAFile)
{
    // These dates must stay equal to StatsFolder::from() and to(), which the expected figures are
    // counted with.
    const QStringList period{"--data", data(), "--from", "01.11.2025", "--to", "28.02.2026"};
    const ToolRun all = tool(period);
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    QString header;
    // Whole maps are compared, so a missing, extra or different line fails alike.
    EXPECT_EQ(expected::parsed(all.out, &header), expected::csv(rows, StatsFolder::from(), StatsFolder::to(), {}));
    EXPECT_EQ(header, QStringLiteral("indicator,luna,tip,valoare"));

    const QString file = box.path("ad.csv");
    const ToolRun one = tool(period + QStringList{"--tip", "Autorizatie de desfiintare", "--csv", file});
    ASSERT_EQ(one.code, 0) << one.err.toStdString();
    // With --csv the figures go to the file alone.
    EXPECT_TRUE(one.out.isEmpty());
    EXPECT_EQ(expected::parsed(Sandbox::readFile(file), &header),
              expected::csv(rows, StatsFolder::from(), StatsFolder::to(), "Autorizatie de desfiintare"));
}

// The report as the window exports it: an A4 PDF with the period and the
// figures, and its first page as a PNG; nothing on standard output.
TEST_F(StatsTool, PngAndPdfOfTheReport)
{
    const QString png = box.path("situatie.png");
    const QString pdf = box.path("situatie.pdf");
    const ToolRun r = tool({"--data", data(), "--from", "01.11.2025", "--to", "28.02.2026", "--png", png, "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // An A4 page of 210 by 297 mm at 150 dots per inch: 210 / 25.4 * 150 is about 1240, and 297
    // gives 1754.
    EXPECT_EQ(QImage(png).size(), QSize(1240, 1754));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(info.readAllStandardOutput().contains("(A4)"));
    QProcess text;
    // -layout keeps the cells of a table row on one text line, which the pattern below needs, and
    // "-" sends the text to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains("Situatia compartimentului de urbanism"));
    EXPECT_TRUE(page.contains("01.11.2025 - 28.02.2026"));
    const auto want = expected::csv(rows, StatsFolder::from(), StatsFolder::to(), {});
    // " +" allows for any column width. The space at the end closes the issued count, so an
    // expected 12 does not match a printed 123.
    EXPECT_TRUE(page.contains(QRegularExpression("ianuarie 2026 +" + want.value("inregistrate,2026-01,*") + " +" +
                                                 want.value("emise,2026-01,*") + " ")))
        << page.toStdString();
}

TEST_F(StatsTool, BadArgumentsExitTwoAndAnUnreadableFolderOne)
{
    // Code 2 is for arguments refused as given, and 1 for a folder or file that fails when used.
    // November has 30 days, so 31.11.2025 has the right form but is no date, and "Certificat" is
    // only the start of a type's name.
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"--data", data(), "--from", "01.11.2025"}, 2, "usage: prm2-tool stats"},
        {{"--data", data(), "--from", "31.11.2025", "--to", "28.02.2026"}, 2, "'31.11.2025' is no date"},
        {{"--data", data(), "--from", "01.03.2026", "--to", "28.02.2026"}, 2, "is after --to"},
        {{"--data", data(), "--from", "01.11.2025", "--to", "28.02.2026", "--tip", "Certificat"}, 2,
         "'Certificat' is no request type"},
        {{"--data", data(), "--from", "01.11.2025", "--to", "28.02.2026", "--png"}, 2, "unexpected argument"},
        {{"--data", box.path("nowhere"), "--from", "01.11.2025", "--to", "28.02.2026"}, 1, "nowhere"},
        {{"--data", data(), "--from", "01.11.2025", "--to", "28.02.2026", "--csv", box.root()}, 1, ""},
    };
    for (const auto& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        // A failed run prints nothing here, so a script reading the output cannot take an error
        // for figures.
        EXPECT_TRUE(r.out.isEmpty());
    }
}
