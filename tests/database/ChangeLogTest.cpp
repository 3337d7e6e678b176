/*
 * Checks the change log: how an entry is numbered, stamped and cut to its column widths, and which
 * entries pruning keeps. writeLog takes the number from a counter in the settings, not from the
 * table, so the two can drift apart and the tests look at both. The prune tests fill the table
 * directly with fillLog, which leaves that counter alone.
 */
#include "database/ChangeLog.h"
#include "database/DatabaseTestSupport.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

QString logOf(Sandbox& s) { return tableFile(s.program(), "Log"); }

// `count` entries numbered 1..count, written straight into the table.
void fillLog(Sandbox& s, int count)
{
    createMissingTables(s.program());
    db::Query q;
    q.sql << "INSERT INTO \"" + logOf(s) + "\"" << "(IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR)"
          << "VALUES (?, \"01.03.2026\", \"10:00:00\", \"x\", \"pc - ana\")";
    // The statement is written once and only its parameter is replaced for a run, so the numbers
    // follow the order of insertion.
    for (int i = 1; i <= count; ++i) {
        q.params = {i};
        q.exec();
    }
}

// Reads the numbers in the order the table returns them, with no sorting; the prune test takes the
// first and last as the oldest and newest.
QList<qint64> ids(Sandbox& s)
{
    QList<qint64> out;
    db::Query q;
    q.sql << "SELECT IDLOG FROM \"" + logOf(s) + "\"";
    q.open();
    for (; !q.eof(); q.next())
        out << q.fieldByName("IDLOG").asInteger();
    return out;
}

} // namespace

TEST(ChangeLog, FirstEntryOfAFreshFolder)
{
    Sandbox s;
    writeLog(s.program(), "Pornire program");
    ASSERT_TRUE(QFileInfo::exists(logOf(s)));
    // The counter holds the next number to give out, so it is 2 after entry 1.
    EXPECT_EQ(s.program().settings().readSetting("INDEX", "IDLOG"), "2");
    const auto rows = readRows(logOf(s));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["IDLOG"].toString(), "1");
    EXPECT_EQ(rows[0]["DATAL"].toString(), "15.03.2026");
    EXPECT_EQ(rows[0]["ORA"].toString(), "10:30:00");
    EXPECT_EQ(rows[0]["ACTIUNE"].toString(), "Pornire program");
    // No user is set here, so the text ends after the dash and trimming removes the last blank: a
    // machine called "pc" gives "pc -".
    EXPECT_EQ(rows[0]["UTILIZATOR"].toString(), (QSysInfo::machineHostName() + " - ").left(16).trimmed());
}

TEST(ChangeLog, TextsAreStoredExactlyAndCutToTheirWidths)
{
    Sandbox s;
    s.program().currentUser = "ion\"x";
    // Quotes, a question mark and a colon would end a literal or be taken for a parameter if the
    // text were pasted into the SQL; they must come back unchanged.
    const QString applicant = "Adaugare Certificat de urbanism - SC \"Alfa: Beta\" SRL ?, '; DROP";
    writeLog(s.program(), applicant);
    const QString longAction = QString("Modificare ") + QString(200, QChar('z'));
    writeLog(s.program(), longAction);

    const auto rows = readRows(logOf(s));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["ACTIUNE"].toString(), applicant);
    // The text has 11 + 200 = 211 characters and the column keeps the first 120.
    EXPECT_EQ(rows[1]["ACTIUNE"].toString(), longAction.left(120));
    EXPECT_EQ(rows[0]["UTILIZATOR"].toString(),
              (QSysInfo::machineHostName() + " - ion\"x").left(16).trimmed());
}

TEST(ChangeLog, ADeletedLogIsCreatedAgainAndTheCounterGoesOn)
{
    Sandbox s;
    writeLog(s.program(), "a");
    writeLog(s.program(), "b");
    ASSERT_TRUE(QFile::remove(logOf(s)));
    writeLog(s.program(), "c");
    const auto rows = readRows(logOf(s));
    ASSERT_EQ(rows.size(), 1);
    // The new table holds one row, yet its number is 3, because the counter outlived the deleted
    // file.
    EXPECT_EQ(rows[0]["IDLOG"].toString(), "3");
}

TEST(ChangeLog, PruneKeepsTheNewestEntries)
{
    const struct { int entries; int kept; qint64 firstKept; } cases[] = {
        {4999, 4999, 1},
        {5000, 5000, 1},   // nothing is below 0
        {6000, 5001, 1000},
    };
    for (const auto& c : cases) {
        Sandbox s;
        fillLog(s, c.entries);
        pruneLog(s.program());
        const QList<qint64> left = ids(s);
        ASSERT_EQ(left.size(), c.kept) << c.entries;
        EXPECT_EQ(left.first(), c.firstKept) << c.entries;
        EXPECT_EQ(left.last(), c.entries);
    }
}

TEST(ChangeLog, PruneWithoutALogDoesNothing)
{
    Sandbox s;
    pruneLog(s.program());
    // Pruning must not create the table it did not find.
    EXPECT_FALSE(QFileInfo::exists(logOf(s)));
}
