// Tables shared with other programs: python-dbf and dbfread write and read
// them, LibreOffice reads them.
#include "sql/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "SelectRows.h"
#include "support/Sandbox.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a python snippet with the given arguments; skips the test when the
// interpreter or its dBASE modules are not there.
QByteArray python(const QString& code, const QStringList& args, bool* skipped)
{
    *skipped = false;
    // A missing interpreter counts as a skip and not as a failure, so the suite still passes on a
    // machine without Python.
    if (!QFile::exists(kPython)) {
        *skipped = true;
        return {};
    }
    QProcess p;
    // With "-c" Python puts "-c" itself in sys.argv[0], so the first of `args` arrives in the
    // snippet as sys.argv[1].
    p.start(kPython, QStringList{QStringLiteral("-c"), code} + args);
    // A start that fails or a run over 60 seconds returns empty output with `*skipped` still
    // false, so a caller that compares the output fails instead of skipping.
    if (!p.waitForFinished(60000))
        return {};
    const QByteArray err = p.readAllStandardError();
    // This stands before the exit code check because a failed import also ends Python with a
    // non-zero code, and that would be reported as a test failure.
    if (err.contains("No module named")) {
        *skipped = true;
        return {};
    }
    // The check does not stop the helper: whatever was printed is still returned, and the error
    // output appears in the failure message.
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return p.readAllStandardOutput();
}

// One string per record, the values joined by "|"; a blank or NULL value leaves nothing between
// the bars, as in "gol||||".
QStringList rows(const QString& sql) { return selectRows(sql); }

// Builds three tables in the folder given as argument: a dBASE III one with every field type the
// first test needs, an all-blank record and a deleted one, a Visual FoxPro one, and one in DOS
// code page 852. The same Romanian letters have different bytes in 1250 and 852, so reading both
// correctly shows that the code page is taken from each table.
const QString kWritePython = QStringLiteral(R"(
import sys, datetime, dbf
folder = sys.argv[1]
t = dbf.Table(folder + '/PYIII.DBF', 'NUME C(30); NR N(10,0); VAL N(12,2); ZI D; OK L', dbf_type='db3', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('Şerban Ţăran ă î', 12, 3.5, datetime.date(2020, 1, 2), True))
t.append(('gol', None, None, None, None))
t.append(('sters', 1, 1, datetime.date(2001, 1, 1), False))
dbf.delete(t[-1])
t.append(('ultimul', -7, -0.25, datetime.date(1999, 12, 31), False))
t.close()
v = dbf.Table(folder + '/PYVFP.DBF', 'NUME C(10); F F(12,3)', dbf_type='vfp', codepage='cp1250')
v.open(dbf.READ_WRITE)
v.append(('unu', 1.125))
v.close()
d = dbf.Table(folder + '/PYDOS.DBF', 'NUME C(10)', dbf_type='db3', codepage='cp852')
d.open(dbf.READ_WRITE)
d.append(('Şţăî',))
d.close()
)");

TEST(Interop, TablesWrittenByPythonDbfReadCorrectly)
{
    Sandbox box;
    bool skipped;
    python(kWritePython, {box.root()}, &skipped);
    if (skipped)
        GTEST_SKIP() << "python3-dbf is not installed";
    // The script made "PYIII.DBF" and the query asks for "pyiii.dbf", so the file must be found
    // without regard to case. The deleted record "sters" must not appear, and the None values come
    // out empty.
    EXPECT_EQ(rows("SELECT * FROM \"" + box.path("pyiii.dbf") + "\""),
              (QStringList{QString::fromUtf8("Şerban Ţăran ă î|12|3.5|02.01.2020|T"), "gol||||", "ultimul|-7|-0.25|31.12.1999|F"}));
    EXPECT_EQ(rows("SELECT NUME, F FROM \"" + box.path("PYVFP.DBF") + "\""), QStringList{"unu|1.125"});
    EXPECT_EQ(rows("SELECT NUME FROM \"" + box.path("PYDOS.DBF") + "\""), QStringList{QString::fromUtf8("Şţăî")});
    // Our writes into their table read back in both.
    db::runStatement("INSERT INTO \"" + box.path("PYIII.DBF") + "\" (NUME, NR, VAL, ZI) VALUES (?, 5, 2.75, \"03.04.2021\")",
                     {QString::fromUtf8("Ţară")});
    // Only the first record has NR 12, so dbfread must later see 13 in row 0.
    db::runStatement("UPDATE \"" + box.path("PYIII.DBF") + "\" SET NR=13 WHERE NR=12", {});
    // dbfread leaves out deleted records, so it lists three live records of the script and then
    // the inserted one: four rows, the new one at index 3.
    const QByteArray out = python(QStringLiteral(
        "import sys, json, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1250')\n"
        "print(json.dumps([[str(v) for v in r.values()] for r in t], ensure_ascii=False))\n"), {box.path("PYIII.DBF")}, &skipped);
    // Output that is not JSON gives an empty array here, and the size check then ends the test
    // before any row is indexed.
    const QJsonArray a = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a[0].toArray()[1].toString(), "13");
    EXPECT_EQ(a[3].toArray()[0].toString(), QString::fromUtf8("Ţară"));
    EXPECT_EQ(a[3].toArray()[2].toString(), "2.75");
    // "03.04.2021" was written day first, so Python must show 3 April and not 4 March.
    EXPECT_EQ(a[3].toArray()[3].toString(), "2021-04-03");
}

// Tables with what the first script leaves out: binary number, currency and time fields, memos in
// three formats, fields that may be NULL, and Cyrillic and Chinese code pages. The long memo has
// 13 * 100 + 4 = 1304 characters, more than two 512-byte blocks of a dBASE III memo file, so a
// reader that stops after one block is noticed.
const QString kOthersPython = QStringLiteral(R"(
import sys, datetime, dbf
folder = sys.argv[1]
t = dbf.Table(folder + '/VFPB.DBF', 'NUME C(10); NR I; BANI Y; CAND T; REAL B', dbf_type='vfp', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('unu', -5, 12.5, datetime.datetime(2020, 1, 2, 3, 4, 5), 2.5))
t.append(('doi', 7, 0, None, -0.125))
t.close()
for name, kind in (('MEMO3', 'db3'), ('MEMOF', 'fp'), ('MEMOV', 'vfp')):
    m = dbf.Table(folder + '/' + name + '.DBF', 'NUME C(10); NOTA M', dbf_type=kind, codepage='cp1250')
    m.open(dbf.READ_WRITE)
    m.append(('a', 'un text lung ' * 100 + 'Ţară'))
    m.append(('b', ''))
    m.close()
n = dbf.Table(folder + '/NULLS.DBF', 'NUME C(10) NULL; NR I NULL', dbf_type='vfp')
n.open(dbf.READ_WRITE)
n.append(('a', None))
n.close()
r = dbf.Table(folder + '/RU.DBF', 'NUME C(20)', dbf_type='db3', codepage='cp866')
r.open(dbf.READ_WRITE)
r.append(('Привет',))
r.close()
g = dbf.Table(folder + '/ZH.DBF', 'NUME C(20)', dbf_type='db3', codepage='cp936')
g.open(dbf.READ_WRITE)
g.append(('中文 abc',))
g.close()
)");

// Sets byte `at` of a file to `value`.
void patchByte(const QString& file, qint64 at, char value)
{
    // ReadWrite keeps the contents; WriteOnly alone would empty the file on opening. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at) && f.write(&value, 1) == 1);
}

// Runs `sql` and expects it refused with a message naming each of `mentions`.
void expectRefused(const QString& sql, const QStringList& mentions)
{
    // The statement's first word picks the path, and the comparison is case-sensitive: a query has
    // to begin with "SELECT" in capitals to be run as one.
    try {
        if (sql.startsWith(QLatin1String("SELECT")))
            rows(sql);
        else
            db::runStatement(sql, {});
        // Reached only when nothing was thrown. It records the failure without ending the test, so
        // the refusals after it are still checked.
        ADD_FAILURE() << "accepted: " << sql.toStdString();
    } catch (const os::Failure& e) {
        for (const QString& m : mentions)
            EXPECT_TRUE(e.message().contains(m)) << sql.toStdString() << " -> " << e.message().toStdString();
    }
}

// Other programs' tables: memo texts are read from the memo file, fields of
// binary layouts are decoded, those that may be NULL are refused naming
// field and type, none is read or written as something else; code pages
// come from the language byte, unknown ones are refused.
TEST(Interop, OtherProgramsFieldsAndCodePagesAreDecodedOrRefusedNamingThem)
{
    Sandbox box;
    bool skipped;
    python(kOthersPython, {box.root()}, &skipped);
    if (skipped)
        GTEST_SKIP() << "python3-dbf is not installed";
    const QString vfp = box.path("VFPB.DBF"), memo = box.path("MEMO3.DBF");
    const QString q = "\"" + vfp + "\"";
    EXPECT_EQ(rows("SELECT * FROM " + q), (QStringList{"unu|-5|12.5|02.01.2020 03:04:05|2.5", "doi|7|0||-0.125"}));
    EXPECT_EQ(rows("SELECT NUME FROM " + q + " WHERE NR > 0 AND BANI = 0"), QStringList{"doi"});

    // Writes that would fill in a field the engine does not write, refused
    // before anything is written; others keep those fields' bytes.
    const QByteArray before = Sandbox::readFile(vfp);
    // Naming only NUME does not help: a new record needs bytes for all its fields, and NR is the
    // first one the engine does not write. An UPDATE touches just the fields it sets, so NUME
    // alone can be changed further down.
    expectRefused("INSERT INTO " + q + " (NUME) VALUES (\"trei\")", {"NR", "I"});
    expectRefused("INSERT INTO " + q + " SELECT * FROM " + q, {"NR", "I"});
    expectRefused("UPDATE " + q + " SET BANI = 1", {"BANI", "Y"});
    expectRefused("UPDATE " + q + " SET NUME = \"x\", CAND = NULL", {"CAND", "T"});
    EXPECT_EQ(Sandbox::readFile(vfp), before);
    // Bit 0x01 marks the production index. From 0x07 the update must leave 0x06 and remove the
    // .mdx file; from 0x06 no index is claimed, so the .mdx file lying beside the table stays.
    for (const char flags : {'\x06', '\x07'}) {
        // Byte 28: FoxPro's memo and database flags stay, a production index is detached.
        patchByte(vfp, 28, flags);
        Sandbox::writeFile(box.path("VFPB.mdx"), "index");
        // The second round finds NUME already "UNU" and still returns 1, so the count is of
        // records matched, not of values changed.
        EXPECT_EQ(db::runStatement("UPDATE " + q + " SET NUME = \"UNU\" WHERE NR = -5", {}), 1);
        EXPECT_EQ(Sandbox::readFile(vfp).at(28), '\x06');
        EXPECT_EQ(QFile::exists(box.path("VFPB.mdx")), flags == '\x06');
    }
    // The flag for memos is set in the header although the table has no M field; the option keeps
    // dbfread from failing should it look for a memo file.
    const QByteArray theirs = python(QStringLiteral("import sys, dbfread\n"
                                                    "for r in dbfread.DBF(sys.argv[1], ignore_missing_memofile=True): print(r['NUME'], r['NR'], r['BANI'], r['REAL'])\n"),
                                     {vfp}, &skipped);
    EXPECT_EQ(QString::fromUtf8(theirs).trimmed().split('\n'), (QStringList{"UNU -5 12.5 2.5", "doi 7 0 -0.125"}));

    // Memos of dBASE III (.dbt), FoxPro and Visual FoxPro (.fpt), read; never written.
    const QString longText = QString::fromUtf8("un text lung ").repeated(100) + QString::fromUtf8("Ţară");
    for (const char* name : {"MEMO3.DBF", "MEMOF.DBF", "MEMOV.DBF"}) {
        SCOPED_TRACE(name);
        const QString m = "\"" + box.path(name) + "\"";
        EXPECT_EQ(rows("SELECT NUME, NOTA FROM " + m), (QStringList{"a|" + longText, "b|"}));
        // The pattern matches the last word of the memo, so the condition holds only if the text
        // is read through to its end.
        EXPECT_EQ(rows("SELECT NUME FROM " + m + " WHERE NOTA LIKE \"%Ţară\""), QStringList{"a"});
        const QByteArray memoBefore = Sandbox::readFile(box.path(name));
        expectRefused("UPDATE " + m + " SET NOTA = \"x\"", {"NOTA", "M"});
        expectRefused("INSERT INTO " + m + " (NUME) VALUES (\"c\")", {"NOTA", "M"});
        EXPECT_EQ(Sandbox::readFile(box.path(name)), memoBefore);
    }
    // dBASE IV: blocks of the size its header gives, each memo led by FF FF 08 00 and its length.
    ASSERT_TRUE(QFile::copy(memo, box.path("MEMO4.DBF")));
    // Only the version byte changes. The records keep the block numbers of the dBASE III table,
    // where the first memo is in block 1; with 256-byte blocks that is byte 256, just behind the
    // header built below.
    patchByte(box.path("MEMO4.DBF"), 0, '\x8b');
    QByteArray dbt(256, '\0');
    dbt[20] = '\x00';
    dbt[21] = '\x01';   // 256-byte blocks
    const QByteArray text("al patrulea \xde");   // "Ţ" in Windows-1250
    // The stored length includes the 8 bytes that lead the memo: 13 bytes of text give 21.
    const quint32 length = quint32(text.size() + 8);
    dbt += QByteArray("\xff\xff\x08\x00", 4) + QByteArray(reinterpret_cast<const char*>(&length), 4) + text;
    Sandbox::writeFile(box.path("MEMO4.DBT"), dbt);
    EXPECT_EQ(rows("SELECT NOTA FROM \"" + box.path("MEMO4.DBF") + "\" WHERE NUME = \"a\""), QStringList{QString::fromUtf8("al patrulea Ţ")});
    // A memo pointer past the memo file's end, and a memo file gone.
    const QByteArray memo3 = Sandbox::readFile(memo);
    // Bytes 8 and 9 hold the header's length, low byte first, which is also where the first record
    // starts.
    const int firstRecord = quint8(memo3[8]) | quint8(memo3[9]) << 8;
    QFile f(memo);
    // Within the record, 1 byte of deletion mark and 10 of NUME come before NOTA, hence 11. The
    // memo pointer is a ten-character, right-aligned block number; block 9999 would begin at 9999
    // * 512 = 5119488.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(firstRecord + 11) && f.write("      9999") == 10);
    f.close();
    expectRefused("SELECT NOTA FROM \"" + memo + "\"", {"MEMO3.DBF", "NOTA"});
    ASSERT_TRUE(QFile::remove(box.path("MEMO3.DBT")));
    // NUME alone is asked for and the table is still refused, so the missing memo file matters
    // even to a query that reads no memo.
    expectRefused("SELECT NUME FROM \"" + memo + "\"", {"MEMO3.DBF", ".dbt"});
    // The query names NR, but the message must name NUME, the first field that may be NULL: the
    // refusal concerns the table and not the fields selected.
    expectRefused("SELECT NR FROM \"" + box.path("NULLS.DBF") + "\"", {"NUME", "NULL"});

    EXPECT_EQ(rows("SELECT NUME FROM \"" + box.path("RU.DBF") + "\""), QStringList{QString::fromUtf8("Привет")});
    EXPECT_EQ(rows("SELECT NUME FROM \"" + box.path("RU.DBF") + "\" WHERE NUME = " + QString::fromUtf8("\"Привет\"")),
              QStringList{QString::fromUtf8("Привет")});
    EXPECT_EQ(rows("SELECT NUME FROM \"" + box.path("ZH.DBF") + "\" WHERE NUME LIKE \"%abc%\""), QStringList{QString::fromUtf8("中文 abc")});
    // Writing has to encode into the table's own multi-byte code page; dbfread then decodes the
    // new record as GBK to confirm it.
    db::runStatement("INSERT INTO \"" + box.path("ZH.DBF") + "\" VALUES (?)", {QString::fromUtf8("汉字")});
    const QByteArray zh = python(QStringLiteral("import sys, dbfread\n"
                                                "for r in dbfread.DBF(sys.argv[1], encoding='gbk'): print(r['NUME'])\n"),
                                 {box.path("ZH.DBF")}, &skipped);
    EXPECT_EQ(QString::fromUtf8(zh).trimmed().split('\n'), (QStringList{QString::fromUtf8("中文 abc"), QString::fromUtf8("汉字")}));

    // A language byte no converter knows (Mazovia), and the layout of dBASE II.
    ASSERT_TRUE(QFile::copy(box.path("RU.DBF"), box.path("MAZ.DBF")));
    // Byte 29 is the language byte. The rest is a copy of a table that was read correctly above,
    // so the refusal can only come from this byte.
    patchByte(box.path("MAZ.DBF"), 29, '\x69');
    expectRefused("SELECT * FROM \"" + box.path("MAZ.DBF") + "\"", {"MAZ.DBF", "0x69"});
    expectRefused("INSERT INTO \"" + box.path("MAZ.DBF") + "\" VALUES (\"x\")", {"0x69"});
    ASSERT_TRUE(QFile::copy(box.path("RU.DBF"), box.path("DB2.DBF")));
    patchByte(box.path("DB2.DBF"), 0, '\x02');
    expectRefused("SELECT * FROM \"" + box.path("DB2.DBF") + "\"", {"DB2.DBF", "dBASE II"});
}

// Field names other programs give, with "-" or letters beyond ASCII in the
// table's code page: after an alias such a name stands between double
// quotes, as it does in INSERT's field list and as SET's target.
TEST(Interop, FieldNamesWithDashesOrLettersBeyondAsciiCanBeNamed)
{
    Sandbox box;
    const QString t = box.path("NUME.DBF");
    db::runStatement("CREATE TABLE \"" + t + "\" (A CHAR(5), B CHAR(5))", {});
    {
        // The inner block closes the file, so the new names are on disk before the engine opens
        // the table again.
        QFile f(t);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Field descriptors follow the 32-byte header, 32 bytes each, so they start at 32 and 64.
        // Each begins with the name in 11 bytes padded with zeros, and the explicit length is
        // needed because the literal contains zeros.
        f.seek(32);
        f.write(QByteArray("NR-CAD\0\0\0\0\0", 11));
        f.seek(64);
        // The literal is split because E and F are hex digits and would otherwise be taken into
        // the \x escape.
        f.write(QByteArray("\xaa" "EF\0\0\0\0\0\0\0\0", 11));   // "ŞEF" in Windows-1250
    }
    // The alias X is part of `q`, so `q` serves UPDATE and SELECT, while the INSERT uses the bare
    // path. Text values also stand in double quotes, and the alias in front is what marks "NR-CAD"
    // as a field.
    const QString q = "\"" + t + "\" X";
    EXPECT_EQ(db::runStatement("INSERT INTO \"" + t + "\" (\"NR-CAD\", " + QString::fromUtf8("ŞEF") + ") VALUES (\"a-1\", \"b\")", {}), 1);
    EXPECT_EQ(db::runStatement("UPDATE " + q + " SET X.\"NR-CAD\" = \"a-2\" WHERE " + QString::fromUtf8("X.ŞEF") + " = \"b\"", {}), 1);
    EXPECT_EQ(rows("SELECT X.\"NR-CAD\", " + QString::fromUtf8("ŞEF") + " FROM " + q), QStringList{"a-2|b"});
    db::Query query;
    query.sql = QStringList{"SELECT * FROM " + q};
    query.open();
    EXPECT_EQ(query.fieldNames(), (QStringList{"NR-CAD", QString::fromUtf8("ŞEF")}));
}

// A table written entirely by the engine, for other programs to read. Each test gets its own
// sandbox and a newly made table, holding accented text, a date, decimals, a deleted record and
// blanks.
class WrittenHere : public ::testing::Test {
protected:
    Sandbox box;
    QString file;
    void SetUp() override
    {
        file = box.path("Cereri.dbf");
        const QString q = "\"" + file + "\"";
        db::runStatement("CREATE TABLE " + q + "\n(\nIDCERERE DECIMAL(10,0),\nSUBSEMN CHAR(160),\nDATACERE DATE,\nVALOARE DECIMAL(12,2))", {});
        db::runStatement("INSERT INTO " + q + " VALUES (1, ?, \"05.03.2019\", 1500.5)", {QString::fromUtf8("ŞTEFĂNESCU Ţ. ÎON")});
        // This record is deleted again below and lies between two live ones, so a reader that
        // missed the deletion mark would show "sters" in the middle.
        db::runStatement("INSERT INTO " + q + " VALUES (2, \"sters\", \"06.03.2019\", 1)", {});
        db::runStatement("INSERT INTO " + q + " VALUES (3, \"gol\", NULL, NULL)", {});
        db::runStatement("DELETE FROM " + q + " WHERE IDCERERE=2", {});
    }
};

TEST_F(WrittenHere, DbfreadAndPythonDbfReadTheSameValues)
{
    bool skipped;
    const QByteArray a = python(QStringLiteral(
        "import sys, json, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1250')\n"
        "print(json.dumps([[str(v) for v in r.values()] for r in t], ensure_ascii=False))\n"), {file}, &skipped);
    if (skipped)
        GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_EQ(QString::fromUtf8(a).trimmed(),
              QString::fromUtf8(R"([["1", "ŞTEFĂNESCU Ţ. ÎON", "2019-03-05", "1500.5"], ["3", "gol", "None", "None"]])"));
    // No encoding is passed here, unlike with dbfread: python-dbf takes the code page from the
    // header, so the accented name also checks the language byte the engine wrote. It also
    // iterates over deleted records and pads text to the field's width, hence the filter and the
    // strip.
    const QByteArray b = python(QStringLiteral(
        "import sys, json, dbf\n"
        "t = dbf.Table(sys.argv[1]); t.open()\n"
        "print(json.dumps([[str(v).strip() for v in r] for r in t if not dbf.is_deleted(r)], ensure_ascii=False))\n"
        "print(t.codepage.name if hasattr(t.codepage, 'name') else t.codepage)\n"), {file}, &skipped);
    if (skipped)
        GTEST_SKIP() << "python3-dbf is not installed";
    const QStringList lines = QString::fromUtf8(b).trimmed().split('\n');
    ASSERT_GE(lines.size(), 1);
    EXPECT_EQ(lines[0], QString::fromUtf8(R"([["1", "ŞTEFĂNESCU Ţ. ÎON", "2019-03-05", "1500.5"], ["3", "gol", "None", "None"]])"));
}

TEST_F(WrittenHere, LibreOfficeReadsTheSameValues)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/soffice")))
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString out = box.path("lo");
    // The profile inside the sandbox keeps this run apart from the user's own LibreOffice settings
    // and from an instance already open.
    QDir().mkpath(out);
    QProcess p;
    // LibreOffice does not act on the language byte; the code page is given
    // to its dBASE filter as the user would pick it (33: Windows-1250).
    p.start(QStringLiteral("/usr/bin/soffice"),
            {"-env:UserInstallation=file://" + box.path("lo-profile"), "--headless", "--infilter=dBase:33",
             "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", out, file});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray csv = Sandbox::readFile(out + "/Cereri.csv");
    // An empty result alone is no reason to skip; without this message the test goes on and fails
    // at the line count.
    if (csv.isEmpty() && p.readAllStandardError().contains("could not be loaded"))
        GTEST_SKIP() << "LibreOffice has no dBASE driver (libreoffice-base-drivers)";
    const QStringList lines = QString::fromUtf8(csv).trimmed().split('\n');
    // The heading and the two live records; a third record would be the deleted one.
    ASSERT_EQ(lines.size(), 3) << csv.toStdString();
    // Each heading cell holds name, type, width and decimals as the header declares them, and is
    // quoted because of the commas inside it.
    EXPECT_TRUE(lines[0].startsWith("\"IDCERERE,N,10,0\",\"SUBSEMN,C,160\",\"DATACERE,D\",\"VALOARE,N,12,2\"")) << lines[0].toStdString();
    // The date is printed month first: 03/05/19 is 5 March 2019. The amount gets both decimals of
    // DECIMAL(12,2), so 1500.5 becomes 1500.50.
    EXPECT_EQ(lines[1], QString::fromUtf8("1,ŞTEFĂNESCU Ţ. ÎON,03/05/19,1500.50"));
    // NULL in the date and in the number must arrive as empty cells, not as a zero or an invented
    // date.
    EXPECT_EQ(lines[2], "3,gol,,");
}

} // namespace
