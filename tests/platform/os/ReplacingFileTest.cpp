// Files put into folders that others can write: never through what lies in
// their place unless it is a plain file, and whole or not at all.
#include "platform/os/FileNames.h"
#include "platform/os/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also proves that
// the file is there.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Hidden and System bring in dot files, pipes and dangling links, which a plain listing would
// leave out. The counts below rely on that.
QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(ReplacingFile, WritesANewFileOrReplacesAPlainOneKeepingItsPermissions)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("5.rtf"));
    // writeWhole() answers with an error text; an empty one means that the file is in place.
    EXPECT_EQ(os::ReplacingFile::writeWhole(target, "first"), QString());
    EXPECT_EQ(readAll(target), QByteArray("first"));

    ::chmod(QFile::encodeName(target).constData(), 0640);
    EXPECT_EQ(os::ReplacingFile::writeWhole(target, "second"), QString());
    EXPECT_EQ(readAll(target), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The content goes through a fresh file that takes the target's place, so the old mode has to
    // be carried over to it. The mask leaves out the bits that tell the file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), QStringList{"5.rtf"});
}

TEST(ReplacingFile, WhatIsNotAPlainFileIsRefusedAndLeftAsItWas)
{
    // The link targets live in a second folder, so that they do not count among the entries of the
    // first.
    QTemporaryDir dir, elsewhere;
    const QString keys = elsewhere.filePath(QStringLiteral("authorized_keys"));
    writeAll(keys, "key\n");
    // plant puts something other than a plain file at the path it is given.
    struct Case {
        const char* what;
        std::function<void(const QString&)> plant;
    };
    const std::vector<Case> cases = {
        {"a link to a file", [&](const QString& p) { QFile::link(keys, p); }},
        {"a dangling link", [&](const QString& p) { QFile::link(elsewhere.filePath(QStringLiteral("none")), p); }},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }},
        {"a pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
    };
    for (const Case& c : cases) {
        // Each case gets a name of its own, such as a_folder, so the four planted things stay side
        // by side for the count after the loop.
        const QString target = dir.filePath(QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        c.plant(target);
        // The path itself is judged, not what it leads to: a link to a plain file is Other, and a
        // dangling link is Other and not Nothing.
        EXPECT_EQ(os::pathKind(target), os::PathKind::Other) << c.what;
        EXPECT_FALSE(os::notAPlainFile(target).isEmpty()) << c.what;
        EXPECT_FALSE(os::ReplacingFile::writeWhole(target, "written").isEmpty()) << c.what;
    }
    // Had a write gone through the links, the key file would have changed and the file named none
    // would exist.
    EXPECT_EQ(readAll(keys), QByteArray("key\n"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("none"))));
    EXPECT_EQ(entries(dir).size(), int(cases.size())) << "no fresh file left behind";
    // A missing path is no obstacle: notAPlainFile() has no complaint, since a new file may be
    // written there.
    EXPECT_EQ(os::pathKind(dir.filePath(QStringLiteral("missing"))), os::PathKind::Nothing);
    EXPECT_TRUE(os::notAPlainFile(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(ReplacingFile, AFailureOrADropBeforeCommitLeavesTheTargetAndNoFreshFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("doc.rtf"));
    writeAll(target, "earlier");
    {
        // The inner scope ends without commit(), so the destructor has to remove the fresh file.
        os::ReplacingFile f(target);
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("half a"));
        EXPECT_EQ(entries(dir).size(), 2); // the fresh file beside the target
    }
    EXPECT_EQ(readAll(target), QByteArray("earlier"));
    EXPECT_EQ(entries(dir), QStringList{"doc.rtf"});

    // A link planted between the start and the end.
    os::ReplacingFile f(target);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("new"));
    // Swaps the target for a link after open() has already accepted it. This is why commit() must
    // look at the target again and not rely on the first check.
    QFile::remove(target);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), target));
    EXPECT_FALSE(f.commit());
    EXPECT_FALSE(f.errorString().isEmpty());
    // The one entry left is the planted link itself. The fresh file is gone although f still
    // exists, so the failed commit() removed it.
    EXPECT_EQ(entries(dir), QStringList{"doc.rtf"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));

    // A folder that cannot be written.
    EXPECT_FALSE(os::ReplacingFile::writeWhole(dir.filePath(QStringLiteral("no/such/doc.rtf")), "x").isEmpty());
}

TEST(FileNames, OnlyAPlainNameIsTakenInsideAFolder)
{
    struct Case {
        const char* name;
        bool taken;
    };
    // A name is refused for being a dot folder or for holding a separator, and the backslash
    // counts as one even on Linux. Two leading dots alone do no harm: ..2.pdf is an ordinary name.
    for (const Case& c : std::vector<Case>{{"2.pdf", true},
                                           {"..", false},
                                           {".", false},
                                           {"", false},
                                           {"../home/x.sh", false},
                                           {"/etc/passwd", false},
                                           {"a\\..\\b", false},
                                           {"sub/2.pdf", false},
                                           {"..2.pdf", true}}) {
        // A refused name gives an empty path, which the caller must check before using it.
        const QString path = os::plainFileIn(QStringLiteral("/scans"), QString::fromLatin1(c.name));
        EXPECT_EQ(!path.isEmpty(), c.taken) << c.name;
        if (c.taken)
            EXPECT_EQ(path, QStringLiteral("/scans/") + QLatin1String(c.name));
    }
}
