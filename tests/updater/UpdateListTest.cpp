/*
 * Checks the updater's building blocks without network or window: reading one product's section of
 * an update list, version numbers, package names, the request address, error pages, and the script
 * that removes the updater afterwards. A version is handled as a whole number, ten thousand times
 * the written one, so 3.0021 is 30021. List texts pass through the read helper, which presents
 * them as an open device. Tests that need files make them in a QTemporaryDir, which deletes them
 * when the test ends.
 */
#include "support/QtPrinters.h"
#include "updater/SelfRemoval.h"
#include "updater/UpdateList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace updatelist;

namespace {

// QBuffer takes a pointer to an array it may change, so the constant text is copied, and the copy
// outlives the reading.
UpdateList read(const QByteArray& text, qint64 installed, const QString& product = QStringLiteral("35"))
{
    QByteArray copy = text;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return readUpdateList(b, product, installed);
}

// Against an installed 3.0021 the first version is newer (30025 > 30021) and the second is not, so
// nothing below the second VER line may reach a result. The CR LF ends must not stick to a value.
const QByteArray kSection = "[35] Permitra 3\r\n"
                            "VER=3.0025\r\n"
                            "// Rapoarte noi\r\n"
                            "FILE=https://actualizare.example.invalid/rezu/UpPRM2.exe\r\n"
                            "SIZE=850\r\n"
                            "VER=3.0021\r\n"
                            "// a version already installed\r\n"
                            "FILE=https://elsewhere.invalid/old.exe\r\n";

} // namespace

TEST(UpdateList, NewerVersionGivesItsAddressSizeAndChanges)
{
    // The sections around it hold versions 9 and 9.9, both newer, so reading past a section border
    // would show.
    const UpdateList l = read("[12]\nVER=9\nFILE=x/y\n" + kSection + "[36]\nVER=9.9\n", 30021);
    EXPECT_EQ(l.outcome, UpdateAvailable);
    ASSERT_TRUE(l.newVersion);
    EXPECT_EQ(versionText(*l.newVersion), QStringLiteral("3.0025"));
    EXPECT_EQ(l.changes, QStringList{QStringLiteral("Rapoarte noi")});
    EXPECT_EQ(l.fileAddress, QStringLiteral("https://actualizare.example.invalid/rezu/UpPRM2.exe"));
    ASSERT_TRUE(l.sizeBlocks);
    EXPECT_EQ(*l.sizeBlocks, 850);
    EXPECT_EQ(packageName(l.fileAddress), QStringLiteral("UpPRM2.exe"));
}

TEST(UpdateList, InstalledNewestStillShowsTheListedVersion)
{
    const UpdateList l = read(kSection, 30025);
    EXPECT_EQ(l.outcome, UpToDate);
    ASSERT_TRUE(l.newVersion);
    EXPECT_EQ(*l.newVersion, 30025);
    EXPECT_TRUE(l.changes.isEmpty());
    EXPECT_TRUE(l.fileAddress.isEmpty());
}

TEST(UpdateList, CasesOfTheGrammar)
{
    struct Case {
        const char* name;
        QByteArray text;
        int outcome;
        const char* file;
        qint64 size;  // -1: no SIZE line read
        int changes;
    };
    // A header counts when the line begins with [35], so [35]xyz opens the section and [355] does
    // not. VER=4 and VER=3.5 are both newer than 3.0021 (40000 and 35000 against 30021), so their
    // lines run together and the last FILE and SIZE win. A SIZE such as 8.5 gives 10000, while a
    // missing SIZE line gives no value.
    const Case cases[] = {
        {"no section", "[34]\nVER=4\nFILE=a/UpPRM2.exe\n", UpToDate, "", -1, 0},
        {"header is the last line", "[34]\n[35]", UpToDate, "", -1, 0},
        {"header is the last line, with its end", "VER=5\n[35]\n", UpToDate, "", -1, 0},
        {"newer, no FILE line", "[35]\nVER=3.1\n// x\n", UpdateAvailable, "", -1, 1},
        {"lower-case keys", "[35]\n  ver=3.0030 \n file= h/UpPRM2.exe \n size=12\n //  y  \n", UpdateAvailable,
         "h/UpPRM2.exe", 12, 1},
        {"mixed-case keys", "[35]\nVeR=3.0030\nFiLe=h/UpPRM2.exe\n", UpdateAvailable, "h/UpPRM2.exe", -1, 0},
        {"later FILE and SIZE replace earlier", "[35]\nVER=4\nFILE=a/1\nSIZE=1\nVER=3.5\nFILE=b/2\nSIZE=2\n",
         UpdateAvailable, "b/2", 2, 0},
        {"next section ends it", "[35]\nVER=4\n[36]\nFILE=c/UpPRM2.exe\n", UpdateAvailable, "", -1, 0},
        {"size not a whole number", "[35]\nVER=4\nSIZE=8.5\n", UpdateAvailable, "", 10000, 0},
        {"version not a number", "[35]\nVER=abc\nFILE=a/UpPRM2.exe\n", UpToDate, "", -1, 0},
        {"lines before the header skipped", "VER=9\nFILE=z/UpPRM2.exe\n[35]\nVER=3\n", UpToDate, "", -1, 0},
        {"header with text after it", "[35]xyz\nVER=4\n", UpdateAvailable, "", -1, 0},
        {"header of a longer number", "[355]\nVER=4\n", UpToDate, "", -1, 0},
        {"empty input", "", UpToDate, "", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateList l = read(c.text, 30021);
        EXPECT_EQ(l.outcome, c.outcome);
        EXPECT_EQ(l.fileAddress, QString::fromLatin1(c.file));
        EXPECT_EQ(l.sizeBlocks.value_or(-1), c.size);
        EXPECT_EQ(l.changes.size(), c.changes);
    }
}

TEST(UpdateList, OverlongLinesAreCutNotCrashedOn)
{
    // A line of over a million characters. The part cut off must not come back as further lines,
    // hence exactly one change, and VER and FILE after it must still be found. The comment counts
    // although it stands before the first VER line.
    QByteArray text = "[35]\n// " + QByteArray(1 << 20, 'x') + "\nVER=4\nFILE=a/UpPRM2.exe\n";
    const UpdateList l = read(text, 30021);
    EXPECT_EQ(l.outcome, UpdateAvailable);
    ASSERT_EQ(l.changes.size(), 1);
    EXPECT_LT(l.changes.first().size(), 5000);
    EXPECT_EQ(l.fileAddress, QStringLiteral("a/UpPRM2.exe"));
}

TEST(UpdateList, VersionTexts)
{
    // The number is the text times 10000. Text that is no plain number, or a number too large like
    // 1e300, becomes 0.
    EXPECT_EQ(parseVersion(QStringLiteral("3.0021")), 30021);
    EXPECT_EQ(parseVersion(QStringLiteral(" 3 ")), 30000);
    EXPECT_EQ(parseVersion(QStringLiteral("3,0021")), 0);
    EXPECT_EQ(parseVersion(QStringLiteral("")), 0);
    EXPECT_EQ(parseVersion(QStringLiteral("1e300")), 0);
    EXPECT_EQ(versionText(30021), QStringLiteral("3.0021"));
    EXPECT_EQ(versionText(30000), QStringLiteral("3.0000"));
    EXPECT_EQ(versionText(0), QStringLiteral("0.0000"));
    EXPECT_EQ(shortVersionText(30021), QStringLiteral("3.0021"));
    // The short form drops closing zeros, and the point too when nothing follows it: 3.0200
    // becomes 3.02 and 3.0000 becomes 3.
    EXPECT_EQ(shortVersionText(30200), QStringLiteral("3.02"));
    EXPECT_EQ(shortVersionText(30000), QStringLiteral("3"));
}

TEST(UpdateList, PackageNamesThatCouldLeaveTheFolderAreRefused)
{
    EXPECT_EQ(packageName(QStringLiteral("https://h/a/UpPRM2.exe")), QStringLiteral("UpPRM2.exe"));
    EXPECT_EQ(packageName(QStringLiteral("UpPRM2.exe")), QStringLiteral("UpPRM2.exe"));
    // Two dots in a row are refused even inside a name, as in x..y, and so are a backslash, which
    // separates folders on Windows, and a control character such as a tab.
    for (const char* bad : {"https://h/a/", "", "https://h/..", "https://h/a\\..\\b.exe", "https://h/x..y",
                            "https://h/.", "https://h/a\\b", "https://h/a\tb"})
        EXPECT_TRUE(packageName(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(UpdateList, RequestAddressEncodesEachValueInOrder)
{
    const QStringList args = {QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("-1"),
                              QStringLiteral("Primaria A & B/C"), QStringLiteral("-")};
    // The query has its own order: the version is the second argument but the fourth value. The
    // base works with or without a closing slash.
    EXPECT_EQ(updateListAddress(QStringLiteral("https://h.invalid"), args, 30021),
              QStringLiteral("https://h.invalid/rezu/UpList.php?pr=35&nj=-1&lc=Primaria%20A%20%26%20B%2FC&ver=3.0021&obs=-"));
    EXPECT_EQ(updateListAddress(QStringLiteral("https://h.invalid/x/"), args, 30200).section(QLatin1Char('?'), 0, 0),
              QStringLiteral("https://h.invalid/x/rezu/UpList.php"));
    // The letter ă goes out as the single byte E3; UTF-8 would have given %C4%83.
    EXPECT_EQ(urlEncode(QString::fromUtf8("Băile Herculane")), QStringLiteral("B%E3ile%20Herculane"));
}

TEST(UpdateList, ErrorPagesAreDetectedAndDeleted)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("info.txt"));
    // A file that begins with <! is an error page, but one space before it is enough to make it
    // pass, and an empty file passes too. Detection also deletes the page.
    for (const auto& [bytes, isError] : {std::pair<QByteArray, bool>{"<!DOCTYPE html>\n<html>", true},
                                         {"<!-- x -->", true}, {"[35]\nVER=4\n", false}, {"", false},
                                         {" <!", false}}) {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_EQ(isErrorPage(page), isError) << bytes.constData();
        EXPECT_EQ(QFile::exists(page), !isError);
    }
    EXPECT_TRUE(isErrorPage(dir.filePath(QStringLiteral("missing.txt"))));
}

TEST(SelfRemoval, WindowsBatchHasTheFourLines)
{
    // Windows refuses to delete a program that is still running, so the script repeats the delete
    // until the file is gone and only then deletes itself.
    EXPECT_EQ(selfremoval::windowsBatch(QStringLiteral("C:\\Program Files\\PRM\\RaDezuv.exe"),
                                        QStringLiteral("C:\\Program Files\\PRM\\s.bat")),
              QStringLiteral(":redo\r\n"
                             "@del \"C:\\Program Files\\PRM\\RaDezuv.exe\"\r\n"
                             "if EXIST \"C:\\Program Files\\PRM\\RaDezuv.exe\" GOTO redo\r\n"
                             "@del \"C:\\Program Files\\PRM\\s.bat\"\r\n"));
}

TEST(SelfRemoval, ScriptRemovesTheExecutableAndItselfInAFolderWithSpacesAndQuotes)
{
    QTemporaryDir dir;
    // The space breaks an unquoted path in a shell script, and the apostrophe ends a single-quoted
    // one, so the script must escape both.
    const QString folder = dir.filePath(QStringLiteral("Program Files/it's here"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString exe = folder + QStringLiteral("/RaDezuv");
    const QString keep = folder + QStringLiteral("/PRM2");
    for (const QString& p : {exe, keep}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(selfremoval::writeAndStart(folder, exe), QString());
    // The script works on after the call has returned, so the test waits up to 100 x 50 ms, five
    // seconds, for both files to go.
    for (int i = 0; i < 100 && (QFile::exists(exe) || QFile::exists(folder + QStringLiteral("/s.sh"))); ++i)
        QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(exe));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/s.sh")));
    EXPECT_TRUE(QFile::exists(keep));
}

TEST(SelfRemoval, UnwritableFolderGivesTheSystemsText)
{
    EXPECT_FALSE(selfremoval::writeAndStart(QStringLiteral("/nonexistent/folder"), QStringLiteral("/nonexistent/x"))
                     .isEmpty());
}
