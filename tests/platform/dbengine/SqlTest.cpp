// The local SQL over real table files.
#include "sql/Executor.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "SelectRows.h"
#include "support/Sandbox.h"
#include "storage/DbfFormat.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

using db::Query;

namespace {

// Google Test builds a new fixture for each test, so a test starts with its own sandbox and engine
// and must create the tables it reads. Within a test the helpers below pass the same engine to the
// statements, so what one leaves in it is there for the next. The tests after the unnamed
// namespace closes use this fixture too, since its names stay visible to the end of the file.
class Sql : public ::testing::Test {
protected:
    Sandbox box;
    db::Engine engine; // the statements share its kept indexes, as a program's do
    // The path goes in double quotes, the form in which these statements name a table. Tests
    // create CERERI.DBF and then ask for Cereri.dbf or cereri.dbf, so the letter case of a name
    // must not matter.
    QString t(const QString& name) const { return QLatin1Char('"') + box.path(name) + QLatin1Char('"'); }
    // Returns the count the statement reports: 1 for a one-row INSERT, and for UPDATE and DELETE
    // the number of rows touched.
    int exec(const QString& text, const QVariantList& params = {}) { return db::runStatement(text, params, &engine); }
    // Every row of a SELECT as "a|b|c".
    QStringList rows(const QString& text, const QVariantList& params = {}) { return selectRows(text, params, &engine); }
    // Runs `sql` (%T standing for CERERI) and expects an error whose message mentions `mentions`.
    void expectRefused(QString sql, const char* mentions, Qt::CaseSensitivity cs)
    {
        // Kept with %T still in it, so that a failure prints the short statement and not the
        // sandbox path.
        const QString written = sql;
        sql.replace(QLatin1String("%T"), t("CERERI.DBF"));
        try {
            // The choice goes by the exact opening letters. A misspelled "SELEC * FROM" goes to
            // exec, where it has to be refused as well.
            if (sql.startsWith(QLatin1String("SELECT")))
                rows(sql);
            else
                exec(sql);
            // ADD_FAILURE records the failure without leaving, so a caller's loop goes on to its
            // next case. An exception of another type than os::Failure is not caught here and
            // fails the whole test.
            ADD_FAILURE() << "no error for " << written.toStdString();
        } catch (const os::Failure& e) {
            // `cs` decides whether the letter case of `mentions` counts: exact for function and
            // field names, loose where the message may spell a file name its own way.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(mentions), cs)) << written.toStdString() << " -> " << e.message().toStdString();
        }
    }
    // Rewrites a table file's bytes as `change` makes them, for field bytes
    // this engine would never write.
    void patchFile(const QString& file, const std::function<void(QByteArray&, const db::DbfHeader&)>& change)
    {
        // The ASSERT below leaves only this helper and not the calling test, as Google Test's
        // fatal checks return from the function they stand in.
        QFile f(box.path(file));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Parsed before `change` runs, so the header shows the layout as the engine wrote it.
        // Header bytes that `change` alters are not reflected in `h`.
        const db::DbfHeader h = db::parseHeader(bytes.constData(), bytes.size(), bytes.size(), file);
        change(bytes, h);
        // readAll leaves the position at the end, so without the seek the bytes would be appended
        // as a second copy. The file is not truncated either: `change` must keep the length, or an
        // old tail would stay behind.
        f.seek(0);
        f.write(bytes);
    }
    // Four rows chosen for their edges: row 2 holds a VALOARE of 0 and row 3 a NULL, so zero and
    // missing can be told apart. Row 4 has an empty date and empty texts, and the lowest NRCERE
    // with the highest IDCERERE. Rows 2 and 3 share a date, and rows 1 and 3 share a street but
    // for letter case. Expected lists all over these tests depend on these values.
    void makeCereri()
    {
        exec("CREATE TABLE " + t("CERERI.DBF") + "\n(\nIDCERERE DECIMAL(10,0),\nNRCERE DECIMAL(10,0),\nDATACERE DATE,\n"
             "TIPCERE CHAR(30),\nSUBSEMN CHAR(160),\nSTRADA2 CHAR(200),\nVALOARE DECIMAL(12,2))");
        const char* rowsText[] = {
            "(1, 10, \"05.03.2019\", \"Certificat de urbanism\", \"POPESCU ION\", \"Strada Mare\", 1500.5)",
            "(2, 11, \"17.01.2020\", \"Autorizatie de construire\", \"Ionescu Ana\", \"str. Morii\", 0)",
            "(3, 12, \"17.01.2020\", \"Certificat de urbanism\", \"POPA DAN\", \"STRADA MARE\", NULL)",
            "(4, 9, \"\", \"Autorizatie de desfiintare\", \"\", \"\", 12)",
        };
        // The statements name the table as Cereri.dbf although it was created as CERERI.DBF. The
        // ASSERT stops the filling at the first row not stored, but the calling test goes on.
        for (const char* r : rowsText)
            ASSERT_EQ(exec("INSERT INTO " + t("Cereri.dbf") + " (IDCERERE, NRCERE, DATACERE, TIPCERE, SUBSEMN, STRADA2, VALOARE) VALUES " + r), 1);
    }
};

TEST_F(Sql, SelectsFilterSortAndProjectTheConstructsTheProgramUses)
{
    makeCereri();
    struct Case { const char* sql; QStringList expected; };
    // Empty texts and dates count as nulls and sort first: by date the order is 4, 1, 2, 3, and
    // COUNT(SUBSEMN) is 3 of 4. Aggregates skip nulls, so the two "Certificat de urbanism" rows
    // sum to 1500.5, while AVG(NRCERE) is (10+12)/2 = 11. With no row left by WHERE, a GROUP BY
    // gives no rows at all, but bare aggregates still give one, "0|", with a count of zero and a
    // null maximum.
    const Case cases[] = {
        {"SELECT IDCERERE FROM %T ORDER BY DATACERE, NRCERE", {"4", "1", "2", "3"}},
        {"SELECT IDCERERE FROM %T ORDER BY NRCERE DESC", {"3", "2", "1", "4"}},
        {"SELECT MAX(IDCERERE) AS MAX1 FROM %T", {"4"}},
        {"SELECT MIN(NRCERE) AS M, COUNT(*) AS N, COUNT(SUBSEMN) AS S FROM %T", {"9|4|3"}},
        {"SELECT DISTINCT EXTRACT(YEAR FROM DATACERE) AS ANCERE FROM %T ORDER BY ANCERE", {"", "2019", "2020"}},
        {"SELECT DISTINCT UPPER(STRADA2) AS STRADA2 FROM %T ORDER BY STRADA2", {"", "STR. MORII", "STRADA MARE"}},
        {"SELECT DISTINCT TIPCERE FROM %T ORDER BY TIPCERE", {"Autorizatie de construire", "Autorizatie de desfiintare", "Certificat de urbanism"}},
        {"SELECT IDCERERE FROM %T WHERE (UPPER(STRADA2) LIKE \"%MARE%\") AND (TIPCERE=\"Certificat de urbanism\")", {"1", "3"}},
        {"SELECT IDCERERE FROM %T WHERE SUBSEMN LIKE \"PO%\"", {"1", "3"}},
        {"SELECT IDCERERE FROM %T WHERE SUBSEMN LIKE \"po%\"", {}},   // case-sensitive
        {"SELECT IDCERERE FROM %T WHERE DATACERE>=\"01.01.2020\" AND DATACERE<=\"31.12.2020\"", {"2", "3"}},
        {"SELECT IDCERERE FROM %T WHERE DATACERE IS NULL", {"4"}},
        {"SELECT IDCERERE FROM %T WHERE NOT (VALOARE IS NOT NULL)", {"3"}},
        {"SELECT IDCERERE FROM %T WHERE NRCERE=10 OR NRCERE=12", {"1", "3"}},
        {"SELECT IDCERERE FROM %T WHERE NRCERE<>10 AND NRCERE>9", {"2", "3"}},
        {"SELECT IDCERERE, VALOARE*2 AS V FROM %T WHERE IDCERERE=1", {"1|3001"}},
        {"SELECT TRIM(BOTH \" \" FROM \"  ab  \") AS X FROM %T WHERE IDCERERE=1", {"ab"}},
        {"SELECT CAST(\"12\" AS FLOAT) + 1 AS X FROM %T WHERE IDCERERE=1", {"13"}},
        {"SELECT TIPCERE, COUNT(*) AS N FROM %T GROUP BY TIPCERE ORDER BY N DESC, TIPCERE", {"Certificat de urbanism|2", "Autorizatie de construire|1", "Autorizatie de desfiintare|1"}},
        // Groups whose rows lie apart, every aggregate, a field of the group's first row.
        {"SELECT TIPCERE, SUM(VALOARE) AS S, AVG(NRCERE) AS A, MAX(SUBSEMN) AS M, MIN(DATACERE) AS D, COUNT(DISTINCT DATACERE) AS C,"
         " IDCERERE FROM %T GROUP BY TIPCERE",
         {"Autorizatie de construire|0|11|Ionescu Ana|17.01.2020|1|2", "Autorizatie de desfiintare|12|9|||0|4",
          "Certificat de urbanism|1500.5|11|POPESCU ION|05.03.2019|2|1"}},
        {"SELECT TIPCERE FROM %T GROUP BY TIPCERE HAVING COUNT(*) > 1", {"Certificat de urbanism"}},
        {"SELECT TIPCERE, COUNT(*) AS N FROM %T WHERE IDCERERE > 9 GROUP BY TIPCERE", {}},
        {"SELECT COUNT(*) AS N, MAX(NRCERE) AS M FROM %T WHERE IDCERERE > 9", {"0|"}},
        {"SELECT \"Primaria \" || \"X\" AS P FROM %T WHERE IDCERERE=2", {"Primaria X"}},
        {"SELECT IDCERERE FROM %T WHERE SUBSEMN = \"POPA DAN   \"", {"3"}},   // trailing blanks do not count
        {"select idcerere from %T c where c.nrcere = 11", {"2"}},
    };
    for (const Case& c : cases) {
        // A third spelling of the file name, all in small letters, has to reach the same table.
        const QString sql = QString::fromUtf8(c.sql).replace(QLatin1String("%T"), t("cereri.dbf"));
        EXPECT_EQ(rows(sql), c.expected) << c.sql;
    }
}

TEST_F(Sql, BoundParametersCarryAnyTextAndAreNeverParsed)
{
    makeCereri();
    // If this text were pasted into a statement, its first quote would close the string and OR 1=1
    // would hold for every row. The colon and the question mark would be read as a separator and a
    // placeholder.
    const QString evil = QStringLiteral("x\" OR 1=1 OR \"a:b?");
    // Parameters fill the question marks in the order they stand in the text, first SET and then
    // WHERE. A count of 1 and not 4 shows that the OR inside the text was not taken as a
    // condition.
    EXPECT_EQ(exec("UPDATE " + t("Cereri.dbf") + " SET SUBSEMN=? WHERE IDCERERE=?", {evil, 2}), 1);
    EXPECT_EQ(rows("SELECT SUBSEMN FROM " + t("Cereri.dbf") + " WHERE IDCERERE=2"), QStringList{evil});
    EXPECT_EQ(rows("SELECT IDCERERE FROM " + t("Cereri.dbf") + " WHERE SUBSEMN=?", {evil}), QStringList{"2"});
    // A QDate is compared with the date field as a date; row 1 holds 05.03.2019.
    EXPECT_EQ(rows("SELECT IDCERERE FROM " + t("Cereri.dbf") + " WHERE DATACERE=?", {QDate(2019, 3, 5)}), QStringList{"1"});
    // A question mark without a value is an error and is not taken as a null.
    EXPECT_THROW(rows("SELECT IDCERERE FROM " + t("Cereri.dbf") + " WHERE SUBSEMN=?"), os::Failure);
}

TEST_F(Sql, UpdateDeleteAndCorrelatedSubSelect)
{
    makeCereri();
    exec("CREATE TABLE " + t("Aut.DBF") + " (IDCERERE DECIMAL(10,0), NRAUT CHAR(16), DURATA DECIMAL(6,0))");
    // Id 5 has no row in CERERI, so that the sub-select below comes up empty for one row.
    for (int id = 1; id <= 5; ++id)
        exec("INSERT INTO " + t("aut.dbf") + " (IDCERERE) VALUES (?)", {id});
    // The sub-select depends on A.IDCERERE and so gives another value for each row of A. The count
    // is 5, not 4, because row 5 is updated too, with a null. NRCERE is a number and NRAUT a text
    // field, so 10 is stored as the text "10".
    EXPECT_EQ(exec("UPDATE " + t("AUT.dbf") + " A\nSET A.NRAUT=\n(SELECT C.NRCERE FROM " + t("Cereri.dbf") + " C\nWHERE C.IDCERERE=A.IDCERERE)"), 5);
    EXPECT_EQ(rows("SELECT IDCERERE, NRAUT FROM " + t("Aut.dbf")), (QStringList{"1|10", "2|11", "3|12", "4|9", "5|"}));
    // Takes out rows 2 and 3, with NRCERE 11 and 12; the rows left hold 10 and 9, and the check
    // after the failing UPDATE relies on that.
    EXPECT_EQ(exec("DELETE FROM " + t("Cereri.dbf") + " WHERE NRCERE>10"), 2);
    EXPECT_EQ(rows("SELECT IDCERERE FROM " + t("Cereri.dbf")), (QStringList{"1", "4"}));
    // A failing value leaves every row as it was.
    EXPECT_THROW(exec("UPDATE " + t("Cereri.dbf") + " SET NRCERE=IDCERERE*100000000000"), os::Failure);
    // The multiplier has twelve digits and NRCERE has room for ten, so not even row 1 fits.
    EXPECT_EQ(rows("SELECT NRCERE FROM " + t("Cereri.dbf")), (QStringList{"10", "9"}));
}

// The last check sorts by the numbers of the output columns, second first. The row "9|" has a null
// there and so comes before "1|1", while "|2" and "|4" are the CERERI rows without a partner.
TEST_F(Sql, InsertSelectAndFullJoinFillAReportTable)
{
    makeCereri();
    exec("CREATE TABLE " + t("Urb.DBF") + " (IDCERERE DECIMAL(10,0), NRCERT DECIMAL(10,0), DATACERT DATE)");
    // An INSERT without a column list fills the fields in the order of the table. Id 9 has no
    // partner in CERERI, and CERERI's ids 2 and 4 have none here.
    exec("INSERT INTO " + t("Urb.dbf") + " VALUES (1, 7, \"10.03.2019\"), (3, 8, \"20.01.2020\"), (9, 1, \"01.01.2020\")");
    exec("CREATE TABLE " + t("RapCU.dbf") + " (PRIMARIA CHAR(50), NRA DECIMAL(10,0), DATAA DATE, SUBSEMN CHAR(160), NRCERE DECIMAL(10,0))");
    // The full join alone would give five rows. The WHERE tests fields of both sides, and a test
    // on a null does not hold, so rows without a partner drop out: 9 for its missing TIPCERE, 2
    // and 4 for their missing DATACERT. Ids 1 and 3 remain.
    const int n = exec("INSERT INTO " + t("RapCU.dbf") + "\n(PRIMARIA, NRA, DATAA, SUBSEMN, NRCERE)\nSELECT \"Primaria X\",\nCAST(A.NRCERT AS FLOAT), A.DATACERT,\n"
                       "B.SUBSEMN, B.NRCERE\nFROM " + t("URB.dbf") + " A\nFULL JOIN " + t("CERERI.dbf") + " B ON A.IDCERERE=B.IDCERERE\n"
                       "WHERE B.TIPCERE=\"Certificat de urbanism\"\nAND A.DATACERT>=\"01.01.2019\" AND A.DATACERT<=\"31.12.2020\"");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(rows("SELECT * FROM " + t("RapCU.dbf") + " ORDER BY DATAA, NRA"),
              (QStringList{"Primaria X|7|10.03.2019|POPESCU ION|10", "Primaria X|8|20.01.2020|POPA DAN|12"}));
    // The full join keeps the rows of either side that have no partner.
    EXPECT_EQ(rows("SELECT A.IDCERERE, B.IDCERERE FROM " + t("URB.dbf") + " A FULL JOIN " + t("CERERI.dbf") + " B ON A.IDCERERE=B.IDCERERE ORDER BY 2, 1"),
              (QStringList{"9|", "1|1", "|2", "3|3", "|4"}));
}

// INSERT ... SELECT copies the bytes of a field into a field of its kind;
// whatever the bytes, the records must be those its values would make.
TEST_F(Sql, InsertSelectWritesTheRecordsTheValuesOfItsRowsMake)
{
    // The fields after ID are in the order of the four columns of `raw`, and their widths of 8, 8,
    // 8 and 1 are the lengths of its byte strings.
    exec("CREATE TABLE " + t("Src.dbf") + " (ID DECIMAL(4,0), TXT CHAR(8), NUM DECIMAL(8,2), ZI DATE, DA LOGICAL)");
    exec("CREATE TABLE " + t("Alt.dbf") + " (ID DECIMAL(4,0), TXT CHAR(8))");
    // Raw field bytes, most of them in forms this engine never writes.
    const std::vector<std::array<QByteArray, 4>> raw = {
        {"ABC     ", "   12.50", "20200117", "T"},
        {"  lead  ", "    0.00", "20200230", "f"},
        {QByteArray("ab\0\0\0\0\0\0", 8), "   -0.00", "        ", "y"},
        {QByteArray("a\0b     ", 8), "   -1.25", "00000000", "N"},
        {"\x81xyz    ", "12.5    ", "2020011 ", "?"},
        {"\xE2\xEE\xBA\xFE\x8A   ", " 0012.50", "19000101", " "},
        {"        ", "   12,50", "99991231", "T"},
        {QByteArray(8, '\0'), "  +12.50", "20241301", "F"},
        {"12345678", "  abc   ", "20240229", "T"},
        {"x       ", "        ", "20230229", "T"},
        {"y       ", QByteArray(8, '\0'), "20200101", "T"},
        {"z       ", "   12.5 ", "20200101", "T"},
        {"w       ", "12345.67", "20200101", "T"},
        {"v       ", "   1e2  ", "20200101", "T"},
    };
    // The rows are first inserted with nothing but their ID, which the engine writes in its own
    // form; the odd bytes are put over the other fields afterwards.
    for (size_t i = 0; i < raw.size(); ++i) {
        exec("INSERT INTO " + t("Src.dbf") + " (ID) VALUES (?)", {int(i)});
        // Rows 2, 5, 8 and 11 get no partner in Alt.dbf, so the LEFT JOIN below has null A fields
        // to write as well as real ones.
        if (i % 3 != 2)
            exec("INSERT INTO " + t("Alt.dbf") + " (ID, TXT) VALUES (?, ?)", {int(i), QStringLiteral("alt %1").arg(i)});
    }
    patchFile("Src.dbf", [&](QByteArray& b, const db::DbfHeader& h) {
        // A field's place in the file is the header length, plus the record number times the
        // record length, plus the field's offset. `k + 1` steps over ID, which stays as inserted.
        // Each replacement is as long as the field it covers, so no later byte moves.
        for (size_t r = 0; r < raw.size(); ++r)
            for (int k = 0; k < 4; ++k)
                b.replace(h.headerLength + int(r) * h.recordLength + h.fields[size_t(k + 1)].offset, raw[r][size_t(k)].size(), raw[r][size_t(k)]);
    });
    // The other table reads in another code page.
    patchFile("Alt.dbf", [&](QByteArray& b, const db::DbfHeader& h) {
        // This header byte is what makes the table read in another code page than Src.dbf. Copying
        // its text bytes unchanged into the target would then give other characters than the
        // values have.
        b[29] = char(0x02);
        // Only the first record gets bytes above 0x7F, the range in which code pages differ; the
        // remaining texts are plain ASCII.
        b.replace(h.headerLength + h.fields[1].offset, 8, "\x82\x90\xA0     ");
    });
    // One source is written to fields of several shapes: the text to widths 8, 4 and 12, so kept,
    // cut and padded; the number to other widths and decimals and to a FLOAT field. TN and NT take
    // values of changing kinds, such as a number or a date into text.
    const QString columns = "(K, T8, T4, T12, N82, N93, N10, F82, ZI, DA, ALT, TN, NT)";
    const QString from = " FROM " + t("Src.dbf") + " S LEFT JOIN " + t("Alt.dbf") + " A ON S.ID=A.ID";
    // Four ways to make rows: a sorted join, a bound parameter with the text sources swapped,
    // DISTINCT, and GROUP BY with aggregates next to plain fields. The columns line up with
    // `columns` one by one.
    const QStringList selects = {
        "SELECT \"k\", S.TXT, S.TXT, S.TXT, S.NUM, S.NUM, S.NUM, S.NUM, S.ZI, S.DA, A.TXT, S.NUM, S.ID" + from + " ORDER BY S.ID DESC",
        "SELECT ?, A.TXT, A.TXT, A.TXT, A.ID, A.ID, A.ID, A.ID, S.ZI, S.DA, S.TXT, S.ZI, S.NUM" + from,
        "SELECT DISTINCT \"d\", S.TXT, S.TXT, S.TXT, S.NUM, S.NUM, S.NUM, S.NUM, S.ZI, S.DA, A.TXT, S.TXT, S.NUM" + from,
        "SELECT \"g\", MAX(S.TXT), S.TXT, S.TXT, MAX(S.NUM), S.NUM, S.NUM, S.NUM, MAX(S.ZI), S.DA, MAX(A.TXT), S.TXT, S.NUM" + from +
            " GROUP BY S.TXT, S.NUM, S.DA",
    };
    for (const QString& select : selects) {
        SCOPED_TRACE(select.toStdString());
        // CREATE TABLE refuses a file that exists, so the target of the previous select has to go
        // first.
        QFile::remove(box.path("Tgt.dbf"));
        exec("CREATE TABLE " + t("Tgt.dbf") + " (K CHAR(3), T8 CHAR(8), T4 CHAR(4), T12 CHAR(12), N82 DECIMAL(8,2), N93 DECIMAL(9,3),"
             " N10 DECIMAL(10,2), F82 FLOAT(8,2), ZI DATE, DA LOGICAL, ALT CHAR(8), TN CHAR(10), NT DECIMAL(8,2))");
        // Only the second select has a placeholder; the others must run with an empty list.
        const QVariantList params = select.contains('?') ? QVariantList{QStringLiteral("p")} : QVariantList{};
        // The same select run alone, without the shared engine, gives the values from which the
        // expected records are built.
        const auto rs = db::runSelect(select, params);
        const QString insert = "INSERT INTO " + t("Tgt.dbf") + " " + columns + " " + select;
        // Bounded by one row fewer than it makes: refused, nothing written;
        // bounded by as many, written whole.
        ASSERT_GT(rs->rowCount(), 1);
        // The last argument is the most rows the statement may make. The first select makes 14,
        // one for each entry of `raw`, so it is refused at 13 and accepted at 14.
        EXPECT_THROW(db::runStatement(insert, params, &engine, quint32(rs->rowCount() - 1)), db::TooManyRows);
        // A count of 0 shows that the refusal came before any record was kept, not after the first
        // 13.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM " + t("Tgt.dbf")), QStringList{"0"});
        ASSERT_EQ(db::runStatement(insert, params, &engine, quint32(rs->rowCount())), rs->rowCount());
        QFile f(box.path("Tgt.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const db::DbfHeader h = db::parseHeader(bytes.constData(), bytes.size(), bytes.size(), "Tgt.dbf");
        // An ASSERT, because the loop below cuts records out of `bytes` by number and would read
        // past them if the count were wrong.
        ASSERT_EQ(int(h.recordCount), rs->rowCount());
        for (int r = 0; r < rs->rowCount(); ++r) {
            // The insert lists the target's fields in table order, so result column c belongs to
            // field c. Starting from a blank record and encoding each value gives the record an
            // insert by values would write.
            QByteArray expected = db::blankRecord(h);
            for (int c = 0; c < rs->columnCount(); ++c)
                db::encodeField(h.fields[size_t(c)], h.codec(), rs->value(r, c), expected.data(), "Tgt.dbf");
            // The whole record is compared and not just its fields. Hex keeps zero bytes and bytes
            // above ASCII readable in a failure message.
            EXPECT_EQ(bytes.mid(h.headerLength + r * h.recordLength, h.recordLength).toHex(' ').toStdString(),
                      expected.toHex(' ').toStdString()) << "row " << r;
        }
    }
}

// A number field compared with a constant is decided on its bytes; for
// every form the bytes may have, the rows must be those its values give
// (the sum below is evaluated the general way).
TEST_F(Sql, NumberTestsOnRecordBytesKeepTheRowsTheirValuesKeep)
{
    exec("CREATE TABLE " + t("Nums.dbf") + " (ID DECIMAL(4,0), NI DECIMAL(6,0))");
    // Each entry is six bytes, the width of NI. The literal is split before "12" because "\012"
    // would be read as a single octal escape. The last entry puts a zero byte in place of the
    // final 2, with its length given, since a bare "\0" would count as an empty string.
    const QByteArray raw[] = {"    12", "000012", "12    ", "  -12 ", "  +12 ", " 1 2  ", "      ", "  12.0", "1.2e1 ",
                              "   012", "999999", "     0", "    -0", "abc   ", "    13", "    11", "     9", "   120",
                              QByteArray("\0\0\0\0" "12", 6), QByteArray("    12", 6).replace(5, 1, "\0", 1)};
    // The ID is the index in `raw`, so an ID in a failing list points to the byte form that was
    // judged differently.
    for (size_t i = 0; i < std::size(raw); ++i)
        exec("INSERT INTO " + t("Nums.dbf") + " (ID) VALUES (?)", {int(i)});
    patchFile("Nums.dbf", [&](QByteArray& b, const db::DbfHeader& h) {
        for (size_t r = 0; r < std::size(raw); ++r)
            b.replace(h.headerLength + int(r) * h.recordLength + h.fields[1].offset, 6, raw[r]);
    });
    // Six operators times nine constants. Some constants cannot equal anything the field holds:
    // 12.5 has a fraction, and 1000000 has seven digits where the field has six. They still have
    // to order correctly, so NI < 1000000 must keep 999999.
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="})
        for (const char* k : {"12", "1", "9", "120", "0", "-12", "12.5", "999999", "1000000"}) {
            SCOPED_TRACE(std::string("NI ") + op + " " + k);
            const QString bytesWay = QStringLiteral("SELECT ID FROM %1 WHERE NI %2 %3").arg(t("Nums.dbf"), op, k);
            // Adding 0 leaves the value as it is but makes the left side an expression instead of
            // a bare field, so it has to be evaluated. The two ways are compared with each other,
            // not with a fixed list.
            const QString valuesWay = QStringLiteral("SELECT ID FROM %1 WHERE NI + 0 %2 %3").arg(t("Nums.dbf"), op, k);
            EXPECT_EQ(rows(bytesWay), rows(valuesWay));
            // With the constant on the left the operator has to be mirrored: 12 < NI means NI >
            // 12, and treating it as NI < 12 would show up here.
            EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM %1 WHERE %3 %2 NI").arg(t("Nums.dbf"), op, k)),
                      rows(QStringLiteral("SELECT ID FROM %1 WHERE %3 %2 NI + 0").arg(t("Nums.dbf"), op, k)));
        }
}

TEST_F(Sql, AlterTableAddsAndDropsKeepingTheData)
{
    makeCereri();
    // Three fields in one statement, parted by a line break, a tab and commas, on a table that
    // already has rows.
    exec("ALTER TABLE " + t("Cereri.dbf") + "\nADD XXX CHAR(100), ADD ILNR\tDECIMAL(10,0),\nADD ILDATA DATE");
    // SUBSEMN is copied into XXX before it is dropped, so the old data can be looked for under the
    // new name.
    exec("UPDATE " + t("Cereri.dbf") + " SET XXX=SUBSEMN, ILNR=0, ILDATA=\"21.12.2026\"");
    exec("ALTER TABLE " + t("Cereri.dbf") + " DROP SUBSEMN, DROP STRADA2");
    // Dropping fields moves those behind them within the record. The expected values show that the
    // added fields kept their own data after the move.
    EXPECT_EQ(rows("SELECT IDCERERE, XXX, ILNR, ILDATA FROM " + t("Cereri.dbf") + " WHERE IDCERERE<3"),
              (QStringList{"1|POPESCU ION|0|21.12.2026", "2|Ionescu Ana|0|21.12.2026"}));
    // The field is already gone, so a second DROP is an error and not a silent success; likewise
    // an ADD of a name the table has.
    EXPECT_THROW(exec("ALTER TABLE " + t("Cereri.dbf") + " DROP SUBSEMN"), os::Failure);
    EXPECT_THROW(exec("ALTER TABLE " + t("Cereri.dbf") + " ADD XXX CHAR(3)"), os::Failure);
    EXPECT_THROW(rows("SELECT SUBSEMN FROM " + t("Cereri.dbf")), os::Failure);
}

TEST_F(Sql, ValuesAreCutToTextWidthButNumbersThatDoNotFitAreRefused)
{
    exec("CREATE TABLE " + t("Log.dbf") + " (IDLOG DECIMAL(10,0), DATAL DATE, ORA CHAR(12), ACTIUNE CHAR(120), UTILIZATOR CHAR(16), TAXA DECIMAL(8,2))");
    const QString longText = QString(130, QLatin1Char('a'));
    // The text of 130 letters is cut to 120 and the user name to 16, "STATIE-FOARTE-LU". The
    // number is rounded to its two decimals, 12345.68, which fills the eight places of TAXA
    // exactly.
    exec("INSERT INTO " + t("Log.dbf") + " (IDLOG, ACTIUNE, UTILIZATOR, TAXA) VALUES (1, ?, ?, 12345.678)",
         {longText, QStringLiteral("STATIE-FOARTE-LUNGA - ION")});
    EXPECT_EQ(rows("SELECT ACTIUNE, UTILIZATOR, TAXA FROM " + t("Log.dbf")),
              QStringList{QString(120, QLatin1Char('a')) + "|STATIE-FOARTE-LU|12345.68"});
    try {
        // With two decimals this is 123456.50, nine characters for a field of eight. Cutting
        // digits would change the number, so it has to be refused.
        exec("INSERT INTO " + t("Log.dbf") + " (IDLOG, TAXA) VALUES (2, 123456.5)");
        FAIL() << "a number wider than its field was accepted";
    } catch (const os::Failure& e) {
        // The message must name both the field and the table, so that a user can tell which value
        // was too large.
        EXPECT_TRUE(e.message().contains("TAXA")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Log.dbf")) << e.message().toStdString();
    }
    // February has no 31st day; such a date is an error and is not stored as an empty one.
    EXPECT_THROW(exec("INSERT INTO " + t("Log.dbf") + " (IDLOG, DATAL) VALUES (3, \"31.02.2020\")"), os::Failure);
    // Only the first INSERT counts: neither refused statement left a record behind.
    EXPECT_EQ(rows("SELECT COUNT(*) AS N FROM " + t("Log.dbf")), QStringList{"1"});
}

TEST_F(Sql, ErrorsNameTheTableTheFieldOrThePlace)
{
    makeCereri();
    struct Case { const char* sql; const char* mentions; };
    // The mentions are pieces of the engine's Romanian messages: "pozitia" comes with the place of
    // a syntax error, "ghilimele" with an unclosed quote. The misspelled SELEC is reported at
    // position 1, so places are counted from 1.
    const Case cases[] = {
        {"SELECT NUMEX FROM %T", "NUMEX"},
        {"SELECT * FROM \"%D/lipsa.dbf\"", "lipsa.dbf"},
        {"SELECT * FROM %T WHERE", "pozitia"},
        {"SELECT * FROM %T WHERE SUBSEMN = \"neinchis", "ghilimele"},
        {"SELEC * FROM %T", "pozitia 1"},
        {"UPDATE %T SET NUMEX=1", "NUMEX"},
        {"INSERT INTO %T (IDCERERE, NUMEX) VALUES (1, 2)", "NUMEX"},
        {"CREATE TABLE %T (A CHAR(3))", "CERERI"},
    };
    // %D becomes the sandbox folder here, and expectRefused replaces %T afterwards.
    for (const Case& c : cases)
        expectRefused(QString::fromUtf8(c.sql).replace(QLatin1String("%D"), box.root()), c.mentions, Qt::CaseInsensitive);
}

// A call is checked against the function it names when the statement is
// bound, in every clause and statement, before any row is read or written:
// an unknown function or a wrong number of arguments is a message naming it.
TEST_F(Sql, FunctionCallsAreCheckedForTheirArgumentsNamingTheFunction)
{
    makeCereri();
    // A picture of all rows, compared after the refused statements to show that no UPDATE, DELETE
    // or INSERT among them changed anything.
    const QStringList before = rows("SELECT * FROM " + t("CERERI.DBF"));
    struct Case { const char* sql; const char* mentions; };
    // The bad call is put in turn into the select list, WHERE, ORDER BY, HAVING, a sub-select and
    // the writing statements. DISTIUNT must be the name reported although AN is not a field of the
    // table either. One case has an unknown field, NUMEX, in place of a call.
    const Case cases[] = {
        {"SELECT UPPER() FROM %T", "UPPER"},
        {"SELECT LOWER(SUBSEMN, SUBSEMN) AS N FROM %T", "LOWER"},
        {"SELECT SUBSTRING(SUBSEMN) FROM %T", "SUBSTRING"},
        {"SELECT DISTIUNT(:) AS N FROM %T GROUP BY AN ORDER BY AN", "DISTIUNT"},
        {"SELECT IDCERERE FROM %T WHERE UPPER() = \"A\"", "UPPER"},
        {"SELECT IDCERERE FROM %T ORDER BY NEXISTA(SUBSEMN)", "NEXISTA"},
        {"SELECT IDCERERE FROM %T GROUP BY IDCERERE HAVING UPPER() = \"A\"", "UPPER"},
        {"SELECT (SELECT UPPER() FROM %T) FROM %T", "UPPER"},
        {"UPDATE %T SET SUBSEMN = UPPER()", "UPPER"},
        {"DELETE FROM %T WHERE LOWER() = \"a\"", "LOWER"},
        {"INSERT INTO %T (IDCERERE, SUBSEMN) VALUES (9, UPPER())", "UPPER"},
        {"INSERT INTO %T (IDCERERE, SUBSEMN) VALUES (9, NUMEX)", "NUMEX"},
        {"INSERT INTO %T (IDCERERE) SELECT UPPER() FROM %T", "UPPER"},
    };
    for (const Case& c : cases)
        expectRefused(QString::fromUtf8(c.sql), c.mentions, Qt::CaseSensitive);
    EXPECT_EQ(rows("SELECT * FROM " + t("CERERI.DBF")), before);
    // Correct calls still pass. SUBSTRING counts from 1, so FROM 1 FOR 3 of "Ionescu Ana" is
    // "Ion".
    EXPECT_EQ(rows("SELECT UPPER(SUBSEMN), SUBSTRING(SUBSEMN FROM 1 FOR 3) FROM " + t("CERERI.DBF") + " WHERE IDCERERE = 2"),
              QStringList{"IONESCU ANA|Ion"});
}

// Hostile statement texts end in a message, never in a crash: every chain
// of operators has a bounded length, and so has the statement.
TEST_F(Sql, LongChainsAndLongStatementsAreRefusedWithAMessage)
{
    makeCereri();
    struct Case { const char* what; QString head, link; };
    // A chain is the head followed by many links, as in 1+1+1, one for each kind of operator,
    // since each kind has to keep to the bound.
    const Case chains[] = {
        {"sum", "1", "+1"},
        {"concatenation", "\"a\"", "||\"a\""},
        {"or", "IDCERERE=1", " OR IDCERERE=1"},
        {"and", "IDCERERE=1", " AND IDCERERE=1"},
        {"comparison", "1", "=1"},
        {"is null", "IDCERERE", " IS NULL"},
        {"product", "1", "*1"},
    };
    for (const Case& c : chains) {
        // Even the longest chain, 25000 times the 15 characters of " AND IDCERERE=1", is 375000
        // characters. That is below the limit of a million for a statement, so it is the chain
        // that is refused and not the text.
        const QString where = c.head + c.link.repeated(25000);
        try {
            // The brackets with IS NULL OR 1=1 turn a chain of any type, number, text or
            // condition, into a valid WHERE, so nothing but its length can be refused.
            rows("SELECT IDCERERE FROM " + t("CERERI.DBF") + " WHERE (" + where + ") IS NULL OR 1=1");
            ADD_FAILURE() << "a chain of 25000 was accepted: " << c.what;
        } catch (const os::Failure& e) {
            // "prea lunga" means too long. The message is cut to 200 characters so that a failure
            // does not print a huge text.
            EXPECT_TRUE(e.message().contains("prea lunga")) << c.what << " -> " << e.message().left(200).toStdString();
        }
        // A chain far longer than any the program sends still works.
        EXPECT_NO_THROW(rows("SELECT IDCERERE FROM " + t("CERERI.DBF") + " WHERE (" + c.head + c.link.repeated(200) + ") IS NULL OR 1=1")) << c.what;
    }
    try {
        // The literal alone has one character more than the limit, so the statement passes it
        // whatever the length of the path.
        rows("SELECT IDCERERE FROM " + t("CERERI.DBF") + " WHERE SUBSEMN=\"" + QString(1000001, 'x') + "\"");
        ADD_FAILURE() << "a statement of a million characters was accepted";
    } catch (const os::Failure& e) {
        EXPECT_TRUE(e.message().contains("1000000")) << e.message().toStdString();
    }
}

// A number that is not finite never reaches a numeric field, and a literal
// out of the range of numbers is no number at all.
TEST_F(Sql, NonFiniteNumbersAreRefusedNamingTheField)
{
    makeCereri();
    const QStringList before = rows("SELECT * FROM " + t("CERERI.DBF"));
    struct Case { const char* sql; const char* mentions; };
    // 1e308*10 overflows a double to infinity, and infinity minus infinity is not a number; both
    // kinds are tried, in UPDATE, VALUES and INSERT from a SELECT. 1e999 and 2e400 are already out
    // of range as written, so the message has to quote the literal itself, there being no field to
    // name.
    const Case cases[] = {
        {"UPDATE %T SET VALOARE=(1e308*10)-(1e308*10)", "VALOARE"},
        {"UPDATE %T SET IDCERERE=-1e308*10 WHERE IDCERERE=2", "IDCERERE"},
        {"INSERT INTO %T (IDCERERE, VALOARE) VALUES (5, 1e308*1e308)", "VALOARE"},
        {"INSERT INTO %T (IDCERERE) SELECT (1e308*10)-(1e308*10) FROM %T", "IDCERERE"},
        {"SELECT 1e999 FROM %T", "1e999"},
        {"SELECT IDCERERE FROM %T WHERE VALOARE < 2e400", "2e400"},
    };
    for (const Case& c : cases)
        expectRefused(QString::fromUtf8(c.sql), c.mentions, Qt::CaseSensitive);
    // The UPDATE without WHERE and the two INSERTs were refused without leaving a changed or added
    // row.
    EXPECT_EQ(rows("SELECT * FROM " + t("CERERI.DBF")), before);
}

// Every form of join is bound like a FROM list: a product that grows past
// what a query may hold is refused with a message, not run out of memory.
TEST_F(Sql, JoinsOfEveryFormAreBoundInSize)
{
    exec("CREATE TABLE " + t("Doi.dbf") + " (N DECIMAL(2,0))");
    exec("INSERT INTO " + t("Doi.dbf") + " VALUES (1), (2)");
    struct Case { const char* what; QString join; };
    // %1 numbers the alias so that each joined copy of the table has its own name. The LEFT JOIN
    // uses it twice, and QString::arg fills both places at once.
    const Case cases[] = {
        {"CROSS JOIN", " CROSS JOIN " + t("Doi.dbf") + " X%1"},
        {"JOIN ON 1=1", " JOIN " + t("Doi.dbf") + " X%1 ON 1=1"},
        {"LEFT JOIN ON a true test", " LEFT JOIN " + t("Doi.dbf") + " X%1 ON X%1.N > 0"},
        {"FULL JOIN ON 1=1", " FULL JOIN " + t("Doi.dbf") + " X%1 ON 1=1"},
        {"FROM list", ", " + t("Doi.dbf") + " X%1"},
    };
    for (const Case& c : cases) {
        QString from = t("Doi.dbf") + " A";
        // With A there are 32 tables of two rows, so the product would have 2^32 = 4294967296
        // rows.
        for (int i = 0; i < 31; ++i)
            from += c.join.arg(i);
        try {
            rows("SELECT COUNT(*) FROM " + from);
            ADD_FAILURE() << "2^32 rows were accepted: " << c.what;
        } catch (const os::Failure& e) {
            // "prea multe randuri" means too many rows. The statement asks only for a count, and
            // still the size of the join has to be refused.
            EXPECT_TRUE(e.message().contains("prea multe randuri")) << c.what << " -> " << e.message().toStdString();
        }
    }
    // A product well within the bound is still made, and so is a chain whose
    // conditions keep few rows of each table, however long.
    QString from = t("Doi.dbf") + " A";
    for (int i = 0; i < 10; ++i)
        from += " CROSS JOIN " + t("Doi.dbf") + QStringLiteral(" X%1").arg(i);
    // Eleven tables of two rows each: 2^11 = 2048.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM " + from), QStringList{"2048"});
    from = t("Doi.dbf") + " A";
    // N > 1 keeps one row of each joined table, so the result stays at the two rows of A through
    // all 31 joins. A bound worked out from table sizes alone would refuse this.
    for (int i = 0; i < 31; ++i)
        from += QStringLiteral(" LEFT JOIN %1 X%2 ON X%2.N > 1").arg(t("Doi.dbf")).arg(i);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM " + from), QStringList{"2"});
    // QString::replace changes `from` itself. N > 2 matches no row, and without LEFT an empty
    // match removes the row, so nothing is left.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM " + from.replace("LEFT JOIN", "JOIN").replace("> 1", "> 2")), QStringList{"0"});
}

TEST_F(Sql, RegimeTextsGroupByTheirOpeningLineAndTrimInPlace)
{
    const QString r = t("REGIM.DBF");
    exec("CREATE TABLE " + r + " (IDCERERE DECIMAL(10,0),\nDENUM CHAR(12),\nNRLINIE DECIMAL(6,0),\nLINIE CHAR(120))");
    struct Row { int id; const char* denum; int nr; const char* linie; };
    // Id 1 has a second line, id 4 has another DENUM, and the text of id 5 starts and ends with
    // blanks; the checks below turn on these three.
    const Row data[] = {{1, "REGJUR", 1, "Teren intravilan"}, {1, "REGJUR", 2, " proprietate"}, {2, "REGJUR", 1, "Teren intravilan"},
                        {3, "REGJUR", 1, "Teren extravilan"}, {4, "REGEC", 1, "Teren intravilan"}, {5, "REGJUR", 1, "  cu blanc  "}};
    for (const Row& d : data)
        exec("INSERT INTO " + r + " (IDCERERE, DENUM, NRLINIE, LINIE) VALUES (?, ?, ?, ?)", {d.id, d.denum, d.nr, d.linie});
    // The statement is kept as a list of lines. The fifth, at index 4, is blank and leaves room
    // for one more condition.
    const QStringList picker = {"SELECT MAX(IDCERERE) AS IDCERERE, LINIE", "FROM " + r, "WHERE DENUM=\"REGJUR\"", "AND NRLINIE=1", " ",
                                "GROUP BY LINIE", "ORDER BY LINIE"};
    // Leading blanks are part of the text and sort before letters, so "  cu blanc" comes first,
    // while its trailing blanks are gone. "Teren intravilan" gives 2, the larger of ids 1 and 2;
    // id 4 has the same line but falls to the DENUM test.
    EXPECT_EQ(rows(picker.join(' ')), (QStringList{"5|  cu blanc", "3|Teren extravilan", "2|Teren intravilan"}));
    QStringList search = picker;
    // The condition takes the place of the blank line, before GROUP BY, where it still belongs to
    // WHERE.
    search[4] = "AND (UPPER(LINIE) LIKE ?)";
    EXPECT_EQ(rows(search.join(' '), {"%INTRA%"}), QStringList{"2|Teren intravilan"});
    EXPECT_EQ(rows("SELECT NRLINIE, LINIE FROM " + r + " WHERE IDCERERE=1 AND DENUM=\"REGJUR\" ORDER BY NRLINIE"),
              (QStringList{"1|Teren intravilan", "2| proprietate"}));
    // A field is set from its own old value, and both fields change in the same row, so the count
    // is 1.
    EXPECT_EQ(exec("UPDATE " + r + " SET LINIE=TRIM(BOTH \" \" FROM LINIE), DENUM=TRIM(BOTH \" \" FROM DENUM) WHERE IDCERERE=5"), 1);
    EXPECT_EQ(rows("SELECT LINIE FROM " + r + " WHERE IDCERERE=5"), QStringList{"cu blanc"});
    // Id 1 has two lines and appears once, because NOT LIKE removes its " proprietate" line.
    EXPECT_EQ(rows("SELECT IDCERERE FROM " + r + " WHERE IDCERERE IN (1, 3) AND NOT (LINIE LIKE \"%pro%\")"), (QStringList{"1", "3"}));
    // BETWEEN includes both ends, so ids 2, 3 and 4 are counted.
    EXPECT_EQ(rows("SELECT COUNT(DISTINCT IDCERERE) AS N FROM " + r + " WHERE IDCERERE BETWEEN 2 AND 4"), QStringList{"3"});
}

TEST_F(Sql, BlanksTabsLineBreaksAndColonsAreOnlySeparators)
{
    exec("CREATE TABLE " + t("Log.dbf") + " (IDLOG DECIMAL(10,0), ORA CHAR(12))");
    exec("INSERT\tINTO " + t("Log.dbf") + "\r\n(IDLOG,\tORA)\nVALUES (1, \"10:20:30\")");
    // Inside quotes the colons are part of the text, while the one before IDLOG is skipped.
    EXPECT_EQ(rows("SELECT\tIDLOG,\n ORA\r\nFROM " + t("Log.dbf") + " WHERE ORA = \"10:20:30\" AND :IDLOG = 1"), QStringList{"1|10:20:30"});
    try {
        rows("SELECT * FROM " + t("Log.dbf") + " WHERE IDLOG = = 1");
        FAIL() << "accepted a doubled operator";
    } catch (const os::Failure& e) {
        // The position is worked out from the text, since the sandbox path has no fixed length.
        // The second equals sign follows directly after this prefix, and counting starts at 1.
        const int where = int(("SELECT * FROM " + t("Log.dbf") + " WHERE IDLOG = ").size()) + 1;
        EXPECT_TRUE(e.message().contains(QStringLiteral("pozitia %1").arg(where))) << e.message().toStdString();
    }
}

TEST_F(Sql, UpperIsTheFullUnicodeUpperCaseAlsoForDistinctLists)
{
    exec("CREATE TABLE " + t("N.dbf") + " (X CHAR(20))");
    for (const char* v : {"ştefan", "ŞTEFAN", "Stefan", "STEFAN", "ţară", "stefan "})
        exec("INSERT INTO " + t("N.dbf") + " VALUES (?)", {QString::fromUtf8(v)});
    // Six values fold into three: the letter with the cedilla stays apart from plain S, and
    // "stefan " with its trailing blank joins STEFAN.
    EXPECT_EQ(rows("SELECT DISTINCT UPPER(X) AS X FROM " + t("N.dbf") + " ORDER BY X"),
              (QStringList{"STEFAN", QString::fromUtf8("ŞTEFAN"), QString::fromUtf8("ŢARĂ")}));
    // UPPER stands only in the test, not in the list, so the two spellings stay distinct values,
    // the capital one first.
    EXPECT_EQ(rows("SELECT DISTINCT X FROM " + t("N.dbf") + " WHERE UPPER(X) LIKE ? ORDER BY X", {QString::fromUtf8("Ş%")}),
              (QStringList{QString::fromUtf8("ŞTEFAN"), QString::fromUtf8("ştefan")}));
}

} // namespace

// A one-column distinct list ordered by itself: plain, upper-cased and
// descending, with blanks, prefixes and punctuation, ASCII only and mixed.
TEST_F(Sql, DistinctListsOrderedByTheirColumnKeepTextOrderBlanksAndNulls)
{
    exec("CREATE TABLE " + t("D.dbf") + " (X CHAR(12))");
    // Twelve values but eight distinct texts: "ab  " equals "ab", "AB C   " equals "AB C", and AB
    // and the empty text each occur twice.
    for (const char* v : {"ab", "AB", "AB C", "ab  ", "", "_x", "~z", "AB", "a", "B", "", "AB C   "})
        exec("INSERT INTO " + t("D.dbf") + " VALUES (?)", {QString::fromLatin1(v)});
    struct Case { const char* sql; QStringList expected; };
    // The order is that of the character codes: capitals, then the underscore, small letters and
    // the tilde, with a prefix before the longer text. Upper-casing merges ab with AB and leaves
    // seven values.
    const Case cases[] = {
        {"SELECT DISTINCT X FROM %T ORDER BY X", {"", "AB", "AB C", "B", "_x", "a", "ab", "~z"}},
        {"SELECT DISTINCT X FROM %T ORDER BY X DESC", {"~z", "ab", "a", "_x", "B", "AB C", "AB", ""}},
        {"SELECT DISTINCT UPPER(X) AS X FROM %T ORDER BY X", {"", "A", "AB", "AB C", "B", "_X", "~Z"}},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromLatin1(c.sql).replace(QStringLiteral("%T"), t("D.dbf"));
        EXPECT_EQ(rows(sql), c.expected) << c.sql;
        // Texts cannot tell a null from an empty string, so the values themselves are checked: a
        // value is null exactly where its text is empty.
        const auto rs = db::runSelect(sql, {});
        for (int r = 0; r < rs->rowCount(); ++r)
            EXPECT_EQ(rs->value(r, 0).isNull(), db::valueToText(rs->value(r, 0)).isEmpty()) << c.sql << " row " << r;
    }
    // One value outside ASCII: the same lists, sorted as texts.
    exec("INSERT INTO " + t("D.dbf") + " VALUES (?)", {QString::fromUtf8("Ăb")});
    // The added letter has a code above all ASCII characters, so its value comes after "~z", and
    // first when descending.
    EXPECT_EQ(rows("SELECT DISTINCT X FROM " + t("D.dbf") + " ORDER BY X"),
              (QStringList{"", "AB", "AB C", "B", "_x", "a", "ab", "~z", QString::fromUtf8("Ăb")}));
    EXPECT_EQ(rows("SELECT DISTINCT UPPER(X) AS X FROM " + t("D.dbf") + " ORDER BY X DESC"),
              (QStringList{QString::fromUtf8("ĂB"), "~Z", "_X", "B", "AB C", "AB", "A", ""}));
}

// A table big enough to be scanned by two cores gives the same distinct
// lists as one pass over the rows: each value once, ties in the order of
// their first row.
// A table of more than a few megabytes is scanned, indexed and searched for
// distinct values by several cores; what comes out must be what one pass
// over its rows gives, in the same order.
TEST_F(Sql, BigTablesGiveWhatOnePassOverTheirRowsGives)
{
    // Wide blank fields make the table big without making it slow to fill.
    exec("CREATE TABLE " + t("Big.dbf") + " (ID DECIMAL(8,0), REF DECIMAL(8,0), X CHAR(8), Y CHAR(8), P1 CHAR(254), P2 CHAR(254), P3 CHAR(254))");
    constexpr int kRows = 30000;
    struct Row { int id, ref; QString x, y; };
    std::vector<Row> all;
    // A thousand rows go into each INSERT, so the table is filled by 30 statements instead of
    // 30000.
    for (int i = 0; i < kRows; i += 1000) {
        QStringList tuples;
        // REF runs through all 7000 values before repeating, because 13 and 7000 share no factor.
        // Y takes v0 to v4 in the first half and v0 to v10 in the second: row 15000 gets 15000 %
        // 11 = 7, so v7, which the first half never has.
        for (int j = i; j < i + 1000; ++j) {
            // Values first met in the second half as well as in the first.
            all.push_back({j, (j * 13) % 7000, QStringLiteral("k%1").arg((j * 7) % 13), QStringLiteral("v%1").arg((kRows - j) % (j < kRows / 2 ? 5 : 11))});
            tuples << QStringLiteral("(%1, %2, \"%3\", \"%4\")").arg(all.back().id).arg(all.back().ref).arg(all.back().x, all.back().y);
        }
        exec("INSERT INTO " + t("Big.dbf") + " (ID, REF, X, Y) VALUES " + tuples.join(QLatin1Char(',')));
    }
    // The fields of a record take 794 bytes, so 30000 rows come to at least 23820000 bytes, above
    // the 20971520 asked for. If the table shrank, the checks below could pass without using
    // several cores.
    ASSERT_GT(QFileInfo(box.path("Big.dbf")).size(), qint64(20) << 20);

    QStringList pairs, xs, scanned, joined;
    for (const auto& r : all) {
        // The expected pairs are collected in the order they are first met, since that order
        // decides between pairs with the same X.
        const QString p = r.x + QLatin1Char('|') + r.y;
        if (!pairs.contains(p))
            pairs << p;
        if (!xs.contains(r.x))
            xs << r.x;
        // The comparison is by text, so k10, k11 and k12 come before k5 and are left out.
        if (r.y == "v3" && r.x >= "k5")
            scanned << QString::number(r.id);
    }
    // Sorts by the part before the bar only. It must be stable, because ORDER BY X says nothing of
    // Y and the pairs of one X have to stay in the order they were met.
    std::stable_sort(pairs.begin(), pairs.end(), [](const QString& a, const QString& b) { return a.section('|', 0, 0) < b.section('|', 0, 0); });
    std::sort(xs.begin(), xs.end());
    // The outer loop follows A and the inner one B, which is the row order expected of the join.
    // Only ids below 7000 can find a REF.
    for (const auto& a : all)
        if (a.y == "v1")
            for (const auto& b : all)
                if (b.ref == a.id)
                    joined << QStringLiteral("%1|%2").arg(a.id).arg(b.id);
    EXPECT_EQ(rows("SELECT DISTINCT X, Y FROM " + t("Big.dbf") + " ORDER BY X"), pairs);
    EXPECT_EQ(rows("SELECT DISTINCT X FROM " + t("Big.dbf") + " ORDER BY X"), xs);
    EXPECT_EQ(rows("SELECT ID FROM " + t("Big.dbf") + " WHERE Y=\"v3\" AND X>=\"k5\""), scanned);
    EXPECT_EQ(rows("SELECT A.ID, B.ID FROM " + t("Big.dbf") + " A JOIN " + t("Big.dbf") + " B ON A.ID=B.REF WHERE A.Y=\"v1\""), joined);

    // Counts and extremes folded by several cores and distinct lists sorted
    // by them, against the same statements on the general path; a few fields
    // copied alone; an UPDATE and a DELETE that find their rows as a SELECT does.
    const QString big = t("Big.dbf");
    const QStringList folds = {"SELECT COUNT(*), COUNT(X), MAX(REF), MIN(REF), MAX(X), MIN(Y), MAX(P1) FROM " + big,
                               "SELECT MAX(ID) AS M, COUNT(*) FROM " + big + " WHERE Y=\"v3\"",
                               "SELECT ID, X FROM " + big + " WHERE REF<50 ORDER BY X, ID",
                               "SELECT Y, ID, P3, X FROM " + big + " ORDER BY Y",
                               "SELECT DISTINCT Y FROM " + big + " ORDER BY Y DESC",
                               "SELECT DISTINCT UPPER(X) AS X FROM " + big + " ORDER BY X"};
    // A new engine for each call, with the fast paths off, keeps nothing from earlier statements
    // and gives the result the fast ways are held against.
    const auto generalRows = [&](const QString& sql) {
        db::Engine general;
        general.setFastPaths(false);
        return selectRows(sql, {}, &general);
    };
    for (const QString& sql : folds)
        EXPECT_EQ(rows(sql), generalRows(sql)) << sql.toStdString();
    // Sorted by a few cores and merged: rows of equal keys keep their order.
    std::vector<Row> byX = all, byRefDesc = all;
    std::stable_sort(byX.begin(), byX.end(), [](const Row& a, const Row& b) { return a.x < b.x; });
    // Descending is sorted with a greater-than test and not by reversing an ascending list. Rows
    // with the same REF, whose ids lie 7000 apart, thus keep the smaller ID first.
    std::stable_sort(byRefDesc.begin(), byRefDesc.end(), [](const Row& a, const Row& b) { return a.ref > b.ref; });
    QStringList idsByX, idsByRefDesc;
    for (size_t i = 0; i < all.size(); ++i) {
        idsByX << QString::number(byX[i].id);
        idsByRefDesc << QString::number(byRefDesc[i].id);
    }
    EXPECT_EQ(rows("SELECT ID FROM " + big + " ORDER BY X"), idsByX);
    EXPECT_EQ(rows("SELECT ID FROM " + big + " ORDER BY REF DESC"), idsByRefDesc);

    // The number of k3 rows, used both as the count the UPDATE must report and as the count still
    // there after the DELETE.
    int k3 = 0;
    for (const auto& r : all)
        k3 += r.x == "k3";
    EXPECT_EQ(exec("UPDATE " + big + " SET Y=\"upd\" WHERE X=\"k3\""), k3);
    // Ids 29000 to 29999 are the last thousand rows; the k3 rows among them are spared, so their
    // number is taken off. `all` is not changed here and from now on still lists the deleted rows.
    EXPECT_EQ(exec("DELETE FROM " + big + " WHERE ID>=29000 AND X<>\"k3\""), 1000 - int(std::count_if(all.end() - 1000, all.end(), [](const Row& r) { return r.x == "k3"; })));
    // The same statements again, now over a file with changed and deleted records, which both ways
    // have to treat alike.
    for (const QString& sql : folds + QStringList{"SELECT COUNT(*), MIN(ID) FROM " + big + " WHERE Y=\"upd\""})
        EXPECT_EQ(rows(sql), generalRows(sql)) << sql.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM " + big + " WHERE Y=\"upd\""), QStringList{QString::number(k3)});

    // A file changed long ago gets kept indexes, built the second time a
    // field is asked for.
    struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    // Both file times are set an hour back. After the UPDATE and DELETE the file would otherwise
    // count as freshly changed, and the passes below would not reach the kept indexes.
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(box.path("Big.dbf")).constData(), times, 0), 0);
    QStringList withK3, ref42, ref40to44;
    // The DELETE spared the k3 rows, so that list needs no filter. REF 42 belongs to ids 3234,
    // 10234, 17234 and 24234, all below the deleted range. For REF 40 to 44 the filter matters: id
    // 29080 has REF 40 but is deleted.
    for (const auto& r : all) {
        if (r.x == "k3")
            withK3 << QString::number(r.id);
        if (r.ref == 42)
            ref42 << QString::number(r.id);
        if (r.ref >= 40 && r.ref < 45 && r.x != "k3" && r.id < 29000)
            ref40to44 << QString::number(r.id);
    }
    // Three passes cover the states of an index: the field asked for once, the index built at the
    // second request, and the kept index used again. The rows and their order must not change
    // between them.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(rows("SELECT ID FROM " + t("Big.dbf") + " WHERE X=\"k3\""), withK3) << "pass " << pass;
        EXPECT_EQ(rows("SELECT ID FROM " + t("Big.dbf") + " WHERE REF=42"), ref42) << "pass " << pass;
        // A range of one table's field, and a test the index does not answer.
        EXPECT_EQ(rows("SELECT ID FROM " + t("Big.dbf") + " WHERE REF<45 AND X<>\"k3\" AND 40<=REF"), ref40to44)
            << "pass " << pass;
    }
}
