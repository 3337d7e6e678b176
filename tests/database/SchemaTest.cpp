/*
 * Exercises table creation, the request counter, packing, index detaching and the distinct-value
 * queries against real table files. The tests that need a data folder each build their own
 * Sandbox, so no state passes between them. Nearly all of those call createMissingTables first,
 * because the functions under test then work on a table that has to exist. Rows go in through
 * insertRow or plain SQL, and results are read back as rows, layouts or raw file bytes.
 */
#include "database/DatabaseTestSupport.h"
#include "database/OldLayouts.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "database/TableLayout.h"
#include "platform/dbengine/Query.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString data(Sandbox& s) { return s.program().folders().dataInUse; }

QStringList dbfFiles(const QString& folder)
{
    // Sorting by name is case-sensitive here, so capitals come before small letters: "Urb.DBF"
    // precedes "cereri.dbf". The expected lists below rely on that order.
    return QDir(folder).entryList({"*.dbf", "*.DBF"}, QDir::Files, QDir::Name);
}

void run(const QStringList& sql)
{
    db::Query q;
    q.sql = sql;
    q.exec();
}

} // namespace

TEST(Schema, FreshFolderGetsTheFiveTablesOnceUnderTheirNames)
{
    Sandbox s;
    createMissingTables(s.program());
    EXPECT_EQ(dbfFiles(data(s)), (QStringList{"Aut.DBF", "CERERI.DBF", "Log.dbf", "REGIM.DBF", "Urb.DBF"}));

    // Whole file contents are kept, not just names, so a second call that rebuilt a table under
    // the same name would also be noticed.
    QMap<QString, QByteArray> before;
    for (const QString& f : dbfFiles(data(s)))
        before[f] = Sandbox::readFile(data(s) + "/" + f);
    createMissingTables(s.program());
    for (const QString& f : dbfFiles(data(s)))
        EXPECT_EQ(Sandbox::readFile(data(s) + "/" + f), before[f]) << f.toStdString();
}

TEST(Schema, NewTablesHaveTheDocumentedFieldsInOrder)
{
    Sandbox s;
    createMissingTables(s.program());
    const TableLayout urb = TableLayout::read(tableFile(s.program(), "Urb"));
    QStringList names;
    for (const auto& f : urb.fields())
        names << f.name;
    // Joining the names makes one comparison cover a field that is absent, extra or out of place.
    // The numbering has gaps: there is no X1 and no X15.
    EXPECT_EQ(names.join(' '),
              "IDCERERE NRCERT DATACERT X2 X3 X4 X5 X6 X7 X8 X9 X10 X11 X12 X13 X14 X16 X17 X18 X19 E POATEFI "
              "NRDU DATADU FAZADU CJL APM NRHC DATAHC AA1 AA2 AA3 BB1 BB2 BB3 CC1 CC2 CC3 TIPC AVIZM");
    EXPECT_EQ(urb.width("APM"), 100);
    EXPECT_EQ(urb.width("BB1"), 250);

    const struct { const char* table; const char* field; char type; int width; } cases[] = {
        {"Cereri", "IDCERERE", 'N', 10}, {"Cereri", "SUBSEMN", 'C', 160}, {"Cereri", "VALOARE", 'N', 12},
        {"Cereri", "DATACERE", 'D', 8},  {"Cereri", "FISIER", 'C', 16},   {"Aut", "NRAUT", 'C', 16},
        {"Aut", "FILIALA", 'C', 60},     {"Regim", "LINIE", 'C', 120},    {"Regim", "NRLINIE", 'N', 6},
        {"Log", "UTILIZATOR", 'C', 16},  {"Log", "ORA", 'C', 12},
    };
    for (const auto& c : cases) {
        const TableLayout l = TableLayout::read(tableFile(s.program(), c.table));
        EXPECT_EQ(l.type(c.field), c.type) << c.table << "." << c.field;
        EXPECT_EQ(l.width(c.field), c.width) << c.table << "." << c.field;
    }
    EXPECT_EQ(TableLayout::read(tableFile(s.program(), "Cereri")).fields().size(), 45u);
    EXPECT_EQ(TableLayout::read(tableFile(s.program(), "Aut")).fields().size(), 30u);
}

TEST(Schema, AnExistingTableOfAnyCaseIsNotTouched)
{
    Sandbox s;
    // The file has a small-letter name and a layout unlike the real one, so neither its spelling
    // nor its fields may lead to a new table.
    const QString own = data(s) + "/cereri.dbf";
    run({"CREATE TABLE \"" + own + "\" (IDCERERE DECIMAL(10,0), ALTUL CHAR(5))"});
    insertRow(own, {{"IDCERERE", 4}, {"ALTUL", "x"}});
    const QByteArray before = Sandbox::readFile(own);

    createMissingTables(s.program());
    EXPECT_EQ(Sandbox::readFile(own), before);
    // The small-letter file sorts last, and no CERERI.DBF stands beside it.
    EXPECT_EQ(dbfFiles(data(s)), (QStringList{"Aut.DBF", "Log.dbf", "REGIM.DBF", "Urb.DBF", "cereri.dbf"}));
    EXPECT_EQ(tableFile(s.program(), "CERERI"), own);
    // A table without a file still gets a path, made of the name as given and ".dbf".
    EXPECT_EQ(tableFile(s.program(), "Missing"), data(s) + "/Missing.dbf");
}

TEST(Schema, RequestCounterFollowsTheLargestId)
{
    Sandbox s;
    createMissingTables(s.program());
    // A wrong counter is stored first, so the "1" must come from the reset on an empty table and
    // not from a counter that was never set.
    s.program().settings().setCounter("IDCERERE", 999);
    resetRequestCounter(s.program());
    EXPECT_EQ(s.program().settings().peekCounter("IDCERERE"), "1");

    const QString cereri = tableFile(s.program(), "Cereri");
    // The largest id is neither first nor last: 57 gives 58, while following the last row would
    // give 13 and counting rows would give 4.
    for (int id : {3, 57, 12})
        insertRow(cereri, {{"IDCERERE", id}, {"NRCERE", id}});
    resetRequestCounter(s.program());
    EXPECT_EQ(s.program().settings().peekCounter("IDCERERE"), "58");
}

TEST(Schema, QuotedTableRefusesAQuoteInThePath)
{
    EXPECT_EQ(quotedTable("/d/Cereri.dbf"), "\"/d/Cereri.dbf\"");
    // The path is placed between double quotes in SQL, so a quote inside it would end the name
    // early and the rest would be read as SQL.
    EXPECT_THROW(quotedTable("/d/x\" OR \"/Cereri.dbf"), os::Failure);
}

TEST(Schema, PackRemovesDeletedRowsAndSkipsMissingFiles)
{
    Sandbox s;
    createMissingTables(s.program());
    const QString regim = tableFile(s.program(), "Regim");
    for (int i = 1; i <= 6; ++i)
        insertRow(regim, {{"IDCERERE", i}, {"DENUM", "REGJUR"}, {"NRLINIE", 1}, {"LINIE", QString("linia %1").arg(i)}});
    run({"DELETE FROM \"" + regim + "\"", "WHERE IDCERERE<4"});
    // The size is taken after the DELETE, so the drop below is the work of packTable alone. Rows 4
    // to 6 remain, in their old order.
    const qint64 sizeBefore = QFileInfo(regim).size();

    packTable(regim);
    EXPECT_LT(QFileInfo(regim).size(), sizeBefore);
    const auto rows = readRows(regim);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]["LINIE"].toString(), "linia 4");

    EXPECT_NO_THROW(packTable(data(s) + "/Nimic.dbf"));
    EXPECT_FALSE(QFileInfo::exists(data(s) + "/Nimic.dbf"));
}

TEST(Schema, DetachIndexClearsTheFlagAndRemovesTheIndexFile)
{
    Sandbox s;
    createMissingTables(s.program());
    // The second round sets the flag with no index file present, so clearing the flag must not
    // depend on finding one.
    for (bool withIndex : {true, false}) {
        const QString aut = tableFile(s.program(), "Aut");
        QFile f(aut);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Byte 28 of a dBASE header says whether a production index (.MDX) belongs to the table.
        f.seek(28);
        f.write("\x01", 1);
        f.close();
        const QString mdx = data(s) + "/Aut.MDX";
        if (withIndex)
            Sandbox::writeFile(mdx, "index");

        detachIndex(aut);
        EXPECT_EQ(Sandbox::readFile(aut).at(28), '\0');
        EXPECT_FALSE(QFileInfo::exists(mdx));
    }
    EXPECT_NO_THROW(detachIndex(data(s) + "/Nimic.dbf"));
}

TEST(Schema, DistinctValuesSkipBlanksAndHonourTheCondition)
{
    Sandbox s;
    createMissingTables(s.program());
    const QString cereri = tableFile(s.program(), "Cereri");
    // The list mixes a repeated value, two spellings that differ only in case, an empty text and
    // one of blanks only.
    const char* counties[] = {"Cluj", "Alba", "", "cluj", "Alba", "   "};
    int id = 0;
    for (const char* c : counties)
        insertRow(cereri, {{"IDCERERE", ++id}, {"JUDET1", c}});

    EXPECT_EQ(distinctValues(cereri, "JUDET1", ""), (QStringList{"Alba", "Cluj", "cluj"}));
    // A condition of blanks counts as no condition.
    EXPECT_EQ(distinctValues(cereri, "JUDET1", "  "), (QStringList{"Alba", "Cluj", "cluj"}));
    // Rows 3 to 6 are left, so "Cluj" of row 1 drops out while "Alba" stays through row 5.
    EXPECT_EQ(distinctValues(cereri, "JUDET1", "IDCERERE>2"), (QStringList{"Alba", "cluj"}));
    EXPECT_EQ(distinctUpperValues(cereri, "JUDET1", ""), (QStringList{"ALBA", "CLUJ"}));
}
