// The report templates PRM2 carries, as xlrd and LibreOffice see them.
#include "support/XlsInterop.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The variable is read at run time. If PRM_BINARY_DIR is unset, qEnvironmentVariable gives an
// empty string and the path starts at /payloads/, so the conversion or the script gets a file that
// is not there.
QString payload(const QString& name)
{
    return qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/payloads/") + name;
}

// Prints "cell text|format|borders|bold" for the named cells and the widths of the columns.
const char* kCells = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for ref in sys.argv[2:]:
    col = ord(ref[0]) - 65
    row = int(ref[1:]) - 1
    xf = b.xf_list[s.cell_xf_index(row, col)]
    bd = xf.border
    borders = "".join("1" if x else "0" for x in (bd.left_line_style, bd.right_line_style, bd.top_line_style, bd.bottom_line_style))
    print(ref, s.cell_value(row, col), b.format_map[xf.format_key].format_str, borders, b.font_list[xf.font_index].weight, sep="|")
print("widths", [s.colinfo_map[c].width // 256 for c in sorted(s.colinfo_map)])
)";

} // namespace

// Compares each named cell's text, number format, borders and font weight with a fixed list. The
// border digits stand for left, right, top and bottom. In RaportAC.xls the heading boxes span rows
// 8 to 10, so A8 is 1110 (open below), A9 is 1100 and H10 is 1101 (closed below).
TEST(ShippedTemplates, CellsMarkersAndFormatsAreThoseTheReportsUse)
{
    // expected holds one line per entry of cells, in the same order, and then the widths line the
    // script prints last. A cell added to one list needs its line at the same place in the other.
    struct Case { const char* file; QStringList cells; QStringList expected; };
    // References need a single column letter, because the script takes ref[0] as the column and
    // the rest as the row number: K11 becomes column 10, row 10 counted from zero. H10 of
    // RaportCU.xls has no text but does have borders; xlrd keeps such blank cells because the
    // workbook is opened with formatting_info.
    const std::vector<Case> cases = {
        {"RaportAC.xls",
         {"A1", "C1", "A2", "C2", "A5", "A6", "A8", "A9", "C9", "H10", "I10", "J8", "A11", "B11", "C11", "D11", "E11",
          "F11", "G11", "H11", "I11", "J11", "K11", "F13"},
         {"A1|PRIMARIA|General|0000|700", "C1|#PRIMARIA|General|0000|700", "A2|JUDETUL|General|0000|700",
          "C2|#JUDET|General|0000|700", "A5|SITUATIA AUTORIZATIILOR DE CONSTRUIRE EMISE|General|0000|700",
          "A6|[Perioada]|General|0000|700", "A8|Nr.|General|1110|700", "A9|crt.|General|1100|700",
          "C9|Data emiterii|General|1100|700", "H10|(RON)|General|1101|700", "I10|actual|General|1101|700",
          "J8|Proiectant|General|1110|700", "A11|%NRCRT|General|1111|400", "B11|#Primaria|General|1111|400",
          "C11|#NR|General|1111|400", "D11|#SUBSEMN|General|1111|400", "E11|#AdresaDom|General|1111|400",
          "F11|#SCOPT|General|1111|400", "G11|#Adresa|General|1111|400", "H11|#Valoare|#,##0.00|1111|400",
          "I11|#Statut|General|1111|400", "J11|#Arhitect|General|1111|400", "K11|#DBF|General|0000|400",
          "F13|DIRECTOR,|General|0000|700", "widths [5, 18, 14, 24, 30, 34, 30, 12, 11, 20, 6]"}},
        {"RaportCU.xls",
         {"A1", "C1", "A5", "A6", "A8", "A9", "C8", "E8", "F8", "H8", "A10", "E10", "G10", "H10", "I10", "F12"},
         {"A1|PRIMARIA|General|0000|700", "C1|#PRIMARIA|General|0000|700",
          "A5|SITUATIA CERTIFICATELOR DE URBANISM EMISE|General|0000|700", "A6|[Perioada]|General|0000|700",
          "A8|Nr.|General|1110|700", "A9|crt.|General|1101|700", "C8|Nr.CU|General|1110|700",
          "E8|Adresa de domiciliu/sediu|General|1110|700", "F8|Obiectul solicitarii|General|1110|700",
          "H8|Observatii|General|1110|700", "A10|%NRCRT|General|1111|400", "E10|#ADRESADOM|General|1111|400",
          "G10|#Adresa|General|1111|400", "H10||General|1111|400", "I10|#DBF|General|0000|400",
          "F12|DIRECTOR,|General|0000|700", "widths [5, 18, 14, 24, 30, 34, 30, 20, 6]"}},
        {"LogXLS.xls",
         {"A1", "B1", "C1", "D1", "E1", "A2", "B2", "C2", "D2", "E2", "F2"},
         {"A1|Nr. crt.|General|1111|700", "B1|Data|General|1111|700", "C1|Ora|General|1111|700",
          "D1|Actiunea|General|1111|700", "E1|Operator|General|1111|700", "A2|%NRCRT|General|1111|400",
          "B2|#DATAL|dd.mm.yyyy|1111|400", "C2|#ORA|General|1111|400", "D2|#ACTIUNE|@|1111|400",
          "E2|#UTILIZATOR|@|1111|400", "F2|#DBF|General|0000|400", "widths [8, 12, 10, 70, 18, 6]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = payload(QString::fromLatin1(c.file));
        // The file becomes sys.argv[1] and the cell references follow from sys.argv[2], which is
        // the order kCells reads them in.
        const QString out = xlsinterop::python(QString::fromLatin1(kCells), QStringList{file} + c.cells);
        // trimmed() drops the newline after the last print. The whole output is compared as one
        // string, so a missing or extra line fails as well as a changed one.
        EXPECT_EQ(out.trimmed().split(QLatin1Char('\n')).join(QLatin1Char('\n')).toStdString(),
                  c.expected.join(QLatin1Char('\n')).toStdString());
    }
}

// The period reports print across an A4 page, all columns on one page; the
// history export prints upright.
TEST(ShippedTemplates, ReportsPrintOnePageWide)
{
    QTemporaryDir dir;
    const std::pair<const char*, bool> cases[] = {{"RaportAC.xls", true}, {"RaportCU.xls", true}, {"LogXLS.xls", false}};
    for (const auto& [name, landscape] : cases) {
        // Each template gets an output directory named after itself, so one conversion cannot be
        // mistaken for another.
        QFile pdf(xlsinterop::soffice(payload(QString::fromLatin1(name)), QStringLiteral("pdf"),
                                      dir.filePath(QString::fromLatin1(name))));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << name;
        // Latin-1 turns each byte into one character, so the binary parts of the PDF do not
        // disturb the search for the plain page dictionaries.
        const QString text = QString::fromLatin1(pdf.readAll());
        // [^s] keeps /Type /Pages, the node of the page tree, out of the count. What is left is
        // one match per printed page, so a column spilling onto a second page would give 2.
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 1) << name;
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0 0 ([0-9.]+) ([0-9.]+)")).match(text);
        // Without this check a missing box would read as 0 > 0, which is false and would pass for
        // the upright LogXLS.xls.
        ASSERT_TRUE(box.hasMatch()) << name;
        // The box holds width and then height in points. A4 lying across is about 842 by 595, so
        // the comparison is true; upright it is 595 by 842 and false.
        EXPECT_EQ(box.captured(1).toDouble() > box.captured(2).toDouble(), landscape) << name;
    }
}

TEST(ShippedTemplates, LibreOfficeConvertsThemToXlsx)
{
    QTemporaryDir dir;
    for (const char* name : {"RaportAC.xls", "RaportCU.xls", "LogXLS.xls"}) {
        const QString xlsx = xlsinterop::soffice(payload(QString::fromLatin1(name)), QStringLiteral("xlsx"),
                                                 dir.filePath(QString::fromLatin1(name)));
        // QFileInfo gives size 0 for a file that does not exist, so a conversion that produced
        // nothing fails here too. The content of the xlsx is not examined.
        EXPECT_GT(QFileInfo(xlsx).size(), 1000) << name;
    }
}
