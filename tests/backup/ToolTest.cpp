// prm2-tool backup, extract and list: the program's code on the command line.
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code = -1;
    QString out, err;
};

ToolRun tool(const Sandbox& box, const QStringList& args)
{
    QString binary = qEnvironmentVariable("PRM_BINARY_DIR");
    if (binary.isEmpty())
        binary = QCoreApplication::applicationDirPath() + "/..";
    QProcess p;
    p.setProcessEnvironment(box.environment());
    p.start(binary + "/bin/prm2-tool", args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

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
    table[28] = 1;
    Sandbox::writeFile(box.path("d/Cereri.dbf"), table);
    Sandbox::writeFile(box.path("d/Cereri.mdx"), "index");
    Sandbox::writeFile(box.path("d/PRM2.ini"), "[35]\r\n");
    Sandbox::writeFile(box.path("d/gol"), "");

    ToolRun r = tool(box, {"backup", box.path("d"), box.path("b.pm2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = tool(box, {"list", box.path("b.pm2")});
    EXPECT_EQ(r.code, 0);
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
    Sandbox::writeFile(box.path("empty/gol.dbf"), "");
    Sandbox::writeFile(box.path("evil.pm2"), le32(1) + le32(2) + ".." + le32(4) + QByteArray("\x78\xDA\x03\0\0\0\0\1", 8));
    struct Case { QStringList args; const char* says; };
    const Case cases[] = {
        {{"backup", box.path("empty"), box.path("e.pm2")}, "Nu pot scrie pe harddisk!!"},
        {{"backup", box.path("none"), box.path("e.pm2")}, "nu exista"},
        {{"extract", box.path("evil.pm2"), box.path("out")}, "Restaurare esuata!"},
        {{"list", box.path("evil.pm2")}, "nume nepermis"},
        {{"list", box.path("missing.pm2")}, "nu exista !"},
    };
    for (const Case& c : cases) {
        const ToolRun r = tool(box, c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(box.path("e.pm2")));
    EXPECT_TRUE(QDir(box.path("out")).isEmpty());
}
