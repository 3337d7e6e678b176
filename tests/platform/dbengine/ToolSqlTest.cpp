// prm2-tool sql: one statement from the command line.
#include "support/Sandbox.h"
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code;
    QString out, err;
};

ToolRun tool(const QStringList& args)
{
    const QString exe = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool");
    QProcess p;
    p.start(exe, QStringList{QStringLiteral("sql")} + args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(ToolSql, RunsStatementsPrintsRowsAsCsvAndFailsWithTheMessage)
{
    if (!QFile::exists(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool")))
        GTEST_SKIP() << "prm2-tool is not built";
    Sandbox box;
    const QString t = QLatin1Char('"') + box.path("Log.dbf") + QLatin1Char('"');
    EXPECT_EQ(tool({"CREATE TABLE " + t + " (IDLOG DECIMAL(10,0), DATAL DATE, ACTIUNE CHAR(120), TAXA DECIMAL(8,2))"}).code, 0);
    const ToolRun ins = tool({"--param", QString::fromUtf8("Adăugare, \"x\""), "INSERT INTO " + t + " VALUES (1, \"21.12.2026\", ?, 2.5)"});
    EXPECT_EQ(ins.code, 0);
    EXPECT_EQ(ins.out.trimmed(), "1");
    tool({"INSERT INTO " + t + " (IDLOG) VALUES (2)"});
    const ToolRun csv = tool({"--csv", "SELECT * FROM " + t + " ORDER BY IDLOG"});
    EXPECT_EQ(csv.code, 0);
    EXPECT_EQ(csv.out, QString::fromUtf8("IDLOG,DATAL,ACTIUNE,TAXA\n1,21.12.2026,\"Adăugare, \"\"x\"\"\",2.50\n2,,,\n"));
    const ToolRun bad = tool({"SELECT NOPE FROM " + t});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.contains("NOPE")) << bad.err.toStdString();
}

} // namespace
