// The upgrade in real processes: a child that dies halfway, and PRM2 itself
// starting on a folder of the earliest layout.
#include "database/DatabaseTestSupport.h"
#include "database/OldLayouts.h"
#include "database/Schema.h"
#include "database/SchemaUpgrade.h"
#include "database/TableLayout.h"
#include "platform/dbengine/Query.h"
#include "platform/os/ClockPort.h"
#include "platform/os/IniFile.h"
#include "support/Sandbox.h"
#include "support/BuiltPrograms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The build folder comes from the environment at run time. With PRM_BINARY_DIR unset the result is
// a path from the root, such as "/bin/PRM2".
QString built(const QString& relative) { return qEnvironmentVariable("PRM_BINARY_DIR") + "/" + relative; }

// Fills the old tables with request 1. The PRM2 test below finds these values again in their
// upgraded form, so changing one here means changing the expectation there: NRCERE 41 must come
// back as NRAUT, and the three regime lines as two.
void insertSamples(const QString& data)
{
    insertRow(tableIn(data, "CERERI"), {{"IDCERERE", 1}, {"NRCERE", 41}, {"SUBSEMN", "Ion"}, {"CARTEF", "CF 1"},
                                        {"DURATA", 6}, {"CHITNR", 12}, {"NR2", "7"}});
    insertRow(tableIn(data, "AUT"), {{"IDCERERE", 1}, {"NRPR", 5}});
    insertRow(tableIn(data, "URB"), {{"IDCERERE", 1}, {"X1", "X"}, {"X2", "X"}});
    // Lines of 70 a's, 70 b's and 70 c's, 210 characters in all. One letter per line shows in the
    // result where the text was cut again.
    for (int i = 0; i < 3; ++i)
        insertRow(tableIn(data, "REGIM"), {{"IDCERERE", 1}, {"DENUM", "REGJUR"}, {"LINIE", QString(70, QChar('a' + i))}});
}

// Tells whether a file was replaced and not merely rewritten. A failing stat gives 0, so two
// missing files would compare as equal; the caller compares the contents as well.
ino_t inodeOf(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}

// Runs the upgrade in a child process on this sandbox's program folder and returns its exit code:
// 3 when it died after operation stopAfter, 0 when it ran to the end. Passing 0 for stopAfter is
// how the next-but-one caller asks for a whole run.
int runChild(Sandbox& s, int stopAfter)
{
    QProcess child;
    child.setProcessEnvironment(s.environment());
    child.start(built("tests/database_upgrade_child"), {s.path("prog"), QString::number(stopAfter)});
    // This is also false when the child never started. On a timeout the QProcess destructor ends
    // the child, so it does not go on writing to the folder.
    if (!child.waitForFinished(30000))
        return -1;
    return child.exitCode();
}

} // namespace

// An upgrade without interruption gives the tables to expect. Then, on a fresh old folder for each
// k, a child dies after operation k and an upgrade in this process has to arrive at the same
// tables.
TEST(UpgradeEndToEnd, AWorkstationDyingAfterAnyOperationLeavesAFolderTheNextStartFinishes)
{
    Sandbox reference;
    const QString refData = reference.program().folders().dataInUse;
    OldLayout::earliest().create(refData);
    insertSamples(refData);
    int total = 0;
    // The callback gets the number of operations done so far, so the last value it stores is the
    // total.
    upgradeSchema(reference.program(), [&](int n) { total = n; });
    const auto want = readFolder(refData);

    // Every third operation is tried: with a total of 10 the child dies after 1, 4, 7 and 10.
    for (int k = 1; k <= total; k += 3) {
        SCOPED_TRACE(k);
        Sandbox s;
        const QString data = s.program().folders().dataInUse;
        OldLayout::earliest().create(data);
        insertSamples(data);
        s.clock.at = QDateTime::currentDateTime();   // the child's clock is the system's
        // Exit code 3 proves that the child got as far as operation k. A 0 would mean the upgrade
        // ended without reaching it, and the round would test nothing.
        ASSERT_EQ(runChild(s, k), 3);
        // The half-upgraded folder must be readable as it is, before the next upgrade has repaired
        // anything.
        EXPECT_NO_THROW(readFolder(data));
        upgradeSchema(s.program());
        auto got = readFolder(data);
        // Dates of "today" differ between the two runs' clocks; compare the rest.
        for (auto* rows : {&got["URB"], &got["AUT"]})
            for (QVariantMap& r : *rows)
                r.remove("DATACERT"), r.remove("DATAAUT");
        // A copy, because want is needed whole again in the next round.
        auto expected = want;
        for (auto* rows : {&expected["URB"], &expected["AUT"]})
            for (QVariantMap& r : *rows)
                r.remove("DATACERT"), r.remove("DATAAUT");
        EXPECT_EQ(got, expected);
        // An EXPECT does not leave the loop by itself; without this, one fault would be reported
        // again for each later k.
        if (HasFailure())
            break;
    }
}

// Here the moment of death is set by time and not by operation. A whole run is timed first, then
// twelve children are killed at even steps through that time, and each folder must end up equal to
// the one from the whole run.
TEST(UpgradeEndToEnd, AWorkstationKilledAtAnyMomentLeavesAFolderTheNextStartFinishes)
{
    // Enough rows that every statement takes a while, so the kills land
    // inside statements as well as between them.
    const auto oldFolder = [](Sandbox& s) {
        const QString data = s.program().folders().dataInUse;
        OldLayout::earliest().create(data);
        insertSamples(data);
        // Doubling the rows nine times: 512 requests, 1536 regime lines.
        for (int i = 0, offset = 1; i < 9; ++i, offset *= 2)
            for (const char* t : {"CERERI", "REGIM"}) {
                const QString fields = QString(t) == "CERERI" ? "NRCERE, SUBSEMN, CARTEF, DURATA, CHITNR, NR2"
                                                              : "DENUM, LINIE";
                db::Query q;
                // The offset equals the highest id so far, so the copies never meet an existing
                // id: id 1 gives 2, then 1 and 2 give 3 and 4, and the ninth round, with offset
                // 256, ends at 512. AUT and URB keep their single row.
                q.sql << "INSERT INTO \"" + tableIn(data, t) + "\" (IDCERERE, " + fields + ")"
                      << "SELECT IDCERERE + " + QString::number(offset) + ", " + fields + " FROM \"" + tableIn(data, t) + "\"";
                q.exec();
            }
    };
    Sandbox reference;
    oldFolder(reference);
    reference.clock.at = QDateTime::currentDateTime();
    QElapsedTimer whole;
    whole.start();
    ASSERT_EQ(runChild(reference, 0), 0);
    // The time includes the start of the process, so it is slightly longer than the upgrade
    // itself.
    const qint64 duration = whole.elapsed();
    const auto want = readFolder(reference.program().folders().dataInUse);

    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        Sandbox s;
        oldFolder(s);
        // The upgrade that finishes the work in this process then uses the same day as the child,
        // so the dates can stay in the comparison below.
        s.clock.at = QDateTime::currentDateTime();
        QProcess child;
        child.setProcessEnvironment(s.environment());
        child.start(built("tests/database_upgrade_child"), {s.path("prog"), "0"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // With a duration of 1300 ms the kills come at 100, 200 and so on up to 1200 ms. A child
        // that happens to be done already is no error: no exit code is checked, as the folder must
        // come out the same either way.
        QThread::msleep(duration * i / 13);
        child.kill();
        child.waitForFinished(10000);

        const QString data = s.program().folders().dataInUse;
        EXPECT_NO_THROW(readFolder(data));
        EXPECT_NO_THROW(upgradeSchema(s.program()));
        EXPECT_EQ(readFolder(data), want);
        if (HasFailure())
            break;
    }
}

// Starts the real program twice on one folder: the first start must upgrade and pack, the second
// must leave the table files as they are.
TEST(UpgradeEndToEnd, Prm2StartingOnAnOldFolderUpgradesAndPacksIt)
{
    Sandbox box;
    const QString prog = box.path("prog");
    const QString data = prog + "/Data";
    QDir().mkpath(data);
    OldLayout::earliest().create(data);
    insertSamples(data);
    ASSERT_TRUE(QFile::copy(built("bin/PRM2"), prog + "/PRM2"));
    QFile::setPermissions(prog + "/PRM2", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The request id counter is the last of the start-up steps that touch the
    // database; once it is written the main window is on its way and PRM2
    // can go (the window itself is the main window's tests' business).
    const QString ini = data + "/PRM2.ini";
    const auto startUntilTheDatabaseIsReady = [&] {
        // The counter is emptied before each start. Otherwise the value left by the first start
        // would end the second wait at once, before PRM2 had done anything.
        os::IniFile::write(ini, "INDEX", "IDCERERE", "");
        QProcess prm2;
        prm2.setProcessEnvironment(box.environment());
        prm2.setWorkingDirectory(prog);
        prm2.start(prog + "/PRM2", {});
        EXPECT_TRUE(prm2.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        // The wait also ends when PRM2 exits, so a failed start shows its error output without
        // waiting out the 60 seconds.
        while (os::IniFile::read(ini, "INDEX", "IDCERERE").isEmpty() && prm2.state() == QProcess::Running &&
               waited.elapsed() < 60000)
            QThread::msleep(50);
        const QByteArray errors = prm2.readAllStandardError();
        prm2.kill();
        prm2.waitForFinished(5000);
        // The kill reaches the PRM2 process alone; other programs running from this folder have to
        // be ended separately.
        endProgramsStartedFrom(prog);
        EXPECT_FALSE(os::IniFile::read(ini, "INDEX", "IDCERERE").isEmpty()) << errors.constData();
    };
    startUntilTheDatabaseIsReady();
    // The lambda's EXPECTs only record a failure. The checks below make sense only on a folder
    // whose start-up steps are complete.
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(os::IniFile::read(ini, "CONST", "VER3"), "3.0021");
    EXPECT_EQ(os::IniFile::read(ini, "CONST", "LASTPACK"), QString::number(os::dayNumber(QDate::currentDate())));
    // The one stored request has id 1, so the counter must stand at 2.
    EXPECT_EQ(os::IniFile::read(ini, "INDEX", "IDCERERE"), "2");
    EXPECT_TRUE(TableLayout::read(tableIn(data, "URB")).has("X17"));
    EXPECT_EQ(TableLayout::read(tableIn(data, "CERERI")).type("CHITNR"), 'C');
    const auto regim = readRows(tableIn(data, "REGIM"));
    ASSERT_EQ(regim.size(), 2);
    // The 210 characters are cut again at 120: the first line takes 70 a's and 50 b's, the second
    // the other 20 b's and the 70 c's.
    EXPECT_EQ(regim[1]["LINIE"].toString().toStdString(), (QString(20, 'b') + QString(70, 'c')).toStdString());
    // The sample AUT row was written without NRAUT; 41 is the NRCERE of its request.
    EXPECT_EQ(readRows(tableIn(data, "AUT"))[0]["NRAUT"].toString(), "41");
    EXPECT_TRUE(QFile::exists(tableIn(data, "LOG")));

    // A second start the same day neither upgrades nor packs: packing would
    // put a new file in each table's place.
    QMap<QString, QByteArray> before;
    QMap<QString, ino_t> files;
    for (const char* t : {"CERERI", "AUT", "URB", "REGIM"}) {
        before[t] = Sandbox::readFile(tableIn(data, t));
        files[t] = inodeOf(tableIn(data, t));
    }
    startUntilTheDatabaseIsReady();
    for (const char* t : {"CERERI", "AUT", "URB", "REGIM"}) {
        EXPECT_EQ(Sandbox::readFile(tableIn(data, t)), before[t]) << t;
        // Packing could give a file with the very same bytes, which only the changed inode would
        // show.
        EXPECT_EQ(inodeOf(tableIn(data, t)), files[t]) << t;
    }
}
