/*
 * Builds workbooks in memory, edits them, and checks the result directly or after a trip through
 * toBytes and fromBytes, which shows that a change reaches the file and not just the object. The
 * row tests start from one small sheet with a pattern row, insert copies of that row or delete
 * rows, and follow where texts and merges end up. The remaining tests cover saving to disk and the
 * errors for files that are not workbooks or come from older Excel formats.
 */
#include "platform/xls/Workbook.h"
#include "platform/xls/XlsError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xls;
using Kind = Sheet::Kind;

namespace {

Workbook reread(const Workbook& wb) { return Workbook::fromBytes(wb.toBytes()); }

// Header row 1, pattern row 2 (merged B2:C2, a row height), a row below it.
Workbook patternSheet()
{
    // Cells count rows and columns from 1, but merges count from 0, in the order first row, first
    // column, last row, last column: {1, 1, 1, 2} is B2:C2 and {2, 5, 2, 6} is F3:G3.
    Workbook wb({QStringLiteral("Date"), QStringLiteral("Alta")});
    Sheet& s = wb.sheet(0);
    s.setText(1, 1, QStringLiteral("Titlu"));
    s.setText(2, 1, QStringLiteral("%NRCRT"));
    s.setText(2, 2, QStringLiteral("#NUME"));
    s.addMerge({1, 1, 1, 2});
    s.setRowHeight(2, 500);
    s.setText(3, 6, QStringLiteral("DIRECTOR,"));
    s.addMerge({2, 5, 2, 6});
    wb.sheet(1).setText(1, 1, QStringLiteral("neatins"));
    return wb;
}

} // namespace

TEST(Workbook, CellsFormatsAndSheetsSurviveSaving)
{
    Workbook wb({QStringLiteral("Unu"), QStringLiteral("Doi")});
    const int date = wb.addFormat({0, wb.addNumberFormat(QStringLiteral("dd.mm.yyyy"))});
    Font bold;
    bold.bold = true;
    const int boldXf = wb.addFormat({wb.addFont(bold)});
    Sheet& s = wb.sheet(0);
    // 11207 characters, more than the 8224 bytes one BIFF8 record can hold, so this string alone
    // has to be split over records.
    const QString longText = QString(QStringLiteral("Strada Mare nr. ")).repeated(700) + QStringLiteral("sfarsit");
    // Some of these letters lie outside Latin-1, so the string needs 16-bit characters in the
    // file.
    const QString romanian = QString::fromUtf8("Ştefan cel Mare şi Sfânt, ăîâşţ");
    s.setText(1, 1, QStringLiteral("text"));
    s.setNumber(1, 2, 12.5);
    s.setInteger(1, 3, -7);
    s.setXf(2, 1, date);
    // The number is set after the format and must leave it in place.
    s.setNumber(2, 1, 42800);
    s.setXf(2, 2, boldXf);
    s.setText(3, 1, longText);
    s.setText(4, 1, romanian);
    for (int i = 0; i < 3000; ++i)   // enough distinct strings for several CONTINUE records
        s.setText(10 + i, 4, QStringLiteral("valoare %1").arg(i));
    s.addMerge({4, 0, 4, 3});
    wb.sheet(1).setText(5, 5, QStringLiteral("a doua"));

    const Workbook back = reread(wb);
    ASSERT_EQ(back.sheetCount(), 2);
    const Sheet& b = back.sheet(0);
    EXPECT_EQ(b.name(), QStringLiteral("Unu"));
    EXPECT_EQ(b.text(1, 1), QStringLiteral("text"));
    EXPECT_EQ(b.kind(1, 2), Kind::Number);
    EXPECT_EQ(b.number(1, 2), 12.5);
    EXPECT_EQ(b.text(1, 3), QStringLiteral("-7"));
    EXPECT_EQ(b.xf(2, 1), date);
    EXPECT_EQ(b.number(2, 1), 42800);
    // A format without a value makes the cell Blank, not Empty, so the format survives saving.
    EXPECT_EQ(b.kind(2, 2), Kind::Blank);
    EXPECT_EQ(b.xf(2, 2), boldXf);
    EXPECT_EQ(b.text(3, 1), longText);
    EXPECT_EQ(b.text(4, 1), romanian);
    EXPECT_EQ(b.text(3009, 4), QStringLiteral("valoare 2999"));
    EXPECT_EQ(b.rowCount(), 3009);
    EXPECT_EQ(b.colCount(), 4);
    ASSERT_EQ(b.merges().size(), 1u);
    EXPECT_EQ(b.merges()[0], (CellRange{4, 0, 4, 3}));
    EXPECT_EQ(back.sheet(1).text(5, 5), QStringLiteral("a doua"));
    // Saving what was read has to give the same bytes again, so loading must not reorder or drop
    // anything that was written.
    EXPECT_EQ(back.toBytes(), wb.toBytes());

    wb.setActiveSheet(1);
    EXPECT_EQ(reread(wb).activeSheet(), 1);
    EXPECT_THROW(wb.setActiveSheet(2), Error);
}

TEST(Workbook, ColumnWidthsRowHeightsWrapAndFontSizeAreReadBack)
{
    Workbook wb;
    Font small;
    small.height = 180;
    CellFormat wrapping;
    wrapping.font = wb.addFont(small);
    wrapping.wrap = true;
    const int wrapXf = wb.addFormat(wrapping);
    const int plainXf = wb.addFormat({});
    Sheet& s = wb.sheet(0);
    // Widths are in 1/256 of a character and heights in 1/20 of a point: 30 * 256 is 30
    // characters, 700 is 35 points and the font height 180 is 9 points.
    s.setColumnWidth(2, 3, 30 * 256);
    s.setRowHeight(4, 700);
    s.setXf(1, 2, wrapXf);

    const Workbook back = reread(wb);
    const Sheet& b = back.sheet(0);
    EXPECT_EQ(b.columnWidth(2), 30 * 256);
    EXPECT_EQ(b.columnWidth(3), 30 * 256);
    EXPECT_EQ(b.columnWidth(1), 8 * 256 + 182) << "the default width";
    EXPECT_EQ(b.rowHeight(4), 700);
    EXPECT_EQ(b.rowHeight(2), 255) << "a row without a height of its own";
    EXPECT_TRUE(back.wraps(wrapXf));
    EXPECT_FALSE(back.wraps(plainXf));
    EXPECT_EQ(back.fontHeight(wrapXf), 180);
    EXPECT_EQ(back.fontHeight(plainXf), 200);
    EXPECT_EQ(back.fontHeight(9999), 200) << "an unknown format has the default font";
}

TEST(Workbook, InsertedCopiesTakeThePatternsPlace)
{
    Workbook wb = patternSheet();
    Sheet& s = wb.sheet(0);
    s.insertRowCopies(2, 2, 2, 3);
    // Rows 2..4 are copies, the pattern is row 5 and what was below it row 6.
    for (int r = 2; r <= 5; ++r) {
        EXPECT_EQ(s.text(r, 2), QStringLiteral("#NUME")) << r;
        EXPECT_EQ(s.text(r, 1), QStringLiteral("%NRCRT")) << r;
    }
    EXPECT_EQ(s.text(6, 6), QStringLiteral("DIRECTOR,"));
    s.setText(3, 2, QStringLiteral("Ion"));
    // Deleting the pattern at row 5 moves the DIRECTOR row from 6 to 5. Its merge goes from row
    // index 2 to 2 + 3 - 1 = 4, while the three copies have merges of their own at 1, 2 and 3.
    s.deleteRows(5, 1);

    const Workbook back = reread(wb);
    const Sheet& b = back.sheet(0);
    EXPECT_EQ(b.text(3, 2), QStringLiteral("Ion"));
    EXPECT_EQ(b.text(5, 6), QStringLiteral("DIRECTOR,"));
    EXPECT_EQ(b.rowCount(), 5);
    std::vector<CellRange> m = b.merges();
    // The test does not depend on the order of merges. Each expected range has its own first row,
    // so sorting by r1 is enough to compare them.
    std::sort(m.begin(), m.end(), [](const CellRange& x, const CellRange& y) { return x.r1 < y.r1; });
    const std::vector<CellRange> expected = {{1, 1, 1, 2}, {2, 1, 2, 2}, {3, 1, 3, 2}, {4, 5, 4, 6}};
    EXPECT_EQ(m, expected);
    EXPECT_EQ(back.sheet(1).text(1, 1), QStringLiteral("neatins"));
}

TEST(Workbook, DeletingRowsDropsTheirMergesAndMovesTheRest)
{
    Workbook wb = patternSheet();
    Sheet& s = wb.sheet(0);
    // The second argument is a count: rows 1 and 2 go and row 3 becomes row 1. The merge B2:C2
    // goes with its row, and F3:G3 moves up to F1:G1.
    s.deleteRows(1, 2);
    EXPECT_EQ(s.text(1, 6), QStringLiteral("DIRECTOR,"));
    EXPECT_EQ(s.kind(2, 2), Kind::Empty);
    ASSERT_EQ(s.merges().size(), 1u);
    EXPECT_EQ(s.merges()[0], (CellRange{0, 5, 0, 6}));
}

TEST(Workbook, MoreThan65536RowsIsRefusedAndChangesNothing)
{
    Workbook wb = patternSheet();
    Sheet& s = wb.sheet(0);
    const QByteArray before = wb.toBytes();
    try {
        // Three rows plus 65534 copies would make 65537, one too many. The byte comparison below
        // shows that a refused insertion leaves nothing half done.
        s.insertRowCopies(2, 2, 2, 65534);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("65536"))) << e.message().toStdString();
    }
    EXPECT_EQ(wb.toBytes(), before);
    s.insertRowCopies(2, 2, 2, 65533);   // exactly the last row of a sheet
    EXPECT_EQ(s.rowCount(), 65536);
    EXPECT_EQ(reread(wb).sheet(0).text(65536, 6), QStringLiteral("DIRECTOR,"));
}

TEST(Workbook, SavingReplacesTheFileWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    patternSheet().save(path);
    EXPECT_EQ(Workbook::open(path).sheet(0).text(1, 1), QStringLiteral("Titlu"));
    EXPECT_THROW(patternSheet().save(dir.filePath(QStringLiteral("missing/out.xls"))), Error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.xls")});
    EXPECT_THROW(Workbook::open(dir.filePath(QStringLiteral("none.xls"))), Error);
}

TEST(Workbook, FilesThatAreNotWorkbooksGiveAClearError)
{
    // This is a valid compound file without a workbook stream, so the refusal has to come from
    // Workbook and not from the container parser.
    CompoundFile other;
    CfbEntry doc;
    doc.name = QStringLiteral("WordDocument");
    doc.data = QByteArray(5000, 'x');
    other.root.children.push_back(doc);
    const QByteArray good = patternSheet().toBytes();
    struct Case { const char* what; QByteArray bytes; };
    const std::vector<Case> cases = {
        {"no workbook stream", other.serialize()},
        {"plain text", QByteArray("Nr.,Nume\n1,Ion\n")},
        {"cut short", good.left(1536)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Workbook::fromBytes(c.bytes), Error);
    }
}

// Workbooks of older Excel versions are refused naming their format, so the
// user knows to save them again as Excel 97-2003.
TEST(Workbook, OlderExcelFormatsAreRefusedNamingTheFormat)
{
    // A BOF record: its number, length 8, version, kind (a worksheet or the globals).
    auto bof = [](quint16 number, quint16 version) {
        // Each word goes low byte first, so 0x0809 becomes 09 08. Length 8 counts the four words
        // after it, not the number and the length themselves.
        QByteArray b;
        for (quint16 w : {number, quint16(8), version, quint16(0x0005), quint16(0), quint16(0)})
            b.append(char(w & 0xFF)).append(char(w >> 8));
        return b;
    };
    auto compound = [](const QString& stream, const QByteArray& data) {
        CompoundFile file;
        CfbEntry e;
        e.name = stream;
        // The length 4 is passed because the literal holds zero bytes, at which a plain C string
        // would end. The padding takes the stream past 4096 bytes, out of the mini-stream.
        e.data = data + QByteArray("\x0a\x00\x00\x00", 4) + QByteArray(5000, '\0');   // then EOF
        file.root.children.push_back(e);
        return file.serialize();
    };
    struct Case { QByteArray bytes; const char* mentions; };
    // The first three are bare records with no compound file around them. The last has the stream
    // name Workbook but version 0x0500, so the version in the BOF has to decide, not the name.
    const Case cases[] = {
        {bof(0x0009, 0x0002), "BIFF2"},
        {bof(0x0209, 0x0003), "BIFF3"},
        {bof(0x0409, 0x0004), "BIFF4"},
        {compound(QStringLiteral("Book"), bof(0x0809, 0x0500)), "BIFF5"},
        {compound(QStringLiteral("Workbook"), bof(0x0809, 0x0500)), "BIFF5"},
    };
    for (const Case& c : cases) {
        try {
            Workbook::fromBytes(c.bytes);
            ADD_FAILURE() << "accepted " << c.mentions;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.mentions))) << e.message().toStdString();
        }
    }
}
