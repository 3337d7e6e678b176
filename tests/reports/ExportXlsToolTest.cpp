/*
 * Runs the built prm2-tool export-xls as a separate process and judges it by its exit code, its
 * error text and the workbook on disk. Both tests write a CSV file into a temporary directory of
 * their own, pass its path to tool(), then look at the output path. One reads the filled cells
 * back through xls::Workbook; the other expects no output file after each failed run.
 */
#include "platform/xls/Workbook.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun { int code; QString out, err; };

// PRM_BINARY_DIR must be set, since the program's path is built from it. A run longer than 60
// seconds is recorded as a test failure.
ToolRun tool(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"), QStringList{"export-xls"} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(ExportXlsTool, FillsATemplateFromCsvRows)
{
    QTemporaryDir dir;
    const QString tpl = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/payloads/RaportCU.xls");
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("NR,SUBSEMN,ADRESADOM,SCOPT,ADRESA,NRA:number\n"
            "12/05.03.2017,POP ION,jud.ALBA,Casa,str.Y nr.3,12\n"
            "13/06.03.2017,ANA,,Garaj,,13\n");
    // Closing flushes the buffered rows, which the child process reads from disk.
    f.close();
    const QString out = dir.filePath(QStringLiteral("out.xls"));
    const ToolRun r = tool({"--template", tpl, "--rows", csv, "--marker", "#Primaria=Sebes", "--marker",
                        "[Perioada]=in perioada 01.03.2017 - 31.03.2017", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const xls::Workbook wb = xls::Workbook::open(out);
    const xls::Sheet& s = wb.sheet(0);
    EXPECT_EQ(s.text(1, 3), QStringLiteral("Sebes"));
    EXPECT_EQ(s.text(6, 1), QStringLiteral("in perioada 01.03.2017 - 31.03.2017"));
    EXPECT_EQ(s.text(10, 1), QStringLiteral("1"));
    EXPECT_EQ(s.text(10, 2), QStringLiteral("Sebes"));
    EXPECT_EQ(s.text(11, 3), QStringLiteral("13/06.03.2017"));
    EXPECT_EQ(s.text(11, 6), QStringLiteral("Garaj"));
    // Neither the rows nor the markers hold this text, so it is the template's own, standing below
    // the data in rows 10 and 11.
    EXPECT_EQ(s.text(13, 6), QStringLiteral("DIRECTOR,"));
}

TEST(ExportXlsTool, BadInputFailsWithAMessageAndWritesNothing)
{
    QTemporaryDir dir;
    const QString tpl = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/payloads/LogXLS.xls");
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DATAL:date,ACTIUNE\n32.13.2017,Pornire\n");
    f.close();
    const QString out = dir.filePath(QStringLiteral("out.xls"));
    struct Case { QStringList args; int code; const char* says; };
    // Exit code 1 stands for failing input, 2 for wrong arguments. Two cases also fix the order of
    // the checks: with the template missing as well, the bad CSV line is still what gets reported,
    // and a marker without an equals sign is reported ahead of that line.
    const Case cases[] = {
        {{"--template", tpl, "--rows", csv, "--out", out}, 1, "Linia 2"},
        {{"--template", dir.filePath("none.xls"), "--rows", csv, "--out", out}, 1, "Linia 2"},
        {{"--template", tpl, "--out", out}, 2, "required"},
        {{"--template", tpl, "--rows", csv, "--marker", "fara-egal", "--out", out}, 2, "TEXT=VALUE"},
    };
    for (const Case& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // WriteOnly truncates the file, so the bad date is gone and the run gets as far as the missing
    // template.
    QFile good(csv);
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("DATAL:date,ACTIUNE\n05.03.2017,Pornire\n");
    good.close();
    const ToolRun missing = tool({"--template", dir.filePath("none.xls"), "--rows", csv, "--out", out});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.xls"))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}
