// prm2-tool backup, extract and list: the program's code on the command line.
#include "support/Sandbox.h"
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What one run of the tool left behind; -1 is not a code the tests accept, so a run that did not
// end normally fails them.
struct ToolRun {
    int code = -1;
    QString out, err;
};

// PRM_BINARY_DIR decides when it is set; otherwise the tool is looked for in bin beside the folder
// this test runs from.
QString toolPath()
{
    QString binary = qEnvironmentVariable("PRM_BINARY_DIR");
    if (binary.isEmpty())
        binary = QCoreApplication::applicationDirPath() + "/..";
    return binary + "/bin/prm2-tool";
}

// Runs the tool to its end in the sandbox's environment. A crash is turned into -1, so it cannot
// pass for the exit code 1 that the failure cases expect.
ToolRun tool(const Sandbox& box, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(box.environment());
    p.start(toolPath(), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Lowest byte first, as the archive format stores its numbers: 258 becomes 02 01 00 00. The cast
// to unsigned keeps the shifts well defined for negative values.
QByteArray le32(int v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(quint32(v) >> (8 * i));
    return b;
}

} // namespace

TEST(BackupTool, BackupListAndExtractRoundTrip)
{
    Sandbox box;
    QByteArray table(600, 'R');
    // Byte 28 is the table's index flag. The archive stores tables with it cleared, so the
    // extracted copy is compared with this byte set back to 0.
    table[28] = 1;
    Sandbox::writeFile(box.path("d/Cereri.dbf"), table);
    Sandbox::writeFile(box.path("d/Cereri.mdx"), "index");
    Sandbox::writeFile(box.path("d/PRM2.ini"), "[35]\r\n");
    Sandbox::writeFile(box.path("d/gol"), "");

    ToolRun r = tool(box, {"backup", box.path("d"), box.path("b.pm2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = tool(box, {"list", box.path("b.pm2")});
    EXPECT_EQ(r.code, 0);
    // Four files went in and two are listed: the .mdx index and the empty file are left out. A row
    // is the name, a tab and the unpacked size, here 6 for "[35]" with its line end.
    EXPECT_EQ(r.out, "Cereri.dbf\t600\nPRM2.ini\t6\n");
    r = tool(box, {"extract", box.path("b.pm2"), box.path("x")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    table[28] = 0;
    EXPECT_EQ(Sandbox::readFile(box.path("x/Cereri.dbf")), table);
    EXPECT_EQ(QDir(box.path("x")).entryList(QDir::Files), (QStringList{"Cereri.dbf", "PRM2.ini"}));
}

TEST(BackupTool, FailuresSayWhatTheProgramSaysAndExitWithOne)
{
    Sandbox box;
    // The only file here is empty, and empty files are not archived, so this backup has nothing to
    // write and must fail.
    Sandbox::writeFile(box.path("empty/gol.dbf"), "");
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    const QByteArray empty("\x78\xDA\x03\0\0\0\0\1", 8);   // a zlib stream of no bytes
    const QByteArray abc("\x78\xDA\x4B\x4C\x4A\x06\x00\x02\x4D\x01\x27", 11);   // of "abc"
    // The archives are put together by hand: the number of entries, then for an entry the length
    // of its name, the name, the unpacked size and the zlib stream. The name ".." here would lead
    // out of the target folder.
    Sandbox::writeFile(box.path("evil.pm2"), le32(1) + le32(2) + ".." + le32(4) + empty);
    // A tab and a line end inside a name would show up in the output of list as an additional row,
    // since list separates its columns and rows with just these characters.
    Sandbox::writeFile(box.path("spoof.pm2"), le32(1) + le32(16) + "x\t3\nCereri.dbf" + le32(3) + abc);
    // The names "a" and "A" differ only in case and still count as a repeated name.
    Sandbox::writeFile(box.path("twice.pm2"), le32(2) + le32(1) + "a" + le32(3) + abc + le32(1) + "A" + le32(3) + abc);
    // One complete entry, as the count says, followed by four bytes that belong to no entry.
    Sandbox::writeFile(box.path("tail.pm2"), le32(1) + le32(1) + "a" + le32(3) + abc + "junk");
    struct Case { QStringList args; const char* says; };
    const Case cases[] = {
        {{"backup", box.path("empty"), box.path("e.pm2")}, "Nu pot scrie pe harddisk!!"},
        {{"backup", box.path("none"), box.path("e.pm2")}, "nu exista"},
        {{"extract", box.path("evil.pm2"), box.path("out")}, "Restaurare esuata!"},
        {{"list", box.path("evil.pm2")}, "nume nepermis"},
        {{"list", box.path("missing.pm2")}, "nu exista !"},
        {{"list", box.path("spoof.pm2")}, "nume nepermis"},
        {{"extract", box.path("spoof.pm2"), box.path("out")}, "Restaurare esuata!"},
        {{"list", box.path("twice.pm2")}, "repeta numele"},
        {{"extract", box.path("twice.pm2"), box.path("out")}, "Restaurare esuata!"},
        {{"list", box.path("tail.pm2")}, "date nedeclarate"},
        {{"extract", box.path("tail.pm2"), box.path("out")}, "Restaurare esuata!"},
    };
    // The expected text is only a part of what the tool writes to its error output, so the wording
    // around it may change without breaking a case.
    for (const Case& c : cases) {
        const ToolRun r = tool(box, c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    // A failed backup leaves no archive behind. The extract cases share one target folder, so a
    // single look at the end shows that none of them wrote a file.
    EXPECT_FALSE(QFileInfo::exists(box.path("e.pm2")));
    EXPECT_TRUE(QDir(box.path("out")).isEmpty());
}

// An archive whose files do not fit on the disk is refused before the folder changes.
TEST(BackupTool, ExtractRefusesWhatTheFreeSpaceCannotHold)
{
    if (!SmallDisk::available())
        GTEST_SKIP() << "no user namespaces here";
    Sandbox box;
    QByteArray big(400 * 1024, 'R');
    // Changes one byte in seven to a letter from A to W, so the table is not just one repeated
    // byte.
    for (int i = 0; i < big.size(); i += 7)
        big[i] = char('A' + i % 23);
    Sandbox::writeFile(box.path("d/Cereri.dbf"), big);
    // Extracted, the two tables take 400 KiB and 300 KiB, 700 KiB together.
    Sandbox::writeFile(box.path("d/Aut.dbf"), big.left(300 * 1024));
    ASSERT_EQ(tool(box, {"backup", box.path("d"), box.path("b.pm2")}).code, 0);
    Sandbox::writeFile(box.path("small/Cereri.dbf"), "old");
    // In the script $1 is the small folder, $2 the tool and $3 the archive. The echo has to come
    // straight after the extract, because ls would overwrite $?.
    const SmallDisk::Run r = SmallDisk::run(box.path("small"), 512, false,
                                            "\"$2\" extract \"$3\" \"$1\"; echo \"exit=$?\"; ls -A \"$1\"; cat \"$1/Cereri.dbf\"",
                                            {toolPath(), box.path("b.pm2")}, box.environment());
    // The listing has Cereri.dbf alone, still with "old" in it: Aut.dbf was not begun and the
    // existing table was not replaced.
    EXPECT_TRUE(r.out.startsWith("exit=1\nCereri.dbf\nold")) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Spatiu insuficient")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Restaurare esuata!")) << r.err.toStdString();
}

// The nightly backup, a clerk's closing backup and an administrator's script
// at once: each takes its own staging folder, and each archive holds every
// file whole.
TEST(BackupTool, ConcurrentBackupsOfOneFolderAllHoldEveryFile)
{
    Sandbox box;
    QMap<QString, QByteArray> files;
    for (const char* name : {"Cereri.dbf", "Aut.dbf", "Urb.dbf", "Regim.dbf", "Log.dbf"}) {
        QByteArray bytes;
        // A row opens with the name of its own file and goes on with a changing number (0, 7919,
        // 15838 and so on), so bytes that came from another table or another place in the same one
        // do not compare equal.
        for (int i = 0; bytes.size() < 600 * 1024; ++i)
            bytes += QByteArray(name) + QByteArray::number(i * 7919 % 100003).rightJustified(9) + " STR. HOREA ";
        bytes[28] = '\0';   // as the archive stores a table: no index flag
        files.insert(name, bytes);
        Sandbox::writeFile(box.path(QStringLiteral("d/") + name), bytes);
    }
    std::vector<std::unique_ptr<QProcess>> runs;
    // All three are started before the first is waited for, so that they overlap; waiting inside
    // this loop would run them one after another.
    for (int i = 0; i < 3; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(box.environment());
        runs.back()->start(toolPath(), {"backup", box.path("d"), box.path(QStringLiteral("b%1.pm2").arg(i))});
    }
    for (int i = 0; i < 3; ++i) {
        QProcess& p = *runs[size_t(i)];
        // No time limit here: how long three backups take together depends on the machine.
        ASSERT_TRUE(p.waitForFinished(-1));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString out = box.path(QStringLiteral("x%1").arg(i));
        const ToolRun r = tool(box, {"extract", box.path(QStringLiteral("b%1.pm2").arg(i)), out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), QStringList(files.keys()));
        // Compared inside EXPECT_TRUE, so a failure prints the file's name and not 600 KiB of
        // content.
        for (auto f = files.cbegin(); f != files.cend(); ++f)
            EXPECT_TRUE(Sandbox::readFile(out + "/" + f.key()) == f.value()) << f.key().toStdString();
    }
    // Every staging folder and its lock file is gone again.
    const QString temp = box.path("cache/Permitra/temp");
    // Hidden entries are asked for as well, or a leftover whose name begins with a dot would go
    // unseen.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}
