// Our workbooks read by xlrd and LibreOffice, and LibreOffice's workbooks read
// and changed by us.
#include "platform/xls/Workbook.h"
#include "support/XlsInterop.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xls;

namespace {

// A function that returns a value cannot use ASSERT. A file that does not open is recorded as a
// failure and yields an empty string, and the test runs on.
QString readText(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Prints a workbook as plain lines for the tests to search or compare. Rows and columns count from
// 0 and the ends of ranges are exclusive, so a merge of A1:C1 shows as (0, 1, 0, 3). Cells of type
// 0 are empty and skipped. xlrd needs formatting_info to supply merges and cell formats. The [1:]
// drops the sheet object that area2d returns first and leaves the four bounds.
const char* kDump = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    print("sheet", s.name, s.nrows, s.ncols, sorted(s.merged_cells))
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype == 0:
                continue
            fmt = b.format_map[b.xf_list[cell.xf_index].format_key].format_str
            print(r, c, cell.ctype, repr(cell.value), fmt, b.font_list[b.xf_list[cell.xf_index].font_index].bold)
for n in b.name_obj_list:
    print("name", repr(n.name), n.area2d()[1:])
)";

} // namespace

// A template as LibreOffice writes it: merged title with a marker in other
// case and with blanks, a pattern row with merged and formatted cells, a total
// under it and a formula over the total.
static QString libreOfficeTemplate(const QString& dir)
{
    // The test below counts on these rows: 1 the title over A1:D1, 2 the headings, 3 the pattern
    // with B3:C3 merged, 4 the total SUM(E3:E3), 5 twice E4. LibreOffice converts this flat XML to
    // .xls.
    const QString fods = dir + QStringLiteral("/tpl.fods");
    writeText(fods, xlsinterop::fodsSpreadsheet(QStringLiteral(R"FODS(<table:table table:name="Raport" table:print-ranges="Raport.A1:Raport.G5">
<table:table-row><table:table-cell table:number-columns-spanned="4" table:number-rows-spanned="1" office:value-type="string" table:style-name="cbold"><text:p>  #titlu </text:p></table:table-cell><table:covered-table-cell table:number-columns-repeated="3"/></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Nr.</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Nume</text:p></table:table-cell><table:table-cell/><table:table-cell office:value-type="string"><text:p>Data</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Suma</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>%NRCRT</text:p></table:table-cell><table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="1" office:value-type="string"><text:p>#Nume</text:p></table:table-cell><table:covered-table-cell/><table:table-cell table:style-name="cdate" office:value-type="string"><text:p>#DATA</text:p></table:table-cell><table:table-cell table:style-name="cbold" office:value-type="string"><text:p>#Suma</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>#LIPSA</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>#DBF</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell/><table:table-cell/><table:table-cell office:value-type="string"><text:p>Total</text:p></table:table-cell><table:table-cell table:formula="of:=SUM([.E3:.E3])" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell/><table:table-cell/><table:table-cell/><table:table-cell table:formula="of:=[.E4]*2" office:value-type="float" office:value="0"><text:p>0</text:p></table:table-cell></table:table-row>
</table:table>)FODS")));
    return xlsinterop::soffice(fods, QStringLiteral("xls"), dir);
}

TEST(XlsInterop, XlrdAndLibreOfficeReadOurWorkbooks)
{
    QTemporaryDir dir;
    Workbook wb({QStringLiteral("Raport")});
    const int date = wb.addFormat({0, wb.addNumberFormat(QStringLiteral("dd.mm.yyyy"))});
    Font bold;
    bold.bold = true;
    const int boldXf = wb.addFormat({wb.addFont(bold)});
    Sheet& s = wb.sheet(0);
    s.setXf(1, 1, boldXf);
    s.setText(1, 1, QStringLiteral("SITUATIA"));
    s.addMerge({0, 0, 0, 2});
    s.setNumber(2, 1, 12.25);
    s.setXf(2, 2, date);
    s.setNumber(2, 2, 42799);   // 05.03.2017
    s.setText(2, 3, QString::fromUtf8("Piaţa Unirii"));
    // 9000 characters do not fit in one BIFF8 record of 8224 bytes, so a reader has to join the
    // pieces. The CSV check below compares the whole string.
    s.setText(3, 1, QStringLiteral("x").repeated(9000));
    const QString path = dir.filePath(QStringLiteral("ours.xls"));
    wb.save(path);

    const QString dump = xlsinterop::python(QString::fromLatin1(kDump), {path});
    EXPECT_TRUE(dump.contains(QStringLiteral("sheet Raport 3 3 [(0, 1, 0, 3)]"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("0 0 1 'SITUATIA' General 1"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("1 0 2 12.25 General 0"))) << dump.toStdString();
    // Type 1 is text, 2 a number and 3 a date. xlrd derives the date type from the cell's number
    // format, so this line also shows that the format reached the file.
    EXPECT_TRUE(dump.contains(QStringLiteral("1 1 3 42799.0 dd.mm.yyyy 0"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QString::fromUtf8("1 2 1 'Piaţa Unirii' General 0"))) << dump.toStdString();

    const QString csv = readText(xlsinterop::soffice(path, QStringLiteral("csv"), dir.filePath(QStringLiteral("lo"))));
    const QStringList lines = csv.split(QLatin1Char('\n'));
    // The test must stop here if lines are lacking, as the indexing below would run past the end
    // of the list.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), QString(QStringLiteral("SITUATIA,,")).toStdString());
    EXPECT_EQ(lines[1].toStdString(), QString(QString::fromUtf8("12.25,05.03.2017,Piaţa Unirii")).toStdString());
    EXPECT_EQ(lines[2].toStdString(), QString(QStringLiteral("x").repeated(9000) + QStringLiteral(",,")).toStdString());
}

TEST(XlsInterop, LibreOfficeTemplatesKeepWhatWeDoNotTouchAndFollowInsertedRows)
{
    QTemporaryDir dir;
    const QString tpl = libreOfficeTemplate(dir.path());
    ASSERT_FALSE(tpl.isEmpty());
    Workbook wb = Workbook::open(tpl);
    Sheet& s = wb.sheet(0);
    ASSERT_EQ(s.text(3, 7), QStringLiteral("#DBF"));
    // Saved before the edits, so that comparing the dumps below covers opening and saving alone.
    const QString untouched = dir.filePath(QStringLiteral("same.xls"));
    wb.save(untouched);

    // The copies take rows 3 to 5 and push the pattern to 6, the total to 7 and its double to 8.
    // Columns 6 and 7 are not filled in, so their markers must come through as copied.
    s.insertRowCopies(3, 3, 3, 3);
    for (int k = 0; k < 3; ++k) {
        s.setInteger(3 + k, 1, k + 1);
        s.setText(3 + k, 2, QStringLiteral("Nume %1").arg(k + 1));
        s.setNumber(3 + k, 4, 42799 + k);
        s.setNumber(3 + k, 5, 10 * (k + 1));
    }
    // This shrinks the sum from E3:E6 to E3:E5 and moves the total and its double to rows 6 and 7.
    // It has to come last, because the copies are made from the pattern row.
    s.deleteRows(6, 1);
    const QString filled = dir.filePath(QStringLiteral("filled.xls"));
    wb.save(filled);

    const QString before = xlsinterop::python(QString::fromLatin1(kDump), {tpl});
    const QString after = xlsinterop::python(QString::fromLatin1(kDump), {untouched});
    EXPECT_EQ(before, after);

    const QString dump = xlsinterop::python(QString::fromLatin1(kDump), {filled});
    // The title merge stays, and each copy has its own merge over B and C, such as (2, 3, 1, 3)
    // for B3:C3.
    EXPECT_TRUE(dump.contains(QStringLiteral("[(0, 1, 0, 4), (2, 3, 1, 3), (3, 4, 1, 3), (4, 5, 1, 3)]")))
        << dump.toStdString();
    // The format code from LibreOffice has backslashes before the dots, unlike the one set in the
    // test above, and has to be kept that way.
    EXPECT_TRUE(dump.contains(QStringLiteral("3 3 3 42800.0 dd\\.mm\\.yyyy"))) << dump.toStdString();
    // The print area grew with the rows.
    EXPECT_TRUE(before.contains(QStringLiteral("name 'Print_Area' (0, 5, 0, 7)"))) << before.toStdString();
    // Five rows plus three copies minus the deleted pattern make 7, and the columns A to G stay.
    EXPECT_TRUE(dump.contains(QStringLiteral("name 'Print_Area' (0, 7, 0, 7)"))) << dump.toStdString();

    // LibreOffice computes the moved formulas: the total sums the three data rows.
    const QString csv = readText(xlsinterop::soffice(filled, QStringLiteral("csv"), dir.filePath(QStringLiteral("lo"))));
    const QStringList lines = csv.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7) << csv.toStdString();
    // 42799 shows as 05.03.2017 through the date format copied from D3. The empty field after the
    // name is C3, covered by the merge.
    EXPECT_EQ(lines[2].toStdString(), QString(QStringLiteral("1,Nume 1,,05.03.2017,10,#LIPSA,#DBF")).toStdString());
    EXPECT_EQ(lines[4].toStdString(), QString(QStringLiteral("3,Nume 3,,07.03.2017,30,#LIPSA,#DBF")).toStdString());
    // 10 + 20 + 30 = 60, where a range left at E3:E3 would give 10.
    EXPECT_EQ(lines[5].toStdString(), QString(QStringLiteral(",,,Total,60,,")).toStdString());
    // The formula that read E4 has to read E6, the total's new row: 60 * 2 = 120.
    EXPECT_EQ(lines[6].toStdString(), QString(QStringLiteral(",,,,120,,")).toStdString());
}
