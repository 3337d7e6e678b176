// Several processes on one table at once, and a process killed mid-write.
#include "sql/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/Table.h"
#include "support/PowerLossFileSystem.h"
#include "support/Sandbox.h"
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const QString kWorker = QStringLiteral(DBENGINE_WORKER);

std::unique_ptr<QProcess> start(const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(kWorker, args);
    EXPECT_TRUE(p->waitForStarted()) << args.join(' ').toStdString();
    return p;
}

QString makeTable(Sandbox& box)
{
    const QString path = box.path("Shared.dbf");
    db::runStatement("CREATE TABLE \"" + path + "\" (ID DECIMAL(10,0), W DECIMAL(4,0), TXT CHAR(50))", {});
    return path;
}

// dbfread, another program, must read the file cleanly too.
void expectOtherProgramsRead(const QString& path, int rows)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        return;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
        QStringLiteral("import sys, dbfread\nt = dbfread.DBF(sys.argv[1], encoding='cp1250')\nprint(sum(1 for r in t))"), path});
    ASSERT_TRUE(py.waitForFinished(30000));
    if (py.exitCode() != 0 && py.readAllStandardError().contains("No module named"))
        return;
    EXPECT_EQ(py.exitCode(), 0);
    EXPECT_EQ(py.readAllStandardOutput().trimmed().toInt(), rows);
}

TEST(Sharing, ProcessesWritingReadingAndPackingOneTableLoseAndDuplicateNothing)
{
    Sandbox box;
    const QString path = makeTable(box);
    constexpr int kWriters = 4, kRows = 150;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 1; w <= kWriters; ++w)
        procs.push_back(start({"write", path, QString::number(w), QString::number(kRows)}));
    procs.push_back(start({"read", path, "60"}));
    procs.push_back(start({"pack", path, "20"}));
    for (auto& p : procs) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->arguments().join(' ').toStdString();
    }
    const auto rs = db::runSelect("SELECT ID, TXT FROM \"" + path + "\"", {});
    std::map<qint64, QString> seen;
    for (int r = 0; r < rs->rowCount(); ++r) {
        const qint64 id = qint64(rs->value(r, 0).num);
        EXPECT_FALSE(seen.count(id)) << "duplicate row " << id;
        seen[id] = rs->value(r, 1).text;
    }
    int expected = 0;
    for (int w = 1; w <= kWriters; ++w)
        for (int i = 0; i < kRows; ++i) {
            const qint64 id = qint64(w) * 100000 + i;
            if (i % 7 == 0) {
                EXPECT_FALSE(seen.count(id)) << "deleted row back " << id;
                continue;
            }
            ++expected;
            ASSERT_TRUE(seen.count(id)) << "lost row " << id;
            EXPECT_EQ(seen[id], i % 5 == 0 ? QStringLiteral("upd%1").arg(id) : QStringLiteral("w%1-%2").arg(w).arg(i));
        }
    EXPECT_EQ(int(seen.size()), expected);
    db::packTable(path);
    expectOtherProgramsRead(path, expected);
}

TEST(Sharing, AProcessKilledWhileWritingLeavesTheTableReadableWithWholeRows)
{
    Sandbox box;
    const QString path = makeTable(box);
    for (int round = 0; round < 3; ++round) {
        auto p = start({"insert-forever", path});
        QThread::msleep(150 + 70 * round);
        p->kill();
        p->waitForFinished();
        const auto rs = db::runSelect("SELECT ID, TXT FROM \"" + path + "\"", {});
        ASSERT_GT(rs->rowCount(), 0);
        for (int r = 0; r < rs->rowCount(); ++r) {
            const qint64 id = qint64(rs->value(r, 0).num);
            ASSERT_EQ(rs->value(r, 1).text, QStringLiteral("w9-%1").arg(id - 900000)) << "row " << r;
        }
        // The next append goes on after the last whole row.
        db::runStatement("DELETE FROM \"" + path + "\"", {});
        db::packTable(path);
    }
    db::runStatement("INSERT INTO \"" + path + "\" (ID, W, TXT) VALUES (900000, 9, \"w9-0\")", {});
    expectOtherProgramsRead(path, 1);
}

// An in-place write that stopped halfway is completed by the next opener
// when its redo file is whole, and dropped (the table untouched) otherwise.
TEST(Sharing, AnInterruptedUpdateIsCompletedOrDroppedByTheNextOpener)
{
    Sandbox box;
    const QString path = makeTable(box);
    for (int id = 1; id <= 200; ++id)
        db::runStatement("INSERT INTO \"" + path + "\" (ID, W, TXT) VALUES (?, 0, \"old\")", {id});
    const QByteArray before = Sandbox::readFile(path);
    auto p = start({"update-beyond", path, QString::number(before.size() * 85 / 100)});
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_NE(p->exitCode(), 0);   // the statement failed and said so
    const QString redo = box.path(".Shared.dbf.redo");
    ASSERT_TRUE(QFile::exists(redo));
    const QByteArray whole = Sandbox::readFile(redo);
    const QByteArray halfway = Sandbox::readFile(path);
    ASSERT_NE(halfway, before);

    struct Case { const char* name; QByteArray redo; const char* txt; };
    QByteArray flipped = whole;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 1);
    const Case cases[] = {
        {"whole", whole, "new"},
        {"cut short", whole.left(whole.size() - 1), "old"},
        {"damaged", flipped, "old"},
    };
    for (const Case& c : cases) {
        Sandbox::writeFile(path, c.redo == whole ? halfway : before);
        Sandbox::writeFile(redo, c.redo);
        const auto rs = db::runSelect("SELECT ID, TXT FROM \"" + path + "\"", {});
        ASSERT_EQ(rs->rowCount(), 200) << c.name;
        for (int r = 0; r < rs->rowCount(); ++r)
            ASSERT_EQ(rs->value(r, 1).text, rs->value(r, 0).num >= 150 ? QLatin1String(c.txt) : QLatin1String("old")) << c.name << " row " << r;
        EXPECT_FALSE(QFile::exists(redo)) << c.name;
    }
    // A redo file of another table file (the table was replaced since) is dropped.
    db::runStatement("UPDATE \"" + path + "\" SET TXT=\"old\"", {});
    db::runStatement("DELETE FROM \"" + path + "\" WHERE ID=1", {});
    db::packTable(path);
    Sandbox::writeFile(redo, whole);
    EXPECT_EQ(db::runSelect("SELECT ID FROM \"" + path + "\" WHERE TXT=\"new\"", {})->rowCount(), 0);
    EXPECT_FALSE(QFile::exists(redo));
}

// The power goes before each step of an in-place write in turn (the redo
// file, its rename, the rows, the redo file's removal): the next opener
// reads every row old or new, and no redo file is left.
TEST(Sharing, APowerLossAtAnyStepOfAnUpdateLeavesEveryRowOldOrNew)
{
    Sandbox box;
    const QString path = makeTable(box);
    for (int id = 1; id <= 120; ++id)
        db::runStatement("INSERT INTO \"" + path + "\" (ID, W, TXT) VALUES (?, 0, \"old\")", {id});
    const QByteArray before = Sandbox::readFile(path);
    const auto update = [&](int lossAt) {
        PowerLossFileSystem disk(box.path("spare"));
        disk.loseAtStep(lossAt);
        const os::FileSystem::Override in(disk);
        try {
            db::runStatement("UPDATE \"" + path + "\" SET TXT=\"new\", W=1 WHERE ID>=40", {});
        } catch (const os::Failure&) {
            EXPECT_TRUE(disk.powerLost());
        }
        return disk.steps();
    };
    const int steps = update(0);
    ASSERT_GE(steps, 3);
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE(step);
        Sandbox::writeFile(path, before);
        update(step);
        const auto rs = db::runSelect("SELECT ID, W, TXT FROM \"" + path + "\"", {});
        ASSERT_EQ(rs->rowCount(), 120);
        for (int r = 0; r < rs->rowCount(); ++r) {
            const bool changed = rs->value(r, 1).num == 1;
            ASSERT_EQ(rs->value(r, 2).text, changed ? QLatin1String("new") : QLatin1String("old")) << "row " << r;
            if (changed)
                ASSERT_GE(rs->value(r, 0).num, 40) << "row " << r;
        }
        EXPECT_FALSE(QFile::exists(box.path(".Shared.dbf.redo")));
    }
}

TEST(Sharing, AProcessKilledWhileUpdatingLeavesEveryRowOldOrNew)
{
    Sandbox box;
    const QString path = box.path("Wide.dbf");
    // Rows of a kilobyte, so most of them straddle a page of the file.
    db::runStatement("CREATE TABLE \"" + path + "\" (G DECIMAL(10,0), A CHAR(254), B CHAR(254), C CHAR(254), D CHAR(254))", {});
    constexpr int kRows = 300;
    for (int i = 0; i < kRows; ++i)
        db::runStatement("INSERT INTO \"" + path + "\" (G) VALUES (0)", {});
    for (int round = 0; round < 25; ++round) {
        auto p = start({"update-forever", path});
        QThread::msleep(40 + 7 * (round % 10));
        p->kill();
        p->waitForFinished();
        const auto rs = db::runSelect("SELECT G, A, B, C, D FROM \"" + path + "\"", {});
        ASSERT_EQ(rs->rowCount(), kRows);
        for (int r = 0; r < rs->rowCount(); ++r) {
            const QString g = db::valueToText(rs->value(r, 0));
            const QString whole = g == QLatin1String("0") ? QString() : g.repeated(254).left(254);
            for (int c = 1; c <= 4; ++c)
                ASSERT_EQ(db::valueToText(rs->value(r, c)), whole) << "round " << round << " row " << r << " field " << c;
        }
    }
}

} // namespace
