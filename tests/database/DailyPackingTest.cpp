/*
 * Checks that the data folder's tables are packed on the first start of a day and not again until
 * the date changes. The day of the last packing is kept as a setting that programs sharing the
 * data folder all see, so one workstation's run counts for the others. The tests move the sandbox
 * clock and read the record count from the table file to see whether packing took place.
 */
#include "database/DailyPacking.h"
#include "database/DatabaseTestSupport.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/os/ClockPort.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Three requests in CERERI, two of them deleted (only marked until packed).
void threeRequestsTwoDeleted(Program& p)
{
    createMissingTables(p);
    const QString cereri = tableFile(p, "Cereri");
    for (int id = 1; id <= 3; ++id) {
        db::Query q;
        q.sql << "INSERT INTO \"" + cereri + "\" (IDCERERE) VALUES (?)";
        q.addParam(id);
        q.exec();
    }
    db::Query del;
    // Marks requests 1 and 2 and leaves 3, so three records stay in the file until it is packed.
    del.sql << "DELETE FROM \"" + cereri + "\" WHERE IDCERERE<3";
    del.exec();
}

int storedRecords(Program& p)
{
    // Bytes 4 to 7 of a dBASE file hold the record count, lowest byte first. Records marked as
    // deleted are included, which a query would not show.
    const QByteArray b = Sandbox::readFile(tableFile(p, "Cereri"));
    return int(quint8(b[4])) | int(quint8(b[5])) << 8 | int(quint8(b[6])) << 16 | int(quint8(b[7])) << 24;
}

// Returns the steps reported; an empty list means the day's packing was already done.
QList<int> packOnce(Program& p)
{
    QList<int> steps;
    packDataFolderOncePerDay(p, [&](int i) { steps << i; });
    return steps;
}

} // namespace

TEST(DailyPacking, FirstStartOfTheDayPacksEveryTableOnce)
{
    Sandbox s;
    Program& p = s.program();
    threeRequestsTwoDeleted(p);
    ASSERT_EQ(storedRecords(p), 3);

    EXPECT_EQ(packOnce(p), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(storedRecords(p), 1);
    EXPECT_EQ(p.settings().readSetting("CONST", "LASTPACK"), QString::number(os::dayNumber(s.clock.today())));

    // Same day, same folder, another workstation: nothing more.
    Sandbox other;
    // The second program shares the ports, and with them the clock, and works on the same data
    // folder; its other folders are its own.
    Ports ports = p.ports();
    os::ProgramFolders folders = other.folders();
    folders.dataInUse = p.folders().dataInUse;
    Program second(folders, ports);
    threeRequestsTwoDeleted(second);   // adds three more rows, two deleted
    EXPECT_TRUE(packOnce(p).isEmpty());
    EXPECT_TRUE(packOnce(second).isEmpty());
    // The one row left by packing and three new ones; the two just deleted are still in the file
    // and go the next day, leaving 2.
    EXPECT_EQ(storedRecords(p), 4);

    s.clock.at = s.clock.at.addDays(1);
    EXPECT_EQ(packOnce(second), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(storedRecords(p), 2);
}

TEST(DailyPacking, TheDateIsWrittenBeforePackingAndAMissingLogIsSkipped)
{
    Sandbox s;
    Program& p = s.program();
    createMissingTables(p);
    ASSERT_TRUE(QFile::remove(tableFile(p, "Log")));
    p.settings().writeSetting("CONST", "LASTPACK", "12.7");   // any other day, fraction dropped
    QStringList seen;
    // The setting is read during the packing itself, so the first value seen shows that the date
    // was already written when the work began.
    packDataFolderOncePerDay(p, [&](int) { seen << p.settings().readSetting("CONST", "LASTPACK"); });
    // The missing Log still counts as a step, so five are reported for four files.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.first(), QString::number(os::dayNumber(s.clock.today())));
}
