// Names in use: held by this process or another, or open in LibreOffice.
#include "platform/os/NameClaim.h"
#include "support/ClaimHolder.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using os::NameClaim;

namespace {

bool removeFile(const QString& path) { return QFile::remove(path); }

// Hidden is needed because lock files start with a dot; without it a leftover one would go
// unnoticed.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(NameClaim, AHeldNameIsRefusedUntilReleasedAndLeavesNoLockFile)
{
    Sandbox box;
    const QString name = box.path("t/List0.rtf");
    QDir().mkpath(box.path("t"));
    NameClaim first = NameClaim::take(name);
    ASSERT_TRUE(first.isHeld());
    EXPECT_EQ(first.path(), name);
    EXPECT_FALSE(NameClaim::take(name).isHeld());
    EXPECT_FALSE(NameClaim::take(box.path("t/../t/List0.rtf")).isHeld()); // the same name written otherwise

    NameClaim moved = std::move(first);
    // Moving hands the claim over: the source no longer holds it, yet the name stays refused until
    // the new owner releases it.
    EXPECT_FALSE(first.isHeld());
    EXPECT_FALSE(NameClaim::take(name).isHeld());
    moved.release();
    // The folder is empty again: release removes the lock file, and taking a claim never created
    // List0.rtf itself.
    EXPECT_EQ(entries(box.path("t")), QStringList{});
    EXPECT_TRUE(NameClaim::take(name).isHeld());
}

TEST(NameClaim, NamesInUseElsewhereAreRefused)
{
    Sandbox box;
    const QString t = box.path("t");
    QDir().mkpath(t);
    ClaimHolder other({t + "/GMT0", t + "/List0.rtf"});
    ASSERT_TRUE(other.holds());
    EXPECT_FALSE(NameClaim::take(t + "/GMT0").isHeld());
    EXPECT_FALSE(NameClaim::take(t + "/List0.rtf").isHeld());
    EXPECT_TRUE(NameClaim::take(t + "/GMT1").isHeld());

    // LibreOffice has the document open.
    Sandbox::writeFile(t + "/.~lock.List1.rtf#", "user,host,01.01.2026 10:00,");
    EXPECT_FALSE(NameClaim::take(t + "/List1.rtf").isHeld());
    // Planted under the lock file's name: a link and a pipe (which must not hang).
    ASSERT_TRUE(QFile::link(box.path("elsewhere"), t + "/.List2.rtf.claim"));
    // The link points at a file that does not exist. Opening through it with creation would make
    // that file, which the next check rules out.
    EXPECT_FALSE(NameClaim::take(t + "/List2.rtf").isHeld());
    EXPECT_FALSE(QFileInfo::exists(box.path("elsewhere")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(t + "/.List3.rtf.claim").constData(), 0600), 0);
    EXPECT_FALSE(NameClaim::take(t + "/List3.rtf").isHeld());
}

TEST(NameClaim, ALockFileLeftByAProcessThatEndedIsTakenOver)
{
    Sandbox box;
    const QString t = box.path("t");
    QDir().mkpath(t);
    {
        // The inner scope ends this holder before the names are tried again.
        ClaimHolder ended({t + "/Rap0.dbf"});
        ASSERT_TRUE(ended.holds());
    }
    // A program killed while holding leaves its lock file, unlocked.
    Sandbox::writeFile(t + "/.Rap1.dbf.claim", "");
    // A lock file's presence alone does not block a name; what counts is whether someone still
    // holds the lock on it.
    EXPECT_TRUE(NameClaim::take(t + "/Rap0.dbf").isHeld());
    EXPECT_TRUE(NameClaim::take(t + "/Rap1.dbf").isHeld());
}

TEST(NameClaim, FirstFreeSkipsNamesInUseAndClearsWhatAFinishedUseLeft)
{
    Sandbox box;
    const QString t = box.path("t");
    Sandbox::writeFile(t + "/M1_0.pdf", "open in a viewer");
    Sandbox::writeFile(t + "/M1_1.pdf", "left by an earlier run");
    NameClaim held = NameClaim::take(t + "/M1_0.pdf");
    ASSERT_TRUE(held.isHeld());

    // M1_0 is claimed, so it is passed over with its file untouched. M1_1 has a file but no claim,
    // so removeFile clears it and the name is handed out.
    NameClaim next = os::claimFirstFree(t + "/M1_", 0, 9, ".pdf", &removeFile);
    EXPECT_EQ(next.path(), t + "/M1_1.pdf");
    EXPECT_FALSE(QFileInfo::exists(t + "/M1_1.pdf"));
    EXPECT_EQ(Sandbox::readFile(t + "/M1_0.pdf"), "open in a viewer");

    // What cannot be cleared is skipped, and its claim let go again.
    NameClaim third = os::claimFirstFree(t + "/M1_", 0, 9, ".pdf", [](const QString&) { return false; });
    // M1_0 and M1_1 are still claimed here. M1_2 has no file, so a cleaner that always fails does
    // not stand in its way.
    EXPECT_EQ(third.path(), t + "/M1_2.pdf");
    Sandbox::writeFile(t + "/M1_3.pdf", "kept");
    // Names 0 to 2 are held by the claims above and the file at 3 cannot be cleared, so the result
    // holds nothing. Taking M1_3 directly afterwards proves that no claim on it was left behind.
    EXPECT_FALSE(os::claimFirstFree(t + "/M1_", 0, 3, ".pdf", [](const QString&) { return false; }).isHeld());
    EXPECT_TRUE(NameClaim::take(t + "/M1_3.pdf").isHeld());
}
