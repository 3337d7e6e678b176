// prm2-tool sql: one statement from the command line.
#include "support/Sandbox.h"
#include "support/Sanitizer.h"
#include "support/SmallDisk.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code;
    QString out, err;
};

// `intoFile`: the rows go to that file rather than through a pipe, as the
// tool prints them then straight from the table (see printsToAFile).
ToolRun tool(const QStringList& args, const QString& intoFile = QString())
{
    const QString exe = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool");
    QProcess p;
    if (!intoFile.isEmpty())
        p.setStandardOutputFile(intoFile);
    p.start(exe, QStringList{QStringLiteral("sql")} + args);
    p.waitForFinished(30000);
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (!intoFile.isEmpty())
        out = QString::fromUtf8(Sandbox::readFile(intoFile));
    return {p.exitCode(), out, QString::fromUtf8(p.readAllStandardError())};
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

// Every kind of value as CSV and as tab-separated text: numbers with the
// field's decimals or none, negative ones, dates, logicals, NULLs, and texts
// that CSV must quote (separator, quote, line breaks), in UTF-8.
TEST(ToolSql, EveryKindOfValuePrintsAsCsvAndAsTabSeparatedText)
{
    if (!QFile::exists(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool")))
        GTEST_SKIP() << "prm2-tool is not built";
    Sandbox box;
    const QString t = QLatin1Char('"') + box.path("T.dbf") + QLatin1Char('"');
    ASSERT_EQ(tool({"CREATE TABLE " + t + " (K DECIMAL(3,0), N DECIMAL(12,0), M DECIMAL(12,2), Z DATE, S CHAR(30))"}).code, 0);
    const struct {
        const char* values;
        const char* text;
        const char* csv;
        const char* tabs;
    } rows[] = {
        {"1, -12, -0.5, \"02.01.2024\"", "plain", "1,-12,-0.50,02.01.2024,plain", "1\t-12\t-0.50\t02.01.2024\tplain"},
        {"2, 123456789, 1234567.25, NULL", "a,b", "2,123456789,1234567.25,,\"a,b\"", "2\t123456789\t1234567.25\t\ta,b"},
        {"3, 0, 0, NULL", "spune \"da\"", "3,0,0.00,,\"spune \"\"da\"\"\"", "3\t0\t0.00\t\tspune \"da\""},
        {"4, NULL, NULL, NULL", "\u0162ara, mea", "4,,,,\"\u0162ara, mea\"", "4\t\t\t\t\u0162ara, mea"},
        {"5, NULL, NULL, NULL", "doua\nlinii", "5,,,,\"doua\nlinii\"", "5\t\t\t\tdoua\nlinii"},
        {"6, NULL, NULL, NULL", "", "6,,,,", "6\t\t\t\t"},
    };
    QString csv = "K,N,M,Z,S\n", tabs = "K\tN\tM\tZ\tS\n";
    for (const auto& r : rows) {
        ASSERT_EQ(tool({"--param", QString::fromUtf8(r.text), "INSERT INTO " + t + " VALUES (" + QLatin1String(r.values) + ", ?)"}).code, 0)
            << r.values;
        csv += QString::fromUtf8(r.csv) + QLatin1Char('\n');
        tabs += QString::fromUtf8(r.tabs) + QLatin1Char('\n');
    }
    EXPECT_EQ(tool({"--csv", "SELECT * FROM " + t + " ORDER BY K"}).out.toStdString(), csv.toStdString());
    EXPECT_EQ(tool({"SELECT * FROM " + t + " ORDER BY K"}).out.toStdString(), tabs.toStdString());
}

// The rows of a plain query print straight from the record bytes where
// those are already the text; bytes in any other form (written by another
// program) print as their decoded value does. A DISTINCT of the same rows
// decodes every value, so both must print alike.
TEST(ToolSql, StoredBytesInAnyFormPrintAsTheirDecodedValues)
{
    if (!QFile::exists(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool")))
        GTEST_SKIP() << "prm2-tool is not built";
    Sandbox box;
    const QString t = QLatin1Char('"') + box.path("T.dbf") + QLatin1Char('"');
    ASSERT_EQ(tool({"CREATE TABLE " + t + " (K DECIMAL(3,0), N DECIMAL(18,0), M DECIMAL(8,2), Z DATE, S CHAR(6))"}).code, 0);
    // Each row's fields as stored, padded to their widths: N(18) M(8) Z(8) S(6).
    const struct {
        QByteArray n, m, z, s;
    } stored[] = {
        {"007", "+5.50", "00000000", "x"},
        {"-0", "-0.00", "09990101", " lead"},
        {"+5", "12.5", "20240230", "a\tb"},
        {"1234567890123456", "1.250", "20240229", QByteArray("tail\0", 5)},
        {"-12", "-12.00", "2024013", "caf\xe9"},
        {"0", "0.00", "", QByteArray(6, '\0')},
        {"12345678901234", ".5", " 9990101", "\r\n"},
        {"5.0", "-0.01", "20241231", "\"q\""},
        {"0012", "00.10", "20240101", "a,b"},
    };
    for (int k = 1; k <= int(std::size(stored)); ++k)
        ASSERT_EQ(tool({"INSERT INTO " + t + " (K) VALUES (" + QString::number(k) + ")"}).code, 0);
    QByteArray file = Sandbox::readFile(box.path("T.dbf"));
    constexpr int kHeader = 32 + 5 * 32 + 1, kRecord = 1 + 3 + 18 + 8 + 8 + 6;
    for (int r = 0; r < int(std::size(stored)); ++r) {
        const auto& f = stored[r];
        const QByteArray bytes = f.n.rightJustified(18, ' ') + f.m.rightJustified(8, ' ') + f.z.leftJustified(8, ' ')
                               + f.s.leftJustified(6, ' ');
        ASSERT_EQ(bytes.size(), kRecord - 4);
        file.replace(kHeader + r * kRecord + 4, kRecord - 4, bytes);
    }
    Sandbox::writeFile(box.path("T.dbf"), file);
    for (const char* mode : {"--csv", "--tabs"}) {
        QStringList plain = {"SELECT * FROM " + t + " ORDER BY K"}, decoded = {"SELECT DISTINCT * FROM " + t + " ORDER BY K"};
        if (QLatin1String(mode) == QLatin1String("--csv")) {
            plain.prepend(mode);
            decoded.prepend(mode);
        }
        const ToolRun a = tool(plain, box.path("out.txt")), piped = tool(plain), b = tool(decoded);
        EXPECT_EQ(a.code, 0) << a.err.toStdString();
        EXPECT_EQ(a.out.count(QLatin1Char('\n')), 1 + int(std::size(stored)) + 1) << a.out.toStdString();   // one text holds a line break
        EXPECT_EQ(a.out.toStdString(), b.out.toStdString()) << mode;
        EXPECT_EQ(piped.out.toStdString(), b.out.toStdString()) << mode;
        EXPECT_EQ(a.err.toStdString(), b.err.toStdString()) << mode;
        EXPECT_EQ(piped.err.toStdString(), b.err.toStdString()) << mode;
    }
}

QString toolPath() { return qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"); }

// A table of `rows` rows of about 300 bytes, in `folder`.
void fillTable(const QString& folder, const QString& name, int rows)
{
    QDir().mkpath(folder);
    const QString t = QLatin1Char('"') + folder + QLatin1Char('/') + name + QLatin1Char('"');
    ASSERT_EQ(tool({"CREATE TABLE " + t + " (ID DECIMAL(8,0), TXT CHAR(254), B CHAR(40))"}).code, 0);
    QStringList values;
    for (int i = 1; i <= rows; ++i)
        values << QStringLiteral("(%1, \"old\", \"b%1\")").arg(i);
    ASSERT_EQ(tool({"INSERT INTO " + t + " VALUES " + values.join(", ")}).code, 0);
}

// An append that meets a full disk fails with the message and leaves the
// table exactly as it was: no partial rows after the counted ones, the end
// marker in its place.
TEST(ToolSql, AnAppendOnAFullDiskLeavesTheTableAsItWas)
{
    if (!QFile::exists(toolPath()) || !SmallDisk::available())
        GTEST_SKIP() << "needs prm2-tool and user namespaces";
    Sandbox box;
    fillTable(box.path("disk"), "T.dbf", 200);
    const QByteArray before = Sandbox::readFile(box.path("disk/T.dbf"));
    const SmallDisk::Run r = SmallDisk::run(
        box.path("disk"), 160, false,
        "\"$2\" sql \"INSERT INTO \\\"$1/T.dbf\\\" SELECT ID, TXT, B FROM \\\"$1/T.dbf\\\"\"; echo \"exit=$?\"; "
        "\"$2\" sql \"INSERT INTO \\\"$1/T.dbf\\\" SELECT ID, TXT, B FROM \\\"$1/T.dbf\\\"\"; echo \"exit=$?\"; "
        "cp \"$1/T.dbf\" \"$3/after.dbf\"",
        {toolPath(), box.root()});
    EXPECT_EQ(r.out.toStdString(), "200\nexit=0\nexit=1\n") << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("T.dbf") || r.err.contains("\"T\"")) << r.err.toStdString();
    const QByteArray after = Sandbox::readFile(box.path("after.dbf"));
    ASSERT_FALSE(after.isEmpty());
    constexpr int kRecord = 1 + 8 + 254 + 40;
    EXPECT_EQ(after.size(), before.size() + 200 * kRecord) << "the first copy is in, the second is not";
    EXPECT_EQ(after.right(1), QByteArray("\x1a"));
    EXPECT_EQ(tool({"SELECT COUNT(*) FROM \"" + box.path("after.dbf") + "\""}).out.toStdString(), "COUNT\n400\n");
}

// On a read-only disk, a reader cannot complete the in-place write of a
// process that died: it reads the table as that write leaves it, and
// ignores a redo file that is damaged.
TEST(ToolSql, AReaderThatCannotWriteAppliesACompleteRedoInMemory)
{
    if (!QFile::exists(toolPath()) || !SmallDisk::available())
        GTEST_SKIP() << "needs prm2-tool and user namespaces";
    Sandbox box;
    fillTable(box.path("disk"), "T.dbf", 200);
    const qint64 size = QFileInfo(box.path("disk/T.dbf")).size();
    // The writer dies (SIGXFSZ) once its in-place writes reach 85% of the file.
    const QString script = QStringLiteral(
        "prlimit --fsize=%1 \"$2\" sql 'UPDATE \"'\"$1\"'/T.dbf\" SET TXT=\"new\" WHERE ID>=150' 2>/dev/null; "
        "test -f \"$1/.T.dbf.redo\" && echo redo; %2"
        "mount -o remount,ro \"$1\"; "
        "\"$2\" sql 'SELECT COUNT(*) FROM \"'\"$1\"'/T.dbf\" WHERE TXT=\"new\"'; echo \"exit=$?\"; "
        "\"$2\" backup \"$1\" \"$3/ro.pm2\"; echo \"exit=$?\"");
    const QString flip = QStringLiteral("printf 'Z' | dd of=\"$1/.T.dbf.redo\" bs=1 seek=60 conv=notrunc 2>/dev/null; ");
    SmallDisk::Run r = SmallDisk::run(box.path("disk"), 4096, false, script.arg(size * 85 / 100).arg(QString()),
                                      {toolPath(), box.root()});
    EXPECT_EQ(r.out.toStdString(), "redo\nCOUNT\n51\nexit=0\nexit=0\n") << r.err.toStdString();
    // The backup of the read-only folder holds the table as it was read, and no redo file.
    EXPECT_EQ(tool({"SELECT COUNT(*) FROM \"" + box.path("disk/T.dbf") + "\""}).out.toStdString(), "COUNT\n200\n");
    QProcess list;
    list.start(toolPath(), {"list", box.path("ro.pm2")});
    list.waitForFinished(30000);
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardOutput()).toStdString(), QStringLiteral("T.dbf\t%1\n").arg(size).toStdString());
    QProcess extract;
    extract.start(toolPath(), {"extract", box.path("ro.pm2"), box.path("x")});
    extract.waitForFinished(30000);
    EXPECT_EQ(tool({"SELECT COUNT(*) FROM \"" + box.path("x/T.dbf") + "\" WHERE TXT=\"new\""}).out.toStdString(), "COUNT\n51\n");

    r = SmallDisk::run(box.path("disk"), 4096, false, script.arg(size * 85 / 100).arg(flip), {toolPath(), box.root()});
    EXPECT_TRUE(r.out.startsWith("redo\nCOUNT\n")) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("exit=0\nexit=0\n")) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("\n51\n")) << r.out.toStdString();
}

// A statement over a sparse table of half a billion rows (a gigabyte that
// takes a few kilobytes on disk) is refused from the header's count, before
// a record is read: within a bounded memory, and as fast on a loaded machine
// as on an idle one.
TEST(ToolSql, AHugeSparseTableIsRefusedWithinBoundedMemory)
{
    if (!QFile::exists(toolPath()))
        GTEST_SKIP() << "prm2-tool is not built";
    Sandbox box;
    const QString t = box.path("Rar.dbf");
    ASSERT_EQ(tool({"CREATE TABLE \"" + t + "\" (C CHAR(1))"}).code, 0);
    QFile f(t);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const quint32 rows = 500000000;
    QByteArray count(4, '\0');
    for (int i = 0; i < 4; ++i)
        count[i] = char(rows >> (8 * i));
    ASSERT_TRUE(f.seek(4) && f.write(count) == 4);
    const qint64 headerLength = 32 + 32 + 1;
    ASSERT_TRUE(f.resize(headerLength + qint64(rows) * 2 + 1));
    f.close();
    for (const char* sql : {"SELECT COUNT(*) FROM \"%1\"", "SELECT C FROM \"%1\" WHERE C = \"x\" OR C IS NULL",
                            "UPDATE \"%1\" SET C = \"y\"", "DELETE FROM \"%1\""}) {
        QStringList command{toolPath(), QStringLiteral("sql"), QString::fromLatin1(sql).arg(t)};
        // A sanitized build reserves terabytes of shadow memory: no address limit for it.
        if (!kAddressSanitizer)
            command = QStringList{QStringLiteral("prlimit"), QStringLiteral("--as=3000000000")} + command;
        QProcess p;
        p.start(command.takeFirst(), command);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sql;
        EXPECT_EQ(p.exitCode(), 1) << sql;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains("prea multe randuri") && err.contains("Rar.dbf")) << sql << " -> " << err.toStdString();
    }
    EXPECT_EQ(QFileInfo(t).size(), headerLength + qint64(rows) * 2 + 1);
}

} // namespace

namespace {

// A stored date that is no date reads as NULL, and the tool says once, on
// standard error, how many such values it printed.
TEST(ToolSql, InvalidStoredDatesReadAsNullAndAreCountedOnce)
{
    if (!QFile::exists(toolPath()))
        GTEST_SKIP() << "prm2-tool is not built";
    Sandbox box;
    const QString t = QLatin1Char('"') + box.path("Zile.dbf") + QLatin1Char('"');
    ASSERT_EQ(tool({"CREATE TABLE " + t + " (ID DECIMAL(2,0), ZI DATE)"}).code, 0);
    ASSERT_EQ(tool({"INSERT INTO " + t + " VALUES (1, \"02.01.2020\"), (2, \"03.01.2020\"), (3, \"04.01.2020\"), (4, NULL)"}).code, 0);
    {
        // Records of 1 + 2 + 8 bytes after a header of 32 + 2 * 32 + 1.
        QFile f(box.path("Zile.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(97 + 11 + 3) && f.write("20201340") == 8);
        ASSERT_TRUE(f.seek(97 + 22 + 3) && f.write("zi-lipsa") == 8);
    }
    struct Case { const char* sql; const char* out; };
    const Case cases[] = {
        {"SELECT * FROM %1 ORDER BY ID", "ID\tZI\n1\t02.01.2020\n2\t\n3\t\n4\t\n"},
        {"SELECT DISTINCT ID, ZI FROM %1 WHERE ID < 4 ORDER BY ID", "ID\tZI\n1\t02.01.2020\n2\t\n3\t\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = tool({QString::fromLatin1(c.sql).arg(t)});
        EXPECT_EQ(r.code, 0) << c.sql;
        EXPECT_EQ(r.out, QString::fromLatin1(c.out)) << c.sql;
        EXPECT_EQ(r.err.count(QStringLiteral("invalide")), 1) << c.sql << " -> " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("2 "))) << r.err.toStdString();
    }
    EXPECT_TRUE(tool({"SELECT ID FROM " + t}).err.isEmpty());
}

} // namespace
