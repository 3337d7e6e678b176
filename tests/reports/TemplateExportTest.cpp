/*
 * Fills report templates through TemplateExport and reads the result back with xlrd, as
 * LibreOffice CSV or straight from the sheet in memory. A workbook is opened first, then header
 * markers are replaced, then writeRows repeats the pattern row for the records, and saveAs comes
 * last. The pattern row is the one holding the #dbf marker; its other # cells take the field of
 * the same name. Both the shipped templates and one built here by LibreOffice are used, with
 * records supplied by VectorRows.
 */
#include "reports/TemplateExport.h"

#include "VectorRows.h"
#include "platform/xls/XlsError.h"
#include "support/XlsInterop.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using V = VectorRows;

QString payload(const QString& name)
{
    return qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/payloads/") + name;
}

// Gives the sheet as LibreOffice displays it: dates and amounts come out formatted, and formulas
// show their results. Splitting at the newline leaves an empty string after the last line when the
// file ends in one.
QStringList csvLines(const QString& xls, const QString& dir)
{
    QFile f(xlsinterop::soffice(xls, QStringLiteral("csv"), dir));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is recorded
    // and the function goes on.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// Returns void so that ASSERT_TRUE may be used; a failure leaves this function, not the calling
// test. The file is closed on return, so soffice finds it complete.
void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// A template made by LibreOffice: title marker in lower case with blanks
// around it, merged title; pattern row 3 with a merged name cell, a date
// cell, a bold sum, a marker without a field and a general cell for a date;
// a formula on its own row; a total under it and a formula over the total.
QString libreOfficeTemplate(const QString& dir)
{
    // %1 is the text and %2 the extra attributes. The text goes into the XML as it is, so callers
    // must not pass characters such as & or < unescaped.
    const QString cell = QStringLiteral("<table:table-cell office:value-type=\"string\"%2><text:p>%1</text:p></table:table-cell>");
    auto c = [&](const QString& text, const QString& attrs = {}) { return cell.arg(text, attrs); };
    const QString fods = dir + QStringLiteral("/sablon.fods");
    // The pattern row has %nrcrt in A, #Nume over B:C, #DATA with the date style in D, #suma in E,
    // #DATA unstyled in F, #LIPSA in G, #dbf in H and =E3*2 in I. Each spanning cell is followed
    // by covered cells for the columns it hides; without them the later cells would move left.
    writeText(fods, xlsinterop::fodsSpreadsheet(QStringLiteral(R"FODS(<table:table table:name="Raport">
<table:table-row>%1<table:covered-table-cell table:number-columns-repeated="4"/></table:table-row>
<table:table-row>%2</table:table-row>
<table:table-row>%3</table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="3"/>%4<table:table-cell table:formula="of:=SUM([.E3:.E3])" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="4"/><table:table-cell table:formula="of:=[.E4]*2" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell></table:table-row>
</table:table>)FODS")
        .arg(c(QStringLiteral("  #titlu "), QStringLiteral(" table:number-columns-spanned=\"5\" table:style-name=\"cbold\"")),
             c("Nr.") + c("Nume") + c("") + c("Data") + c("Suma") + c("Zi"),
             c("%nrcrt ") + c("#Nume", QStringLiteral(" table:number-columns-spanned=\"2\"")) +
                 QStringLiteral("<table:covered-table-cell/>") + c("#DATA", QStringLiteral(" table:style-name=\"cdate\"")) +
                 c(" #suma", QStringLiteral(" table:style-name=\"cbold\"")) + c("#DATA") + c("#LIPSA") + c("#dbf") +
                 QStringLiteral("<table:table-cell table:formula=\"of:=[.E3]*2\" office:value-type=\"float\" office:value=\"0\"/>"),
             c("Total"))));
    return xlsinterop::soffice(fods, QStringLiteral("xls"), dir);
}

// The field names differ in letter case from the template's #Nume, #DATA and #suma, so filling
// depends on matching without regard to case. Record i has day number 42799 + i, the first being
// 05.03.2017, and the sum 10 * (i + 1), except that the second record has 0. people(3) therefore
// sums to 10 + 0 + 30 = 40.
V people(int n)
{
    std::vector<std::vector<ExportValue>> recs;
    for (int i = 0; i < n; ++i)
        recs.push_back({V::text(QStringLiteral("Nume %1").arg(i + 1)), V::number(42799 + i), V::number(i == 1 ? 0 : 10 * (i + 1))});
    return V({QStringLiteral("nume"), QStringLiteral("Data"), QStringLiteral("SUMA")}, recs);
}

} // namespace

// Covers the row expansion as a whole: merges, fonts and formulas of the pattern row are repeated
// for each record, and the rows below move down with their formulas adjusted.
TEST(TemplateExport, LibreOfficeTemplateGetsOneRowPerRecord)
{
    QTemporaryDir dir;
    const QString tpl = libreOfficeTemplate(dir.path());
    ASSERT_FALSE(tpl.isEmpty());
    TemplateExport ex;
    ASSERT_TRUE(ex.open(tpl));
    ex.fillMarker(QStringLiteral("#TITLU"), QStringLiteral("Raport lunar"));
    V rows = people(3);
    int pumped = 0;
    ex.writeRows(rows, [&] { ++pumped; });
    // The callback runs once for each record written.
    EXPECT_EQ(pumped, 3);
    const QString out = dir.filePath(QStringLiteral("out.xls"));
    ex.saveAs(out);

    // Rows 2 to 4, counted from zero, are the three data rows. xlrd's cell types here are 1 text,
    // 2 number, 3 date and 6 blank, and merged ranges have exclusive ends: (2, 3, 1, 3) is B3:C3.
    // The blank at the end of each list is the cleared #dbf cell.
    const QString dump = xlsinterop::python(QStringLiteral(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
print(sorted(s.merged_cells))
for r in range(2, 5):
    print([s.cell(r, c).ctype for c in range(8)], b.font_list[b.xf_list[s.cell_xf_index(r, 4)].font_index].weight)
)"), {out});
    // Merged name cells in every data row; the sum keeps its bold font; the
    // zero sum of the second record is an empty cell.
    EXPECT_EQ(dump.toStdString(),
              "[(0, 1, 0, 5), (2, 3, 1, 3), (3, 4, 1, 3), (4, 5, 1, 3)]\n"
              "[2, 1, 6, 3, 2, 2, 1, 6] 700\n"
              "[2, 1, 6, 3, 6, 2, 1, 6] 700\n"
              "[2, 1, 6, 3, 2, 2, 1, 6] 700\n");

    const QStringList lines = csvLines(out, dir.filePath(QStringLiteral("lo")));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0].toStdString(), "Raport lunar,,,,,,,,");
    // The same day number appears as a date in D and as 42799 in F, because each cell keeps the
    // format of its pattern cell. #LIPSA matches no field and stays as text, and the formula
    // refers to its own row: 10 * 2 = 20.
    EXPECT_EQ(lines[2].toStdString(), "1,Nume 1,,05.03.2017,10,42799,#LIPSA,,20");
    EXPECT_EQ(lines[3].toStdString(), "2,Nume 2,,06.03.2017,,42800,#LIPSA,,0");
    EXPECT_EQ(lines[4].toStdString(), "3,Nume 3,,07.03.2017,30,42801,#LIPSA,,60");
    // The total moved from row 4 to row 6, and its SUM over E3:E3 was widened to the three data
    // rows, giving 40. The formula below it follows the total to its new row and gives 80.
    EXPECT_EQ(lines[5].toStdString(), ",,,Total,40,,,,");
    EXPECT_EQ(lines[6].toStdString(), ",,,,80,,,,");
}

// With no records the pattern row is removed instead of being left with its markers. The sheet is
// read in memory, with rows and columns counted from 1.
TEST(TemplateExport, EmptyDatasetLeavesHeadersWithoutPatternRow)
{
    QTemporaryDir dir;
    TemplateExport ex;
    ASSERT_TRUE(ex.open(payload(QStringLiteral("RaportCU.xls"))));
    ex.fillMarker(QStringLiteral("#Primaria"), QStringLiteral("Alba Iulia"));
    ex.fillMarker(QStringLiteral("#Judet"), QStringLiteral("Alba"));
    // A marker need not start with #; fillMarker replaces the bracketed text in the same way.
    ex.fillMarker(QStringLiteral("[Perioada]"), QStringLiteral("in perioada 01.03.2017 - 31.03.2017"));
    V none({QStringLiteral("NR")}, {});
    ex.writeRows(none);
    xls::Sheet& s = ex.activeSheet();
    EXPECT_EQ(s.text(1, 3), QStringLiteral("Alba Iulia"));
    EXPECT_EQ(s.text(2, 3), QStringLiteral("Alba"));
    EXPECT_EQ(s.text(6, 1), QStringLiteral("in perioada 01.03.2017 - 31.03.2017"));
    EXPECT_EQ(s.text(9, 3), QStringLiteral("Data emiterii"));
    EXPECT_EQ(s.text(10, 1), QString());       // the pattern row is gone
    // The signature stood in row 12 of the template and moved up by one when pattern row 10 was
    // removed.
    EXPECT_EQ(s.text(11, 6), QStringLiteral("DIRECTOR,"));
    EXPECT_EQ(s.rowCount(), 11);
}

TEST(TemplateExport, ShippedPermitReportIsFilledAsThePeriodReportNeedsIt)
{
    QTemporaryDir dir;
    TemplateExport ex;
    ASSERT_TRUE(ex.open(payload(QStringLiteral("RaportAC.xls"))));
    ex.fillMarker(QStringLiteral("#Primaria"), QStringLiteral("Sebes"));
    const QStringList fields{"PRIMARIA", "NR", "SUBSEMN", "ADRESADOM", "SCOPT", "ADRESA", "VALOARE", "STATUT", "ARHITECT"};
    // The PRIMARIA field differs on purpose from the header text: fillMarker has already put Sebes
    // into the pattern row, so no marker is left for the field. Seeing "Primaria Sebes" in the
    // output would mean that this order had changed.
    V rows(fields, {{V::text("Primaria Sebes"), V::text("12/05.03.2017"), V::text("POP ION"), V::text("jud.ALBA comuna X"),
                     V::text("Casa"), V::text("str.Y nr.3"), V::number(150000.5), V::text("in lucru"), V::text("ARH. A")},
                    {V::text("Primaria Sebes"), V::text("13/06.03.2017"), V::text("SC ALFA SRL"), V::text(""),
                     V::text("Hala"), V::text(""), V::number(0), V::text(""), V::text("")}});
    ex.writeRows(rows);
    const QString out = dir.filePath(QStringLiteral("ac.xls"));
    ex.saveAs(out);
    const QStringList lines = csvLines(out, dir.filePath(QStringLiteral("lo")));
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines[0].toStdString(), "PRIMARIA,,Sebes,,,,,,,");
    // "#Primaria" of the pattern row was a header marker too: every row shows the town hall.
    EXPECT_EQ(lines[10].toStdString(),
              "1,Sebes,12/05.03.2017,POP ION,jud.ALBA comuna X,Casa,str.Y nr.3,\"150,000.50\",in lucru,ARH. A");
    // The zero amount and the empty texts of the second record leave empty cells.
    EXPECT_EQ(lines[11].toStdString(), "2,Sebes,13/06.03.2017,SC ALFA SRL,,Hala,,,,");
    // The signature was in row 13; two records take one row more than the pattern, so it is now in
    // row 14, which is index 13.
    EXPECT_EQ(lines[13].toStdString(), ",,,,,\"DIRECTOR,\",,,,");
}

// Sends the template through LibreOffice first, so filling must also work on a workbook written by
// another program and not just on the shipped file.
TEST(TemplateExport, TemplateResavedByLibreOfficeIsFilledTheSameWay)
{
    QTemporaryDir dir;
    const QString resaved = xlsinterop::soffice(payload(QStringLiteral("LogXLS.xls")), QStringLiteral("xls"),
                                                dir.filePath(QStringLiteral("lo")));
    ASSERT_FALSE(resaved.isEmpty());
    TemplateExport ex;
    ASSERT_TRUE(ex.open(resaved));
    // IDLOG has no marker in the template and is left out of the output. The records run from 2
    // down to 1, while the first column still shows 1 and 2, because %NRCRT numbers the rows as
    // they are written.
    V rows({"IDLOG", "DATAL", "ORA", "ACTIUNE", "UTILIZATOR"},
           {{V::number(2), V::number(42800), V::text("10:05:00"), V::text("Listare 7"), V::text("ana")},
            {V::number(1), V::number(42799), V::text("09:00:00"), V::text("Pornire"), V::text("")}});
    ex.writeRows(rows);
    const QString out = dir.filePath(QStringLiteral("istoric.xls"));
    ex.saveAs(out);
    const QStringList lines = csvLines(out, dir.filePath(QStringLiteral("lo2")));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), "Nr. crt.,Data,Ora,Actiunea,Operator");
    EXPECT_EQ(lines[1].toStdString(), "1,06.03.2017,10:05:00,Listare 7,ana");
    EXPECT_EQ(lines[2].toStdString(), "2,05.03.2017,09:00:00,Pornire,");
    // Nothing may follow the last record; a pattern row left behind would show up here.
    EXPECT_EQ(lines[3].toStdString(), "");
}

// A missing file makes open return false without throwing, and the object stays closed. The other
// operations then throw xls::Error instead of doing nothing.
TEST(TemplateExport, WithoutAnOpenWorkbookEveryOperationFails)
{
    TemplateExport ex;
    EXPECT_FALSE(ex.open(QStringLiteral("/nonexistent/RaportAC.xls")));
    EXPECT_FALSE(ex.isOpen());
    V rows = people(1);
    EXPECT_THROW(ex.fillMarker(QStringLiteral("#A"), QStringLiteral("b")), xls::Error);
    EXPECT_THROW(ex.writeRows(rows), xls::Error);
    EXPECT_THROW(ex.saveAs(QStringLiteral("/tmp/none.xls")), xls::Error);
}

TEST(TemplateExport, TemplateWithoutPatternRowGetsNoRows)
{
    TemplateExport ex;
    ASSERT_TRUE(ex.open(payload(QStringLiteral("LogXLS.xls"))));
    ex.fillMarker(QStringLiteral("#dbf"), QStringLiteral("x"));   // the pattern marker is gone
    V rows = people(4);
    // With #dbf overwritten there is no row to repeat, so writeRows returns without an exception,
    // without consuming a record and without filling #DATAL.
    ex.writeRows(rows);
    EXPECT_EQ(rows.remaining(), 4);
    EXPECT_EQ(ex.activeSheet().rowCount(), 2);
    EXPECT_EQ(ex.activeSheet().text(2, 2), QStringLiteral("#DATAL"));
}

// The key drops blanks at both ends, tabs included, keeps those inside, and puts letters in
// capitals. The last case is a letter outside ASCII, which stays in lower case although
// QString::toUpper would change it; replacing the conversion with toUpper would break that key.
TEST(TemplateExport, MarkerKeysIgnoreBlanksAndLetterCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"#Primaria", "#PRIMARIA"}, {"  #judet\t", "#JUDET"}, {"%nrcrt", "%NRCRT"},
        {"[Perioada]", "[PERIOADA]"}, {"#Adresa Dom", "#ADRESA DOM"}, {"#\xc8\x99", "#\xc8\x99"},
    };
    for (const auto& [in, key] : cases)
        EXPECT_EQ(TemplateExport::markerKey(QString::fromUtf8(in)), QString::fromUtf8(key)) << in;
}
