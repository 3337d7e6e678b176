/*
 * Checks how backup folders are deleted, moved, exchanged and picked by number, using real files
 * in a Sandbox made afresh for each test. A test builds a small tree with writeFile, calls the
 * function and then looks at the disk again, because the returned value alone does not show which
 * files were touched. The numbered-folder tests also depend on how long a returned claim lives.
 * The last test runs one story through queued answers and a growing message list, so its steps
 * only make sense in the order given.
 */
#include "backup/FolderOps.h"
#include "backup/OldDataFolder.h"
#include "startup/Program.h"
#include "support/ClaimHolder.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace backup;

TEST(FolderOps, DeleteFolderRemovesEverythingButNeverFollowsLinks)
{
    Sandbox box;
    const QString outside = box.path("outside/keep.txt");
    Sandbox::writeFile(outside, "keep");
    Sandbox::writeFile(box.path("f/a.dbf"), "a");
    Sandbox::writeFile(box.path("f/sub/b.txt"), "b");
    // The link points at a folder with a file in it, so a delete that walked through links would
    // take keep.txt too. It is an ASSERT because without the link the check on `outside` would
    // pass and prove nothing.
    ASSERT_TRUE(QFile::link(box.path("outside"), box.path("f/link")));

    EXPECT_TRUE(deleteFolder(box.path("f")));
    EXPECT_FALSE(QFileInfo::exists(box.path("f")));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // A folder that is already absent counts as deleted, while an empty path is refused with
    // false.
    EXPECT_TRUE(deleteFolder(box.path("never-was")));
    EXPECT_FALSE(deleteFolder(QString()));
}

TEST(FolderOps, DeleteFilesInKeepsSubFolders)
{
    Sandbox box;
    Sandbox::writeFile(box.path("t/1.pdf"), "x");
    Sandbox::writeFile(box.path("t/M10.pdf"), "y");
    Sandbox::writeFile(box.path("t/sub/inner.txt"), "z");
    deleteFilesIn(box.path("t"));
    EXPECT_EQ(QDir(box.path("t")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"sub"});
    EXPECT_TRUE(QFileInfo::exists(box.path("t/sub/inner.txt")));
    deleteFilesIn(box.path("missing"));   // nothing to do, no failure
}

TEST(FolderOps, MoveAndExchange)
{
    Sandbox box;
    Sandbox::writeFile(box.path("a/one"), "1");
    Sandbox::writeFile(box.path("b/two"), "2");
    // The two names stay and the contents swap: "one" began under a and is now under b.
    ASSERT_TRUE(exchangeFolders(box.path("a"), box.path("b")));
    EXPECT_TRUE(QFileInfo::exists(box.path("a/two")));
    EXPECT_TRUE(QFileInfo::exists(box.path("b/one")));

    EXPECT_TRUE(moveFolder(box.path("a"), box.path("c")));
    EXPECT_EQ(Sandbox::readFile(box.path("c/two")), "2");
    EXPECT_FALSE(QFileInfo::exists(box.path("a")));
    // Folder a became c above, so both calls now lack a folder they need. They must return false
    // and leave c as it is.
    EXPECT_FALSE(moveFolder(box.path("a"), box.path("d")));
    EXPECT_FALSE(exchangeFolders(box.path("a"), box.path("c")));
    EXPECT_TRUE(QFileInfo::exists(box.path("c/two")));
}

TEST(FolderOps, PrivateFolderIsOwnerOnly)
{
    Sandbox box;
    ASSERT_TRUE(makePrivateFolder(box.path("cache/x/temp")));
    // In QFileDevice's flags the two low hex digits are the group and other permissions, so the
    // mask 0x0077 ignores the owner's bits and must leave nothing.
    EXPECT_EQ(QFileInfo(box.path("cache/x/temp")).permissions() & 0x0077, QFileDevice::Permissions{});
}

TEST(FolderOps, PickNumberedFolderTakesFirstFreeOrDeletable)
{
    Sandbox box;
    const QString base = box.path("TMP");
    // The returned claim is a temporary that ends with this statement, which is why the next call
    // can be given number 0 again.
    EXPECT_EQ(pickNumberedFolder(base, 0, 99).path(), base + "0");
    Sandbox::writeFile(base + "0/stale", "old");
    EXPECT_EQ(pickNumberedFolder(base, 0, 99).path(), base + "0");
    // The stale content went during the pick, and the folder itself was not made again: the caller
    // gets a free name.
    EXPECT_FALSE(QFileInfo::exists(base + "0"));

    Sandbox::writeFile(base + "0/engine", "in use");
    // The last argument names folders to pass over even though nobody holds a claim on them.
    // Number 0 is skipped with its file intact, and 1 is the answer.
    EXPECT_EQ(pickNumberedFolder(base, 0, 99, {QDir::cleanPath(base + "0")}).path(), base + "1");
    EXPECT_TRUE(QFileInfo::exists(base + "0/engine"));
    // The range 0 to 0 has only the excluded folder in it, so the claim comes back not held.
    EXPECT_FALSE(pickNumberedFolder(base, 0, 0, {QDir::cleanPath(base + "0")}).isHeld());
}

TEST(FolderOps, AFolderHeldByABackupHereOrElsewhereIsNeitherTakenNorDeleted)
{
    Sandbox box;
    const QString base = box.path("GMT");
    Sandbox::writeFile(base + "0/Cereri.dbf", "staged by another process");
    Sandbox::writeFile(base + "1/Cereri.dbf", "left by a backup that ended");
    // This claim has to be in place before the first pick; otherwise folder 0 would look like a
    // leftover and be cleared.
    ClaimHolder other({base + "0"});
    ASSERT_TRUE(other.holds());
    // Kept in a named variable so that the claim on number 1 lasts to the end of the test, unlike
    // the temporaries in the test above.
    const os::NameClaim mine = pickNumberedFolder(base, 0, 99);
    ASSERT_EQ(mine.path(), base + "1");
    EXPECT_FALSE(QFileInfo::exists(base + "1"));   // what an ended backup left is cleared
    Sandbox::writeFile(base + "1/Cereri.dbf", "staged by this one");

    // Number 0 is held by `other` and 1 by `mine`, which leaves 2. With the range cut to 0 to 1
    // nothing is left, and neither staged file may be lost in the search.
    EXPECT_EQ(pickNumberedFolder(base, 0, 99).path(), base + "2");
    EXPECT_FALSE(pickNumberedFolder(base, 0, 1).isHeld());
    EXPECT_EQ(Sandbox::readFile(base + "0/Cereri.dbf"), "staged by another process");
    EXPECT_EQ(Sandbox::readFile(base + "1/Cereri.dbf"), "staged by this one");
}

TEST(OldDataFolder, OfferedForMovingNeverLeftBehindUnsaid)
{
    Sandbox box;
    os::ProgramFolders& f = box.program().folders();
    // The old data are looked for in Data under the executable's folder, and localData is where
    // they are to go, so both are set before the first offer.
    f.executableFolder = box.path("build/bin");
    f.localData = box.path("xdg/Permitra/Data");
    Sandbox::writeFile(box.path("build/bin/Data/Cereri.dbf"), "records");

    box.messages.answers.enqueue(msg::No); // not now: the folder stays, and is asked for again
    offerOldDataFolder(box.program());
    // The message list is never emptied, so the sizes checked here are running totals: 1 after the
    // refusal, 2 after the move, still 2 with nothing to offer, 3 after the warning.
    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_TRUE(box.messages.lastText().contains(QDir::toNativeSeparators(box.path("build/bin/Data"))));
    EXPECT_TRUE(QFileInfo::exists(box.path("build/bin/Data/Cereri.dbf")));

    QDir().mkpath(f.localData); // an empty one from a start of this version does not stop the move
    box.messages.answers.enqueue(msg::Yes);
    offerOldDataFolder(box.program());
    EXPECT_EQ(box.messages.messages.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(box.path("build/bin/Data")));
    // Seven bytes is the length of "records", so the file arrived whole.
    EXPECT_EQ(QFile(f.localData + QStringLiteral("/Cereri.dbf")).size(), 7);

    offerOldDataFolder(box.program()); // nothing left to offer
    EXPECT_EQ(box.messages.messages.size(), 2);

    Sandbox::writeFile(box.path("build/bin/Data/Aut.dbf"), "other"); // both hold data: said, not merged
    offerOldDataFolder(box.program());
    ASSERT_EQ(box.messages.messages.size(), 3);
    EXPECT_EQ(box.messages.messages.last().kind, msg::Warning);
    EXPECT_TRUE(QFileInfo::exists(box.path("build/bin/Data/Aut.dbf")));
    EXPECT_FALSE(QFileInfo::exists(f.localData + QStringLiteral("/Aut.dbf")));
}
