// Moving an office to the test's own PostgreSQL server and back with
// prm2-tool migrate, and prm2-tool sql --data on either side: every table's
// rows, read by the tool, are the same on the folder, on the server and on the
// folder made back from the server; the field layout and the counters come
// back too; a target that already holds a table is left as it was.
#include "platform/dbengine/Table.h"
#include "platform/os/IniFile.h"
#include "sql/Executor.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"
#include <QDir>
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
    QProcess p;
    p.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"), args);
    p.waitForFinished(-1);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Field layouts as the program creates them, file names in the cases
// offices have on disk.
struct TableDef {
    const char* file;
    const char* columns;
    const char* order;
};
const TableDef kTables[] = {
    {"Cereri.dbf",
     "IDCERERE DECIMAL(10,0), NRCERE DECIMAL(10,0), DATACERE DATE, TIPCERE CHAR(30), SUBSEMN CHAR(160), "
     "STRADA2 CHAR(200), VALOARE DECIMAL(12,2), TAXA DECIMAL(10,4)",
     "IDCERERE"},
    {"AUT.DBF", "IDCERERE DECIMAL(10,0), NRAUT CHAR(10), DATAAUT DATE", "IDCERERE"},
    {"Regim.dbf", "IDCERERE DECIMAL(10,0), DENUM CHAR(10), NRLINIE DECIMAL(4,0), LINIE CHAR(254)", "IDCERERE, DENUM, NRLINIE"},
    {"log.dbf", "IDLOG DECIMAL(10,0), DATAL DATE, ORA CHAR(8), ACTIUNE CHAR(120), UTILIZATOR CHAR(16)", "IDLOG"},
};

QString quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

void fillFolder(const QString& folder)
{
    QDir().mkpath(folder);
    for (const TableDef& t : kTables)
        db::runStatement("CREATE TABLE " + quoted(folder + "/" + t.file) + " (" + t.columns + ")", {});
    const QString cereri = quoted(folder + "/Cereri.dbf");
    // Blanks, diacritics, trailing blanks, dates at the ends of the range,
    // negative and fractional amounts.
    const QVariantList rows[] = {
        {1, 15, QDate(2026, 3, 2), "Certificat de urbanism", QString::fromUtf8("ŞTEFAN ŢUGUI  "), "Strada Mare", 1234.56, 7.0004},
        {2, QVariant(), QVariant(), "", "  POPA", QString(), -50.25, QVariant()},
        {3, 9999999999.0, QDate(1600, 2, 29), "Autorizatie de construire", QString::fromUtf8("Ăsta \"citat\""),
         QString("x").repeated(200), 0.0, 0.0001},
        {4, 7, QDate(9999, 12, 31), "Autorizatie de desfiintare", "ION", "str. Morii", 999999999.99, -0.5},
    };
    for (const QVariantList& r : rows)
        db::runStatement("INSERT INTO " + cereri + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)", r);
    db::runStatement("INSERT INTO " + quoted(folder + "/AUT.DBF") + " VALUES (1, \"15/A\", \"01.04.2026\"), (3, NULL, NULL)", {});
    for (int i = 1; i <= 700; ++i)
        db::runStatement("INSERT INTO " + quoted(folder + "/Regim.dbf") + " VALUES (?, ?, ?, ?)",
                         {i % 4 + 1, i % 2 ? "REGJUR" : "REGTEH", i, QStringLiteral("linia %1 ").arg(i).repeated(i % 20)});
    db::runStatement("INSERT INTO " + quoted(folder + "/log.dbf") +
                         " VALUES (41, \"21.12.2026\", \"10:00:00\", \"Adaugare cerere\", \"PC - ELENA\")",
                     {});
    // Behind the table, as a settings file copied back would be: the server
    // numbers from the table's largest value on.
    os::IniFile::write(folder + "/PRM2.ini", "INDEX", "IDCERERE", "90");
    os::IniFile::write(folder + "/PRM2.ini", "INDEX", "IDLOG", "12");
}

// Every table as `prm2-tool sql --data` prints it, the tables named by their
// file names alone.
QStringList tablesAsPrinted(const QString& data)
{
    QStringList out;
    for (const TableDef& t : kTables) {
        const ToolRun r = tool({"sql", "--data", data, "--csv",
                                QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(t.file, t.order)});
        EXPECT_EQ(r.code, 0) << data.toStdString() << ": " << r.err.toStdString();
        out << t.file + QStringLiteral(":\n") + r.out;
    }
    return out;
}

QString layout(const QString& path)
{
    QStringList fields;
    for (const db::FieldInfo& f : db::fieldDescriptions(path))
        fields << QStringLiteral("%1 %2 %3 %4").arg(f.name).arg(QChar(f.type)).arg(f.width).arg(f.decimals);
    return fields.join(", ");
}

struct ServerMigration : ::testing::Test {
    Sandbox box;
    QString folder = box.path("office");
    QString address;

    void SetUp() override
    {
        if (!QFile::exists(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool")))
            GTEST_SKIP() << "prm2-tool is not built";
        PRM_REQUIRE_PG(pg);
        address = pg->freshDatabase("migration");
        ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
        fillFolder(folder);
    }
};

} // namespace

TEST_F(ServerMigration, AnOfficeGoesToTheServerAndBackWithEveryValue)
{
    const QStringList original = tablesAsPrinted(folder);
    const ToolRun there = tool({"migrate", "--from", folder, "--to", address});
    ASSERT_EQ(there.code, 0) << there.err.toStdString();
    EXPECT_TRUE(there.out.contains("4 tabele, 707 randuri")) << there.out.toStdString();
    EXPECT_FALSE(there.err.contains("pg_trgm")) << "the trigram indexes were made: " << there.err.toStdString();
    EXPECT_EQ(tablesAsPrinted(address), original);
    // Bare file names are the office's tables on the server, in any case.
    const ToolRun upper = tool({"sql", "--data", address, "SELECT COUNT(*) AS N FROM \"CERERI.DBF\" WHERE SUBSEMN LIKE ?",
                                "--param", QString::fromUtf8("%ŢUGUI")});
    EXPECT_EQ(upper.out, "N\n1\n") << upper.err.toStdString();

    // The server numbers from the table's largest values on.
    const ToolRun counters = tool({"sql", "--data", address, "--csv", "SELECT * FROM \"prm_counters\" ORDER BY NAME"});
    EXPECT_EQ(counters.out, "NAME,VALUE\nIDCERERE,90\nIDLOG,42\n") << counters.err.toStdString();

    const QString back = box.path("back");
    const ToolRun home = tool({"migrate", "--from", address, "--to", back});
    ASSERT_EQ(home.code, 0) << home.err.toStdString();
    EXPECT_EQ(tablesAsPrinted(back), original);
    for (const TableDef& t : kTables) {
        const QString name = QString::fromLatin1(t.file).section('.', 0, 0).toLower();
        const QString made = back + "/" + name.left(1).toUpper() + name.mid(1) + ".dbf";
        EXPECT_EQ(layout(made), layout(folder + "/" + t.file)) << t.file;
    }
    EXPECT_FALSE(QFile::exists(back + "/Prm_counters.dbf"));
    EXPECT_EQ(os::IniFile::read(back + "/PRM2.ini", "INDEX", "IDCERERE"), "90");
    EXPECT_EQ(os::IniFile::read(back + "/PRM2.ini", "INDEX", "IDLOG"), "42");
}

TEST_F(ServerMigration, ATargetThatHoldsATableIsLeftAsItWas)
{
    ASSERT_EQ(tool({"migrate", "--from", folder, "--to", address}).code, 0);
    tool({"sql", "--data", address, "DELETE FROM \"Regim.dbf\" WHERE IDCERERE=1"});
    const QStringList onServer = tablesAsPrinted(address);
    const ToolRun again = tool({"migrate", "--from", folder, "--to", address});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("are deja tabela")) << again.err.toStdString();
    EXPECT_EQ(tablesAsPrinted(address), onServer);

    const QString occupied = box.path("occupied");
    QDir().mkpath(occupied);
    db::runStatement("CREATE TABLE " + quoted(occupied + "/LOG.DBF") + " (IDLOG DECIMAL(10,0))", {});
    const ToolRun back = tool({"migrate", "--from", address, "--to", occupied});
    EXPECT_EQ(back.code, 1);
    EXPECT_TRUE(back.err.contains("are deja tabela")) << back.err.toStdString();
    EXPECT_EQ(QDir(occupied).entryList(QDir::Files), QStringList{"LOG.DBF"});
}

TEST_F(ServerMigration, BadArgumentsAndAddressesAreRefusedByName)
{
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"migrate", "--from", folder}, 2, "usage"},
        {{"migrate", "--from", folder, "--to", box.path("other")}, 2, "usage"},
        {{"migrate", "--from", address, "--to", address}, 2, "usage"},
        {{"migrate", "--from", folder, "--to", "postgresql://u:secret@127.0.0.1/x"}, 1, "parola nu se scrie"},
        {{"migrate", "--from", box.path("none"), "--to", address}, 1, "nu exista"},
        {{"sql", "--data", "postgresql://127.0.0.1/x?password=p", "SELECT * FROM \"Cereri.dbf\""}, 1, "parola nu se scrie"},
        {{"sql", "--data", box.path("none"), "SELECT * FROM \"Cereri.dbf\""}, 1, "nu exista"},
        {{"sql", "--data", address, "SELECT * FROM \"Cereri.dbf\""}, 1, "Tabela Cereri.dbf nu exista"},
    };
    for (const Case& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
}
