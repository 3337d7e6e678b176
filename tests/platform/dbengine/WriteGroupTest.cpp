// Write groups: statements over several tables of one folder that land
// together or not at all, for this process and for the next opener.
#include "sql/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/Table.h"
#include "platform/dbengine/WriteGroup.h"
#include "SelectRows.h"
#include "support/PowerLossFileSystem.h"
#include "support/Sandbox.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QString quoted(const QString& p) { return QLatin1Char('"') + p + QLatin1Char('"'); }

struct GroupTest : ::testing::Test {
    Sandbox box;
    QString folder, a, b;
    void SetUp() override
    {
        folder = box.path("date");
        QDir().mkpath(folder);
        a = folder + "/A.dbf";
        b = folder + "/B.dbf";
        db::runStatement("CREATE TABLE " + quoted(a) + " (ID DECIMAL(6,0), TXT CHAR(200))", {});
        db::runStatement("CREATE TABLE " + quoted(b) + " (ID DECIMAL(6,0), TXT CHAR(20))", {});
        for (int i = 1; i <= 40; ++i)
            db::runStatement("INSERT INTO " + quoted(a) + " VALUES (?, ?)", {i, QStringLiteral("a%1").arg(i)});
        db::runStatement("INSERT INTO " + quoted(b) + " VALUES (1, \"b1\"), (2, \"b2\")", {});
    }
    // The bytes of every file of the folder; the group's journal only when
    // it holds something.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> out;
        for (const QString& n : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            const QByteArray bytes = Sandbox::readFile(folder + "/" + n);
            if (n != ".prm-group.undo" || !bytes.isEmpty())
                out.insert(n, bytes);
        }
        return out;
    }
    bool pending() const { return QFileInfo(folder + "/.prm-group.undo").size() > 0; }
    // A group on `where` whose process dies after `work`, leaving its journal.
    static void deadGroup(const QString& where, const std::function<void(db::WriteGroup&)>& work)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            db::WriteGroup group(where);
            work(group);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every kind of write a group may hold: appends, in-place updates and
    // deletes (also of a row added in the group), a new table, a file set aside.
    void writeEverything(db::WriteGroup& group)
    {
        db::runStatement("INSERT INTO " + quoted(a) + " VALUES (41, \"nou\"), (42, \"nou\")", {});
        db::runStatement("UPDATE " + quoted(a) + " SET TXT=? WHERE ID<=10 OR ID=41", {QString("u").repeated(200)});
        db::runStatement("DELETE FROM " + quoted(a) + " WHERE ID>=20 AND ID<=25", {});
        db::runStatement("DELETE FROM " + quoted(b) + " WHERE ID=1", {});
        db::runStatement("INSERT INTO " + quoted(b) + " VALUES (3, \"b3\")", {});
        db::runStatement("CREATE TABLE " + quoted(folder + "/C.dbf") + " (X CHAR(3))", {});
        db::runStatement("INSERT INTO " + quoted(folder + "/C.dbf") + " VALUES (\"c\")", {});
        group.removeFile(folder + "/12.rtf");
    }
    // What a reader of the folder sees: the rows of every table, and which
    // of the files a group may add or remove are there.
    QStringList seen() const
    {
        QStringList out = selectRows("SELECT ID, TXT FROM " + quoted(a) + " ORDER BY ID");
        out << selectRows("SELECT ID, TXT FROM " + quoted(b) + " ORDER BY ID");
        out << (QFile::exists(folder + "/C.dbf") ? selectRows("SELECT X FROM " + quoted(folder + "/C.dbf")).join(',') : "no C");
        out << (QFile::exists(folder + "/12.rtf") ? "12.rtf" : "no 12.rtf");
        return out;
    }
    void putBack(const QMap<QString, QByteArray>& bytes)
    {
        for (const QString& n : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder + "/" + n);
        for (auto it = bytes.begin(); it != bytes.end(); ++it)
            Sandbox::writeFile(folder + "/" + it.key(), it.value());
    }
};

} // namespace

TEST_F(GroupTest, WithoutCommitEveryFileIsAsBefore)
{
    Sandbox::writeFile(folder + "/12.rtf", "{\\rtf1 document}");
    const auto before = files();
    {
        db::WriteGroup group(folder);
        writeEverything(group);
        EXPECT_FALSE(QFile::exists(folder + "/12.rtf"));
        EXPECT_TRUE(pending());
    }
    EXPECT_EQ(files(), before) << "bytes of every table, the document, and no journal left";
    EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a)), QStringList{"40"});
}

TEST_F(GroupTest, CommitKeepsEverythingEmptiesTheJournalAndRemovesTheFile)
{
    Sandbox::writeFile(folder + "/12.rtf", "{\\rtf1 document}");
    {
        db::WriteGroup group(folder);
        writeEverything(group);
        group.commit();
    }
    EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a)), QStringList{"36"});
    EXPECT_EQ(selectRows("SELECT ID FROM " + quoted(b)), (QStringList{"2", "3"}));
    EXPECT_EQ(selectRows("SELECT X FROM " + quoted(folder + "/C.dbf")), QStringList{"c"});
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{".prm-group.undo", "A.dbf", "B.dbf", "C.dbf"}));
    EXPECT_FALSE(pending());
}

TEST_F(GroupTest, AGroupLeftByADeadProcessIsRolledBackByTheNextOpener)
{
    // Several ways to open the folder next: each sees the old rows.
    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        {"a SELECT", [&] { EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a)), QStringList{"40"}); }},
        {"an INSERT into another table", [&] { db::runStatement("INSERT INTO " + quoted(b) + " VALUES (9, \"b9\")", {}); }},
        {"a new group", [&] { db::WriteGroup g(folder); g.commit(); }},
        {"the table object", [&] { db::Table t(a); t.open(); EXPECT_EQ(t.recordCount(), 40); }},
    };
    Sandbox::writeFile(folder + "/12.rtf", "{\\rtf1 document}");
    const auto pristine = files();
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Dies inside the group, without unwinding.
            db::WriteGroup group(folder);
            writeEverything(group);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(pending());
        open();
        EXPECT_FALSE(pending());
        EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a) + " WHERE ID>40"), QStringList{"0"}) << "no row of the dead group";
        EXPECT_EQ(selectRows("SELECT TXT FROM " + quoted(a) + " WHERE ID=1 OR ID=20"), (QStringList{"a1", "a20"}));
        // Put the folder back for the next opener.
        db::runStatement("DELETE FROM " + quoted(b) + " WHERE ID=9", {});
        db::packTable(b);
        EXPECT_TRUE(QFile::exists(folder + "/12.rtf"));
        EXPECT_FALSE(QFile::exists(folder + "/C.dbf"));
    }
    auto now = files();
    now.remove("B.dbf");   // packed by the loop
    auto before = pristine;
    before.remove("B.dbf");
    EXPECT_EQ(now, before);
}

// The power goes before each step of a group in turn (every write, sync,
// truncation and rename of the group and its commit): what the disk keeps,
// read by the next opener, is the folder before the group or after it.
TEST_F(GroupTest, APowerLossAtAnyStepLeavesTheWholeGroupOrNone)
{
    Sandbox::writeFile(folder + "/12.rtf", "{\\rtf1 document}");
    const auto pristine = files();
    const QStringList before = seen();
    const auto runGroup = [&](int lossAt) {
        PowerLossFileSystem disk(box.path("spare"));
        disk.loseAtStep(lossAt);
        {
            const os::FileSystem::Override in(disk);
            try {
                db::WriteGroup group(folder);
                writeEverything(group);
                group.commit();
            } catch (const os::Failure& e) {
                EXPECT_TRUE(disk.powerLost()) << e.message().toStdString();
            }
        }
        return disk.steps();
    };
    const int steps = runGroup(0);
    const QStringList after = seen();
    ASSERT_NE(after, before);
    ASSERT_GT(steps, 10);
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE(step);
        putBack(pristine);
        runGroup(step);
        QStringList now = seen();
        // Lost between making a new table and noting it in the journal, the
        // group leaves that table empty (never a table deleted).
        const qsizetype c = now.size() - 2;
        if (now[c].isEmpty())
            now[c] = "no C";
        EXPECT_TRUE(now == before || now == after) << now.join('\n').toStdString();
        EXPECT_FALSE(pending());
    }
}

TEST_F(GroupTest, AReaderElsewhereWaitsForTheWholeGroup)
{
    std::atomic<bool> firstWritten{false};
    std::thread writer([&] {
        db::WriteGroup group(folder);
        db::runStatement("INSERT INTO " + quoted(a) + " VALUES (100, \"cerere\")", {});
        firstWritten = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        db::runStatement("INSERT INTO " + quoted(b) + " VALUES (100, \"cerere\")", {});
        group.commit();
    });
    while (!firstWritten)
        std::this_thread::yield();
    // Another thread is another opener: it must not see A's row without B's.
    const QStringList inB = selectRows("SELECT ID FROM " + quoted(b) + " WHERE ID=100");
    const QStringList inA = selectRows("SELECT ID FROM " + quoted(a) + " WHERE ID=100");
    writer.join();
    EXPECT_EQ(inA, QStringList{"100"});
    EXPECT_EQ(inB, QStringList{"100"});
}

TEST_F(GroupTest, WhatCannotBeUndoneIsRefusedAndTheGroupStillRollsBack)
{
    const auto before = files();
    {
        db::WriteGroup group(folder);
        db::runStatement("INSERT INTO " + quoted(a) + " VALUES (50, \"x\")", {});
        EXPECT_THROW(db::packTable(a), os::Failure);
        EXPECT_THROW(db::runStatement("ALTER TABLE " + quoted(a) + " ADD Y CHAR(2)", {}), os::Failure);
        EXPECT_THROW(db::runStatement("DROP TABLE " + quoted(b), {}), os::Failure);
        EXPECT_THROW(db::WriteGroup nested(folder), os::Failure);
    }
    EXPECT_EQ(files(), before);
}

TEST_F(GroupTest, ATornJournalEntryIsIgnored)
{
    // A journal whose last entry its writer did not finish: the write it
    // guarded never began, so only the entries before it are undone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        db::WriteGroup group(folder);
        db::runStatement("INSERT INTO " + quoted(a) + " VALUES (41, \"nou\")", {});
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QFile j(folder + "/.prm-group.undo");
    ASSERT_TRUE(j.open(QIODevice::Append));
    j.write("\x02\x00\x00\x00\xff\xff\x00\x00garbage", 14);
    j.close();
    EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a)), QStringList{"40"});
    EXPECT_FALSE(pending());
}

// A journal that names anything but this folder's own tables and files is
// damaged: the first statement on the folder says so, naming where the
// journal was set aside; nothing of it is applied, here or elsewhere, and the
// folder works on without it.
TEST_F(GroupTest, AJournalNamingAnythingElseIsSetAsideAndNeverApplied)
{
    const QString other = box.path("alt");
    QDir().mkpath(other);
    db::runStatement("CREATE TABLE " + quoted(other + "/A.dbf") + " (ID DECIMAL(6,0), TXT CHAR(200))", {});
    db::runStatement("INSERT INTO " + quoted(other + "/A.dbf") + " VALUES (1, \"a\")", {});
    Sandbox::writeFile(other + "/7.rtf", "x");
    // A dead group of this folder's X.dbf, which is then made a link to
    // another folder's table.
    const QString x = folder + "/X.dbf";
    db::runStatement("CREATE TABLE " + quoted(x) + " (ID DECIMAL(6,0))", {});
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a genuine journal of another folder",
         [&] {
             deadGroup(other, [&](db::WriteGroup& g) {
                 db::runStatement("INSERT INTO " + quoted(other + "/A.dbf") + " VALUES (2, \"b\")", {});
                 g.removeFile(other + "/7.rtf");
             });
             QFile::remove(folder + "/.prm-group.undo");
             ASSERT_TRUE(QFile::rename(other + "/.prm-group.undo", folder + "/.prm-group.undo"));
         }},
        {"a table of this folder made a link to another folder's table",
         [&] {
             deadGroup(folder, [&](db::WriteGroup&) {
                 db::runStatement("INSERT INTO " + quoted(x) + " VALUES (1)", {});
                 db::runStatement("UPDATE " + quoted(x) + " SET ID = 2", {});
             });
             ASSERT_TRUE(QFile::remove(x));
             ASSERT_TRUE(QFile::link(other + "/A.dbf", x));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        const QByteArray otherTable = Sandbox::readFile(other + "/A.dbf");
        const QStringList otherFiles = QDir(other).entryList(QDir::Files | QDir::Hidden);
        const QByteArray journal = Sandbox::readFile(folder + "/.prm-group.undo");
        const auto here = files();
        try {
            selectRows("SELECT COUNT(*) FROM " + quoted(a));
            ADD_FAILURE() << "a damaged journal went unreported";
        } catch (const os::Failure& e) {
            EXPECT_TRUE(e.message().contains("deteriorat") && e.message().contains(".damaged")) << e.message().toStdString();
        }
        EXPECT_EQ(Sandbox::readFile(other + "/A.dbf"), otherTable) << "the journal reached another folder";
        EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden), otherFiles);
        const QStringList aside = QDir(folder).entryList({".prm-group.undo.*.damaged"}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(Sandbox::readFile(folder + "/" + aside[0]), journal);
        EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a)), QStringList{"40"}) << "reported once, then gone";
        auto now = files();
        now.remove(aside[0]);
        now.insert(".prm-group.undo", here.value(".prm-group.undo"));
        EXPECT_EQ(now, here);
        QFile::remove(folder + "/" + aside[0]);
        QFile::remove(x);
        db::runStatement("CREATE TABLE " + quoted(x) + " (ID DECIMAL(6,0))", {});
    }
}

// A journal is read as a stream, each entry within what the table it names
// can hold: sparse journals of any size cost neither their size in memory
// nor the folder, whether they end as a torn entry or are damaged.
TEST_F(GroupTest, SparseJournalsOfAnySizeAreReadWithinBoundedMemory)
{
    struct Case { const char* what; qint64 size; bool damaged; };
    const Case cases[] = {
        {"1 GB of nothing after the signature", qint64(1) << 30, false},
        {"4 GB: an entry claiming the whole journal", qint64(4) << 30, false},
        {"64 GB: an entry followed by more", qint64(64) << 30, true},
    };
    const auto before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile j(folder + "/.prm-group.undo");
        ASSERT_TRUE(j.open(QIODevice::WriteOnly | QIODevice::Truncate));
        j.write("PRMUNDO1", 8);
        if (c.size > (qint64(1) << 30)) {
            // A Records entry naming A.dbf whose length passes what A.dbf holds.
            const quint32 kind = 2, length = quint32(std::min<qint64>(c.size - 24, 0xFFFFFFF0));
            j.write(reinterpret_cast<const char*>(&kind), 4);
            j.write(reinterpret_cast<const char*>(&length), 4);
            const QByteArray path = QFile::encodeName(a);
            const quint32 pathLength = quint32(path.size());
            j.write(reinterpret_cast<const char*>(&pathLength), 4);
            j.write(path);
        }
        ASSERT_TRUE(j.resize(c.size));
        j.close();
        bool reported = false;
        try {
            EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a)), QStringList{"40"});
        } catch (const os::Failure& e) {
            reported = true;
            EXPECT_TRUE(e.message().contains("deteriorat")) << e.message().toStdString();
        }
        EXPECT_EQ(reported, c.damaged);
        EXPECT_EQ(selectRows("SELECT COUNT(*) FROM " + quoted(a)), QStringList{"40"});
        EXPECT_FALSE(pending());
        for (const QString& n : QDir(folder).entryList({".prm-group.undo.*.damaged"}, QDir::Files | QDir::Hidden))
            QFile::remove(folder + "/" + n);
        EXPECT_EQ(files(), before);
    }
}
