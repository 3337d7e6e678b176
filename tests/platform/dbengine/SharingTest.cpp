// Several processes on one table at once, and a process killed mid-write.
#include "platform/dbengine/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/Table.h"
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

} // namespace
