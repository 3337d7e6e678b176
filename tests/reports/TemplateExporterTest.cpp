/*
 * Runs whole exports through TemplateExporter inside a sandboxed program folder, from openTemplate
 * through writeRows to saveReport. Saving picks a RapN.xls name in that folder, passes over names
 * held by a lock file, closes the workbook and, when asked, opens the report through the shell.
 * The sandbox records what the shell was given, so the tests can compare the written files with
 * what was shown. Refusals are covered too: a missing or damaged template, too many rows and no
 * name left.
 */
#include "reports/TemplateExporter.h"

#include "VectorRows.h"
#include "platform/dbengine/Query.h"
#include "platform/xls/Workbook.h"
#include "platform/xls/XlsError.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using V = VectorRows;

QString logTemplate() { return qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/payloads/LogXLS.xls"); }

// box must stay declared before model, since members are built in that order and model takes its
// program from box. Each test gets its own fixture, so no reports or locks carry over.
struct ExportFixture : ::testing::Test {
    Sandbox box;
    TemplateExporter model{box.program()};
    QString prog() { return box.program().folders().programFolder; }
    QString rap(int n) { return TemplateExporter::reportName(prog(), n); }

    // One full export of a single record whose ACTIUNE lands in row 2, column 4 of the log
    // template. A failed open ends this helper but not the test that called it.
    void exportOnce(bool show)
    {
        ASSERT_TRUE(model.openTemplate(logTemplate()));
        V rows({QStringLiteral("ACTIUNE")}, {{V::text(QStringLiteral("Pornire"))}});
        model.writeRows(rows);
        model.saveReport(show);
    }
};

} // namespace

TEST_F(ExportFixture, ReportsGoToTheFirstFreeRapNameAndOpenWhenAsked)
{
    exportOnce(true);
    EXPECT_EQ(model.outputPath(), rap(0));
    EXPECT_EQ(box.shell.opened, QStringList{rap(0)});
    // Row 2 is the pattern row of LogXLS.xls, so the first record takes its place.
    EXPECT_EQ(xls::Workbook::open(rap(0)).sheet(0).text(2, 4), QStringLiteral("Pornire"));

    // Rap0.xls not open anywhere: written again.
    exportOnce(false);
    EXPECT_EQ(model.outputPath(), rap(0));
    // The count is still 1 because this export was made without asking to show it.
    EXPECT_EQ(box.shell.opened.size(), 1);

    // While a spreadsheet program holds it (its lock file beside it), the next name.
    Sandbox::writeFile(prog() + QStringLiteral("/.~lock.Rap0.xls#"), "lock");
    exportOnce(true);
    EXPECT_EQ(model.outputPath(), rap(1));
    EXPECT_EQ(box.shell.opened.last(), rap(1));
    EXPECT_TRUE(QFile::exists(rap(0)));

    // The shell failing to open it changes nothing for the export.
    box.shell.succeed = false;
    // Rap0.xls is still locked and Rap1.xls is not, so this export writes Rap1.xls again.
    exportOnce(true);
    EXPECT_TRUE(QFile::exists(rap(1)));
}

TEST_F(ExportFixture, NoFreeNameWritesNothingAndShowsNothing)
{
    // Takes all 101 names from Rap0.xls to Rap100.xls. A file alone would be overwritten, so each
    // also gets its lock.
    for (int n = 0; n <= 100; ++n) {
        Sandbox::writeFile(rap(n), "old");
        Sandbox::writeFile(prog() + QStringLiteral("/.~lock.Rap%1.xls#").arg(n), "lock");
    }
    // Running out of names raises no exception: the old files keep their content, and the search
    // does not go on to Rap101.xls.
    exportOnce(true);
    EXPECT_TRUE(box.shell.opened.isEmpty());
    EXPECT_EQ(Sandbox::readFile(rap(0)), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(rap(101)));
    // The workbook was closed all the same.
    EXPECT_THROW(model.fillMarker(QStringLiteral("#A"), QStringLiteral("b")), xls::Error);
}

TEST_F(ExportFixture, MoreRowsThanASheetHoldsFailWithAMessageAndWriteNothing)
{
    ASSERT_TRUE(model.openTemplate(logTemplate()));
    // An .xls sheet holds 65536 rows, and the message must name that limit; 70000 records cannot
    // fit.
    V rows({QStringLiteral("ACTIUNE")}, std::vector<std::vector<ExportValue>>(70000, {V::text(QStringLiteral("x"))}));
    try {
        model.writeRows(rows);
        FAIL() << "written";
    } catch (const xls::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("65536"))) << e.message().toStdString();
    }
    // The refusal comes before the first record is consumed, so the caller's position in the data
    // is unchanged.
    EXPECT_EQ(rows.remaining(), 70000);
    EXPECT_FALSE(QFile::exists(rap(0)));
}

// A missing template is reported by the return value. Afterwards fillMarker throws, whereas
// saveReport quietly does nothing, so no empty report is written or shown.
TEST_F(ExportFixture, MissingTemplateOpensNothing)
{
    EXPECT_FALSE(model.openTemplate(box.path(QStringLiteral("prog/Data/RaportAC.xls"))));
    EXPECT_FALSE(model.opened());
    EXPECT_THROW(model.fillMarker(QStringLiteral("#Primaria"), QStringLiteral("X")), xls::Error);
    model.saveReport(true);
    EXPECT_TRUE(box.shell.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(rap(0)));
}

TEST_F(ExportFixture, TemplateNameIsFoundWithoutRegardToCase)
{
    const QString data = box.program().folders().dataInUse;
    QDir().mkpath(data);
    // The copy on disk is in capitals and the request in mixed case, which matters on file systems
    // that tell the two apart.
    ASSERT_TRUE(QFile::copy(logTemplate(), data + QStringLiteral("/RAPORTAC.XLS")));
    ASSERT_TRUE(model.openTemplate(data + QStringLiteral("/RaportAC.xls")));
    EXPECT_TRUE(model.opened());
}

// Unlike a missing template, one that exists but cannot be read throws os::Failure, with the file
// name in the message.
TEST_F(ExportFixture, DamagedTemplateIsAnErrorForTheUser)
{
    const QString bad = box.path(QStringLiteral("RaportAC.xls"));
    Sandbox::writeFile(bad, QByteArray("nu este un registru").repeated(50));
    try {
        model.openTemplate(bad);
        FAIL() << "opened";
    } catch (const os::Failure& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("RaportAC.xls"))) << e.message().toStdString();
    }
}

TEST_F(ExportFixture, QueryRowsAreWrittenFromTheCurrentRecordAndTheQueryReturnsThere)
{
    const QString table = box.path(QStringLiteral("log.dbf"));
    db::Query q;
    q.sql = QStringList{QStringLiteral("CREATE TABLE \"%1\" (DATAL DATE, ORA CHAR(12), ACTIUNE CHAR(120), IDLOG DECIMAL(10,0))").arg(table)};
    q.exec();
    const char* actions[] = {"Pornire", "Adaugare 7", "Listare 7"};
    // Record i gets the date 5 + i March, the time 10:0i and the number i + 1. Adaugare 7 is thus
    // number 2, dated 06.03.2017 at 10:01.
    for (int i = 0; i < 3; ++i) {
        q.clear();
        q.sql = QStringList{QStringLiteral("INSERT INTO \"%1\" (DATAL, ORA, ACTIUNE, IDLOG) VALUES (?, ?, ?, ?)").arg(table)};
        q.addParam(QDate(2017, 3, 5 + i));
        q.addParam(QStringLiteral("10:0%1").arg(i));
        q.addParam(QString::fromLatin1(actions[i]));
        q.addParam(i + 1);
        q.exec();
    }
    q.clear();
    // The descending order gives 3, 2, 1, so after one next() the query stands on number 2, and
    // the export should hold 2 and then 1.
    q.sql = QStringList{QStringLiteral("SELECT * FROM \"%1\"").arg(table), QStringLiteral("ORDER BY IDLOG DESC")};
    q.open();
    q.next();   // the export starts at the current record

    ASSERT_TRUE(model.openTemplate(logTemplate()));
    model.writeRows(q);
    // Writing moves through the query to its end, so the position must be put back: recNo is 1
    // again, counted from zero. The controls attached to the query must be enabled again as well.
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_FALSE(q.controlsDisabled());
    model.saveReport(false);

    const xls::Workbook wb = xls::Workbook::open(rap(0));
    const xls::Sheet& s = wb.sheet(0);
    // The heading and two records; Listare 7, before the starting position, is not exported, and
    // numbering starts at 1 with the first row written.
    EXPECT_EQ(s.rowCount(), 3);
    EXPECT_EQ(s.number(2, 1), 1);
    EXPECT_EQ(s.number(2, 2), 42800);   // 06.03.2017 as a day number, in the date cell
    EXPECT_EQ(s.text(2, 3), QStringLiteral("10:01"));
    EXPECT_EQ(s.text(2, 4), QStringLiteral("Adaugare 7"));
    EXPECT_EQ(s.text(3, 4), QStringLiteral("Pornire"));
    EXPECT_EQ(s.text(2, 5), QStringLiteral("#UTILIZATOR"));   // no such field: stays as text
    q.close();

    // A closed query writes nothing and leaves the pattern row.
    ASSERT_TRUE(model.openTemplate(logTemplate()));
    model.writeRows(q);
    model.saveReport(false);
    EXPECT_EQ(xls::Workbook::open(rap(0)).sheet(0).text(2, 4), QStringLiteral("#ACTIUNE"));
}
