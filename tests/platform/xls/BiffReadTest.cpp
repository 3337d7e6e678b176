// Records as other spreadsheet programs write them, assembled by hand.
#include "platform/xls/BiffRecord.h"
#include "platform/xls/ByteIo.h"
#include "platform/xls/Workbook.h"
#include "platform/xls/XlsError.h"

#include <gtest/gtest.h>

using namespace xls;
using Kind = Sheet::Kind;

namespace {

// A record is its type, the length of its data and the data, with both numbers in 16 bits. The
// length is taken from the data, which must therefore stay below 64 KiB.
QByteArray rec(quint16 type, const QByteArray& data)
{
    QByteArray out;
    add16(out, type);
    add16(out, quint16(data.size()));
    return out + data;
}

QByteArray words(std::initializer_list<quint16> ws)
{
    QByteArray b;
    for (quint16 w : ws)
        add16(b, w);
    return b;
}

// Opens a substream in the BIFF8 version, 0x0600: 0x05 for the workbook globals, 0x10 for a
// worksheet, 0x20 for a chart. It takes 20 bytes, 4 of header and 16 of data; the broken streams
// in the last test count on that.
QByteArray bof(quint16 type) { return rec(rt::Bof, words({0x0600, type, 0, 0, 0, 0, 6, 0})); }

QByteArray cellHead(int row, int col, int xf = 15) { return words({quint16(row), quint16(col), quint16(xf)}); }

// result is the cached value in 8 bytes, either a number or a mark that the text follows in a
// STRING record. rgce holds the formula's tokens, preceded by their length.
QByteArray formula(int row, int col, const QByteArray& result, quint16 flags, const QByteArray& rgce)
{
    QByteArray d = cellHead(row, col) + result + words({flags}) + QByteArray(4, '\0');
    add16(d, quint16(rgce.size()));
    return rec(rt::Formula, d + rgce);
}

const QString kSecond = QString::fromUtf8("Strada Mar\u0219ului");   // 10 bytes go first, the rest as UTF-16

// A workbook stream: a worksheet with every cell record kind, an embedded
// chart inside it, and a chart sheet; the shared strings split across a
// CONTINUE record in the middle of a string.
QByteArray workbookStream()
{
    QByteArray sst;
    // The table is used 3 times in all but holds 2 distinct strings.
    add32(sst, 3);
    add32(sst, 2);
    sst += words({3}) + QByteArray(1, '\0') + QByteArray("abc");
    // The length promises all 15 characters, but the record ends after 10; the reader has to go on
    // in the next record.
    sst += words({quint16(kSecond.size())}) + QByteArray(1, '\0') + kSecond.left(10).toLatin1();
    // The continuation starts with a flag byte of its own. The 1 switches to two bytes per
    // character in the middle of the string.
    QByteArray cont(1, '\1');
    for (QChar c : kSecond.mid(10))
        add16(cont, c.unicode());

    QByteArray sheet = bof(0x10);
    sheet += rec(rt::Index, QByteArray(16, '\0'));
    sheet += rec(rt::ColInfo, words({0, 0, 20 * 256, 15, 2, 0}));
    sheet += rec(rt::Dimensions, QByteArray(14, '\0'));
    sheet += rec(rt::Row, words({0, 0, 4, 300, 0, 0, 0x0140, 0x000F}));
    // The two lowest bits of an RK value are flags and the rest is a number. With both clear, it
    // is the upper part of a double.
    QByteArray rk = cellHead(0, 0);
    add32(rk, 0x3FF80000);   // 1.5
    sheet += rec(rt::Rk, rk);
    // Row 1 from column 0, then a format and a value for each cell, and the last column at the
    // end. In the value, bit 1 marks an integer and bit 0 a division by 100.
    QByteArray mulrk = words({1, 0});
    mulrk += words({15});
    add32(mulrk, (12u << 2) | 2);       // integer 12
    mulrk += words({15});
    add32(mulrk, (314u << 2) | 3);      // 3.14, kept as 314 / 100
    mulrk += words({1});
    sheet += rec(rt::MulRk, mulrk);
    // Row 2, columns 0 to 2, with one format per cell: 15, 16 and 17.
    sheet += rec(rt::MulBlank, words({2, 0, 15, 16, 17, 2}));
    sheet += rec(rt::Label, cellHead(2, 3) + words({5}) + QByteArray(1, '\0') + QByteArray("vechi"));
    QByteArray lsst = cellHead(3, 0);
    add32(lsst, 1);
    sheet += rec(rt::LabelSst, lsst);
    // The two FF bytes at the end mark a result that is not a number, and the 0 in front says that
    // it is text.
    const QByteArray stringResult = QByteArray("\0\0\0\0\0\0\xFF\xFF", 8);
    // The formula is the constant xyz while its stored result is rezultat. They differ on purpose,
    // as the reader must show the stored result.
    sheet += formula(4, 0, stringResult, 0, QByteArray("\x17\x03\x00xyz", 6));
    sheet += rec(rt::String, words({8}) + QByteArray(1, '\0') + QByteArray("rezultat"));
    // Stands in for the real formula and points to row 5, column 0, the first cell of the shared
    // group.
    const QByteArray exp = QByteArray("\x01\x05\x00\x00\x00", 5);
    QByteArray number;
    addF64(number, 0);
    sheet += formula(5, 0, number, 0x0008, exp);
    // The shared formula covers rows 5 to 6 of column 0 and is used by 2 cells.
    QByteArray shr = words({5, 6}) + QByteArray("\0\0\0\x02", 4);
    const QByteArray refN = QByteArray("\x2C\xFF\xFF\x00\xC0", 5);   // the cell one row up
    add16(shr, quint16(refN.size()));
    sheet += rec(rt::ShrFmla, shr + refN);
    sheet += formula(6, 0, number, 0x0008, exp);
    // The second byte tells the kind: with 0 the first byte is a truth value, with 1 it is an
    // error code, 7 being the division by zero.
    sheet += rec(rt::BoolErr, cellHead(7, 0) + QByteArray("\x01\x00", 2));
    sheet += rec(rt::BoolErr, cellHead(7, 1) + QByteArray("\x07\x01", 2));
    sheet += rec(rt::DbCell, QByteArray(6, '\0'));
    sheet += rec(rt::Window2, words({0x06B6, 0, 0, 64, 0, 0, 0, 0, 0}));
    sheet += rec(rt::MergedCells, words({1, 2, 2, 0, 1}));
    // A conditional format and a validation of row 6 (the shared formula's first cell).
    sheet += rec(rt::CondFmt, words({1, 0, 5, 5, 0, 0, 1, 5, 5, 0, 0}));
    sheet += rec(0x01B1, words({0x0301, 0, 0, 0}));
    // 18 bytes in all, with the number of validations in the last 4, at offset 14. A later test
    // finds the record by that length and reads that count.
    QByteArray dval = words({0, 0, 0, 0, 0});
    add32(dval, 0xFFFFFFFF);
    add32(dval, 1);
    sheet += rec(0x01B2, dval);
    QByteArray dv = QByteArray(4, '\0');
    for (int i = 0; i < 4; ++i)
        dv += words({1}) + QByteArray(2, '\0');
    dv += QByteArray(8, '\0') + words({1, 5, 5, 0, 0});
    sheet += rec(0x01BE, dv);
    // An embedded chart: its cached values are not cells of the sheet.
    sheet += bof(0x20);
    // The same position as the sheet's own 1.5, so a reader that ignores the nesting would
    // overwrite that cell with 99.
    QByteArray cached = cellHead(0, 0);
    addF64(cached, 99);
    sheet += rec(rt::Number, cached);
    sheet += rec(0x1001, words({0}));
    sheet += rec(rt::Eof, {});
    // The first end closes the embedded chart and this one the sheet.
    sheet += rec(rt::Eof, {});

    QByteArray chart = bof(0x20) + rec(0x1002, QByteArray("CHARTDATA.", 10)) + rec(rt::Eof, {});

    auto bound = [](quint32 at, quint8 type, const QByteArray& name) {
        QByteArray d;
        add32(d, at);
        add8(d, 0);
        add8(d, type);
        add8(d, quint8(name.size()));
        add8(d, 0);
        return rec(rt::BoundSheet, d + name);
    };
    // Built once with offsets of 0 just to learn its size. The offsets have a fixed width, so the
    // second build is equally long and the positions computed from the first are right.
    QByteArray globals = bof(0x05) + bound(0, 0, "Foaie") + bound(0, 2, "Grafic") + rec(rt::Sst, sst) +
                         rec(rt::Continue, cont) + rec(rt::Eof, {});
    const quint32 sheetAt = quint32(globals.size());
    const quint32 chartAt = sheetAt + quint32(sheet.size());
    globals = bof(0x05) + bound(sheetAt, 0, "Foaie") + bound(chartAt, 2, "Grafic") + rec(rt::Sst, sst) +
              rec(rt::Continue, cont) + rec(rt::Eof, {});
    return globals + sheet + chart;
}

QByteArray fileOf(const QByteArray& stream)
{
    CompoundFile cf;
    CfbEntry w;
    w.name = QStringLiteral("Workbook");
    w.data = stream;
    // A stream beside the workbook, which has to survive reading and writing unchanged.
    CfbEntry summary;
    summary.name = QString(QChar(5)) + QStringLiteral("SummaryInformation");
    summary.data = QByteArray("summary of the document");
    cf.root.children = {w, summary};
    return cf.serialize();
}

// Run on the workbook as read and again after writing it. Rows and columns count from 1 here,
// while the records above count from 0.
void expectContent(const Workbook& wb)
{
    ASSERT_EQ(wb.sheetCount(), 2);
    const Sheet& s = wb.sheet(0);
    EXPECT_EQ(s.name(), QStringLiteral("Foaie"));
    EXPECT_EQ(s.number(1, 1), 1.5);           // the chart's cached 99 is not a cell
    EXPECT_EQ(s.number(2, 1), 12);
    EXPECT_DOUBLE_EQ(s.number(2, 2), 3.14);
    EXPECT_EQ(s.kind(3, 2), Kind::Blank);
    EXPECT_EQ(s.xf(3, 3), 17);
    EXPECT_EQ(s.text(3, 4), QStringLiteral("vechi"));
    EXPECT_EQ(s.text(4, 1), kSecond);
    EXPECT_EQ(s.text(5, 1), QStringLiteral("rezultat"));
    // Shared formulas become each cell's own: A5 and A6 from "the cell one row up".
    EXPECT_EQ(s.formulaTokens(6, 1), QStringLiteral("24040000c0"));
    // The relative reference 2C becomes a plain one, 24, with the row worked out for the cell: row
    // 6 counted from 0, less one, gives 05 00.
    EXPECT_EQ(s.formulaTokens(7, 1), QStringLiteral("24050000c0"));
    EXPECT_EQ(s.text(8, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(s.text(8, 2), QStringLiteral("#DIV/0!"));
    ASSERT_EQ(s.merges().size(), 1u);
    // The range puts first row and column before last row and column, counted from 0; the record
    // stored both rows before both columns.
    EXPECT_EQ(s.merges()[0], (CellRange{2, 0, 2, 1}));
    EXPECT_FALSE(wb.sheet(1).isWorksheet());
    EXPECT_EQ(wb.sheet(1).name(), QStringLiteral("Grafic"));
}

} // namespace

TEST(BiffRead, RecordsOfOtherWritersAreReadAndWrittenBack)
{
    const Workbook wb = Workbook::fromBytes(fileOf(workbookStream()));
    expectContent(wb);
    const QByteArray again = wb.toBytes();
    expectContent(Workbook::fromBytes(again));
    const CompoundFile cf = CompoundFile::parse(again);
    const CfbEntry* summary = cf.root.child(QString(QChar(5)) + QStringLiteral("SummaryInformation"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->data, QByteArray("summary of the document"));
    const QByteArray stream = cf.root.child(QStringLiteral("Workbook"))->data;
    EXPECT_TRUE(stream.contains("CHARTDATA."));
    // Any INDEX kept from the source would hold positions of the old stream, so none may be
    // written. The search covers all bytes, not just record starts.
    EXPECT_EQ(stream.count(QByteArray("\x0B\x02", 2)), 0);   // no stale INDEX
}

// The rows of each CONDFMT and DV record of the written workbook stream.
static QStringList rangesOf(const QByteArray& file)
{
    const QByteArray stream = CompoundFile::parse(file).root.child(QStringLiteral("Workbook"))->data;
    QStringList out;
    // Walks from record to record: 4 bytes of header, then as many bytes of data as it announces.
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = u16(stream, at), len = u16(stream, at + 2);
        const QByteArray d = stream.mid(at + 4, len);
        // Row numbers come from the bounding range at offset 4 and from the first listed range at
        // offset 14, which must grow and shrink together.
        if (type == rt::CondFmt)
            out << QStringLiteral("CF %1-%2 bound %3-%4").arg(u16(d, 14)).arg(u16(d, 16)).arg(u16(d, 4)).arg(u16(d, 6));
        // The range is read from the end of the record, because the texts before it vary in
        // length.
        if (type == 0x01BE)
            out << QStringLiteral("DV %1-%2").arg(u16(d, d.size() - 8)).arg(u16(d, d.size() - 6));
        at += 4 + len;
    }
    return out;
}

TEST(BiffRead, FormatsAndValidationsOfThePatternRowCoverItsCopies)
{
    Workbook wb = Workbook::fromBytes(fileOf(workbookStream()));
    Sheet& s = wb.sheet(0);
    // Two copies of row 6 follow it, so the range of the single row 5, counted from 0, grows to
    // 5-7.
    s.insertRowCopies(6, 6, 6, 2);
    EXPECT_EQ(rangesOf(wb.toBytes()), (QStringList{"CF 5-7 bound 5-7", "DV 5-7"}));
    // Row 8 is the last copy, index 7, so the ranges shrink by one at the end.
    s.deleteRows(8, 1);
    EXPECT_EQ(rangesOf(wb.toBytes()), (QStringList{"CF 5-6 bound 5-6", "DV 5-6"}));
    s.deleteRows(6, 2);   // every row they covered: they go, and the validation count follows
    EXPECT_EQ(rangesOf(wb.toBytes()), QStringList());
    const QByteArray stream = CompoundFile::parse(wb.toBytes()).root.child(QStringLiteral("Workbook"))->data;
    // Looks for the type together with the length of 18 bytes, 0x12. The record itself stays even
    // when no validation is left.
    const qsizetype dval = stream.indexOf(QByteArray("\xB2\x01\x12\x00", 4));
    ASSERT_GT(dval, 0);
    // Past the 4 bytes of header, the count lies at offset 14 of the data.
    EXPECT_EQ(u32(stream, dval + 4 + 14), 0u);
    // The rule that belongs to the conditional format, a record of 8 bytes, must go along with it.
    EXPECT_FALSE(stream.contains(QByteArray("\xB1\x01", 2) + QByteArray("\x08\x00", 2)));
}

TEST(BiffRead, CutOrInconsistentStreamsGiveAClearError)
{
    const QByteArray good = workbookStream();
    QByteArray badSst = good;
    const qsizetype sstAt = good.indexOf(QByteArray("\xFC\x00", 2));
    // Past the header of 4 bytes and the total of 4 comes the number of distinct strings, which
    // the reader would take for its loop.
    put32(badSst, sstAt + 4 + 4, 1000000);   // far more strings than bytes
    QByteArray badIndex = good;
    // Searches from the LABELSST record onwards, where the first 32-bit 1 is its string index. The
    // table has 2 strings, so 9 lies outside it.
    badIndex.replace(good.indexOf(QByteArray("\x01\x00\x00\x00", 4), good.indexOf(QByteArray("\xFD\x00", 2))), 4,
                     QByteArray("\x09\x00\x00\x00", 4));   // LABELSST pointing past the strings
    QByteArray biff5 = good;
    // The version is the first word after the header of the opening record.
    put16(biff5, 4, 0x0500);
    // The cut of 40 bytes takes the whole chart sheet, 38 bytes, and half of the sheet's end
    // record. The encryption record goes in after byte 20, right behind the opening record.
    // Position 24 holds the stream offset in the first BOUNDSHEET, after its 4 bytes of header.
    const std::pair<const char*, QByteArray> cases[] = {
        {"cut in a sheet", good.left(good.size() - 40)},
        {"string count beyond the data", badSst},
        {"string index beyond the table", badIndex},
        {"older BIFF", biff5},
        {"encrypted", good.left(20) + rec(0x002F, QByteArray(6, '\0')) + good.mid(20)},
        {"sheet offset beyond the stream", [&] { QByteArray b = good; put32(b, 24, 0x7FFFFFF0); return b; }()},
    };
    // Each stream is wrapped in a sound container file, so the error must come from reading the
    // records.
    for (const auto& [what, stream] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(Workbook::fromBytes(fileOf(stream)), Error);
    }
}
