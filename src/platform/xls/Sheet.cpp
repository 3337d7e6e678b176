/*
 * Reads the records of one worksheet into rows of cells, lets callers change values, formats and
 * rows, and writes the records back. Parsing splits the sheet into a head up to DIMENSIONS, the
 * cells, and a tail, while merged ranges go to a list of their own. The head and tail travel as
 * raw records, and row edits patch the places in them that hold row numbers. Inserting or deleting
 * rows fixes merges, formulas and tail records first and moves the stored rows last. Public
 * methods take one-based rows and columns, while storage, records and merged ranges count from
 * zero.
 */
#include "platform/xls/Sheet.h"

#include "platform/xls/ByteIo.h"
#include "platform/xls/Formula.h"
#include "platform/xls/XlsError.h"

#include <algorithm>
#include <map>

namespace xls {

namespace {

constexpr int kMaxRows = Sheet::kMaxRows;

// Record readers call this before reading at fixed offsets, so a short record ends in an error
// naming its type instead of a read past its data.
void need(const Record& r, qsizetype n)
{
    if (r.data.size() < n)
        throw Error(QStringLiteral("Inregistrare prea scurta (0x%1) in registrul de calcul.")
                        .arg(r.type, 4, 16, QLatin1Char('0')));
}

// Decodes the four-byte RK form of a number: bit 1 chooses an integer in the upper 30 bits, bit 0
// asks for a division by 100. For example 49383 is 12345 * 4 + 3, so both bits are set and the
// result is 12345 / 100 = 123.45.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        // The shift is made on the signed value so that negative integers keep their sign:
        // 0xFFFFFFFE gives -1.
        v = double(qint32(rk) >> 2);
    } else {
        // Otherwise the value holds the upper 30 bits of a double; the two flag bits are cleared
        // and the lower half is zero.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

// Tells parse() which records belong to the cell area. A record outside this list ends that area,
// and one inside it starts the area even when no DIMENSIONS came first.
bool isCellRecord(quint16 t)
{
    switch (t) {
    case rt::Row: case rt::Blank: case rt::MulBlank: case rt::Number: case rt::Rk: case rt::MulRk:
    case rt::Label: case rt::LabelSst: case rt::RString: case rt::BoolErr: case rt::Formula:
    case rt::String: case rt::Array: case rt::ShrFmla: case rt::Table: case rt::DbCell:
        return true;
    default:
        return false;
    }
}

// Codes outside the list also read as #N/A, so the result is never empty.
QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

// Fifteen significant digits hide the rounding noise of binary fractions: 0.1 + 0.2 comes out as
// 0.3.
QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// The parsed tokens of a FORMULA record's data (after the cell's format).
QByteArray rgceOf(const QByteArray& formulaRaw)
{
    // Sixteen bytes precede the tokens: the cached result (0-7), flags (8), a field left alone
    // here (10) and the token length (14). Shorter data gives no tokens.
    if (formulaRaw.size() < 16)
        return {};
    const int cce = u16(formulaRaw, 14);
    return formulaRaw.mid(16, cce);
}

// Replaces the tokens of a FORMULA (data after the cell's format) and asks
// for recalculation, since the cached result no longer matches.
void setRgce(QByteArray& raw, const QByteArray& rgce)
{
    // The old length must be read before the new one is stored. Only that many bytes are replaced,
    // so data that follows the tokens stays behind them. The caller guarantees at least 16 bytes.
    const int cce = u16(raw, 14);
    raw.replace(16, cce, rgce);
    put16(raw, 14, quint16(rgce.size()));
    put16(raw, 8, quint16(u16(raw, 8) | 0x0001));
}

// Applies a row edit to one formula. When the tokens are not understood or come out the same, the
// data is left untouched, so the cached result stays valid and no recalculation is requested.
void editFormulaRaw(QByteArray& raw, const RowEdit& e)
{
    if (raw.size() < 16)
        return;
    QByteArray t = rgceOf(raw);
    const QByteArray before = t;
    if (formula::applyRowEdit(t, e) && t != before)
        setRgce(raw, t);
}

constexpr quint16 kDv = 0x01BE, kDVal = 0x01B2;

// Rewrites the list of ranges (a count, then rows first/last and columns
// first/last) that starts at `at` and ends the record; gives the rows it spans.
// False when no range is left.
bool editRanges(QByteArray& d, qsizetype at, const RowEdit& edit, int& lo, int& hi)
{
    // The stored count is capped by the bytes present: a count of 5 with 20 bytes after it gives 2
    // ranges, as each takes 8.
    const int n = std::min<int>(u16(d, at), int(d.size() - at - 2) / 8);
    QByteArray out = d.left(at + 2);
    int kept = 0;
    // These starting values lose to the first range kept; when none is kept they mean nothing, so
    // callers look at the result first.
    lo = kMaxRows;
    hi = -1;
    for (int k = 0; k < n; ++k) {
        const qsizetype p = at + 2 + qsizetype(k) * 8;
        int r1 = u16(d, p), r2 = u16(d, p + 2);
        // A range pushed wholly below the last possible row is dropped like a deleted one; one
        // that only ends below it is cut by the next step.
        if (!edit.range(r1, r2) || r1 >= kMaxRows)
            continue;
        r2 = std::min(r2, kMaxRows - 1);
        add16(out, quint16(r1));
        add16(out, quint16(r2));
        out.append(d.mid(p + 4, 4));
        lo = std::min(lo, r1);
        hi = std::max(hi, r2);
        ++kept;
    }
    // The count copied with the left part is still the old one, so it is overwritten once the
    // surviving ranges are known.
    put16(out, at, quint16(kept));
    d = out;
    return kept > 0;
}

// Where the ranges of a data validation start: after its flags, four texts
// and two formulas; 0 when the record is not laid out as expected.
qsizetype dvRangesAt(const QByteArray& d)
{
    // Each text has a two-byte length, a flag byte and one or two bytes per character; each
    // formula has a two-byte length, two more bytes and its tokens. Four one-character, one-byte
    // texts and two empty formulas give 4 + 4 * 4 + 2 * 4 = 28.
    qsizetype at = 4;
    for (int i = 0; i < 4; ++i) {
        if (at + 3 > d.size())
            return 0;
        const int cch = u16(d, at);
        at += 3 + qsizetype(cch) * ((u8(d, at + 2) & 1) ? 2 : 1);
    }
    for (int i = 0; i < 2; ++i) {
        if (at + 4 > d.size())
            return 0;
        at += 4 + u16(d, at);
    }
    return at + 2 <= d.size() ? at : 0;
}

} // namespace

// Builds the smallest sheet that the other methods can work on: a head with BOF, default column
// width and DIMENSIONS, and a tail with the view record.
Sheet Sheet::blank(const QString& name, bool selected)
{
    Sheet s;
    s.name_ = name;
    QByteArray bof;
    add16(bof, 0x0600);
    add16(bof, 0x0010);
    add16(bof, 0x0DBB);
    add16(bof, 0x07CC);
    add32(bof, 0);
    add32(bof, 0x0006);
    s.head_.push_back({rt::Bof, bof});
    QByteArray dcw;
    add16(dcw, 8);
    s.head_.push_back({rt::DefColWidth, dcw});
    // Taken just before the push, so it is the index of DIMENSIONS. The zero bytes stored there
    // are a placeholder, since writeHead() works out the real extent.
    s.dimensionsAt_ = int(s.head_.size());
    s.head_.push_back({rt::Dimensions, QByteArray(14, '\0')});
    QByteArray w2;
    add16(w2, selected ? 0x06B6 : 0x00B6);
    add16(w2, 0);
    add16(w2, 0);
    add32(w2, 64);
    add16(w2, 0);
    add16(w2, 0);
    add32(w2, 0);
    s.tail_.push_back({rt::Window2, w2});
    return s;
}

// Sorts the records of one sheet into head, cells and tail. Throws when the first record is too
// short to tell the kind of sheet, or when the records stop before the closing EOF.
Sheet Sheet::parse(const QString& name, std::vector<Record> records, const std::vector<RichString>& sst)
{
    Sheet s;
    s.name_ = name;
    if (records.empty() || records[0].data.size() < 4)
        throw Error(QStringLiteral("Foaia \"%1\" nu poate fi citita.").arg(name));
    if (u16(records[0].data, 2) != 0x0010) {
        // Chart sheets, macro sheets and modules travel as they came.
        s.worksheet_ = false;
        s.head_ = std::move(records);
        // write() adds an EOF of its own, so the one read is removed to avoid writing two.
        if (!s.head_.empty() && s.head_.back().type == rt::Eof)
            s.head_.pop_back();
        return s;
    }
    // The phase moves forward only: Head until DIMENSIONS or a first cell record, Cells until
    // another kind of record, then Tail. The depth counts open BOFs: 1 inside the sheet itself, 2
    // or more inside an embedded substream.
    enum { Head, Cells, Tail } phase = Head;
    int depth = 0;
    CellReading reading;
    for (Record& r : records) {
        if (depth > 1 || r.type == rt::Bof) {
            // The sheet's own BOF, or an embedded substream such as a chart.
            if (r.type == rt::Bof)
                ++depth;
            else if (r.type == rt::Eof)
                --depth;
            if (depth == 1 && r.type == rt::Bof) {
                s.head_.push_back(std::move(r));
            } else {
                // An embedded substream met after the head closes the cell area and is kept whole
                // in the tail, including the EOF that brings the depth back to 1.
                if (phase != Head)
                    phase = Tail;
                (phase == Head ? s.head_ : s.tail_).push_back(std::move(r));
            }
            continue;
        }
        if (r.type == rt::Eof) {
            // This EOF closes the sheet itself, so the depth returns to 0 and whatever follows is
            // ignored.
            --depth;
            break;
        }
        // Cell records are accepted in the tail phase too, so cells that come after other records
        // are still read as cells.
        if (phase != Head && isCellRecord(r.type)) {
            s.readCell(r, sst, reading);
        } else if (phase == Head && r.type == rt::Dimensions) {
            s.dimensionsAt_ = int(s.head_.size());
            s.head_.push_back(std::move(r));
            phase = Cells;
        } else if (phase == Head && !isCellRecord(r.type)) {
            // INDEX holds stream positions of the row data, which would not match the newly
            // written records.
            if (r.type != rt::Index)
                s.head_.push_back(std::move(r));
        } else if (!isCellRecord(r.type)) {
            phase = Tail;
            if (r.type == rt::MergedCells)
                s.readMerges(r);
            else
                s.tail_.push_back(std::move(r));
        } else {
            phase = Cells;
            s.readCell(r, sst, reading);
        }
    }
    if (depth != 0)
        throw Error(QStringLiteral("Foaia \"%1\" este trunchiata.").arg(name));
    // Has to wait until all records are read: a shared formula's record comes after the first cell
    // that uses it.
    s.unshareFormulas(reading.shared);
    return s;
}

// Several MERGEDCELLS records gather into one list. The tail position of the first is remembered,
// and writeTail() puts the whole list back there.
void Sheet::readMerges(const Record& r)
{
    if (mergesAt_ < 0)
        mergesAt_ = int(tail_.size());
    need(r, 2);
    const int n = u16(r.data, 0);
    need(r, 2 + qsizetype(n) * 8);
    for (int i = 0; i < n; ++i) {
        const qsizetype at = 2 + qsizetype(i) * 8;
        // The record stores both rows before both columns, while the range takes the first row and
        // column, then the last ones; hence the crossed offsets.
        merges_.push_back({u16(r.data, at), u16(r.data, at + 4), u16(r.data, at + 2), u16(r.data, at + 6)});
    }
}

// Resets the cell before filling it, so a second record for the same position replaces the first
// completely. The reference holds until the row's cells or the list of rows grow.
Sheet::Cell& Sheet::putCell(int row0, int col0, quint16 xf, Kind kind)
{
    Cell& c = cell(row0, col0);
    c = Cell();
    c.col = quint16(col0);
    c.xf = xf;
    c.kind = kind;
    return c;
}

// Turns one cell record into stored cells. Row, column and format sit at offsets 0, 2 and 4 in the
// single-cell records. FORMULA also notes its position in `reading`, because the STRING, ARRAY and
// TABLE records after it belong to that cell.
void Sheet::readCell(Record& r, const std::vector<RichString>& sst, CellReading& reading)
{
    const QByteArray& d = r.data;
    switch (r.type) {
    case rt::Row:
        need(r, 16);
        row(u16(d, 0)).record = d;
        break;
    case rt::Blank:
        need(r, 6);
        putCell(u16(d, 0), u16(d, 2), u16(d, 4), Kind::Blank);
        break;
    case rt::MulBlank: {
        need(r, 6);
        const int row0 = u16(d, 0), first = u16(d, 2);
        // The six bytes taken off are the row, the first column and the closing last column. The
        // number of cells follows from the size: 12 bytes hold (12 - 6) / 2 = 3 formats.
        const int n = int(d.size() - 6) / 2;
        for (int i = 0; i < n; ++i)
            putCell(row0, first + i, u16(d, 4 + 2 * i), Kind::Blank);
        break;
    }
    case rt::Number:
        need(r, 14);
        putCell(u16(d, 0), u16(d, 2), u16(d, 4), Kind::Number).number = f64(d, 6);
        break;
    case rt::Rk:
        need(r, 10);
        putCell(u16(d, 0), u16(d, 2), u16(d, 4), Kind::Number).number = rkValue(u32(d, 6));
        break;
    case rt::MulRk: {
        need(r, 6);
        const int row0 = u16(d, 0), first = u16(d, 2);
        // Here each cell takes six bytes, a format and an RK number, so a record of 24 bytes holds
        // 3 cells.
        const int n = int(d.size() - 6) / 6;
        for (int i = 0; i < n; ++i)
            putCell(row0, first + i, u16(d, 4 + 6 * i), Kind::Number).number = rkValue(u32(d, 6 + 6 * i));
        break;
    }
    case rt::LabelSst: {
        need(r, 10);
        const quint32 idx = u32(d, 6);
        if (idx >= sst.size())
            throw Error(QStringLiteral("Foaia \"%1\" trimite la un text care lipseste din registru.").arg(name_));
        putCell(u16(d, 0), u16(d, 2), u16(d, 4), Kind::Text).text = sst[idx];
        break;
    }
    case rt::Label: {
        need(r, 9);
        SegmentReader sr({d}, 6);
        putCell(u16(d, 0), u16(d, 2), u16(d, 4), Kind::Text).text = sr.richString();
        break;
    }
    case rt::RString: {
        need(r, 9);
        SegmentReader sr({d}, 6);
        const quint16 cch = sr.word();
        const quint8 flags = sr.byte();
        RichString str;
        str.text = sr.characters(cch, flags & 1);
        // The formatting runs are optional: a count, then four bytes for each run.
        if (!sr.atEnd())
            str.runs = sr.bytes(qsizetype(sr.word()) * 4);
        putCell(u16(d, 0), u16(d, 2), u16(d, 4), Kind::Text).text = std::move(str);
        break;
    }
    case rt::BoolErr:
        need(r, 8);
        putCell(u16(d, 0), u16(d, 2), u16(d, 4), Kind::BoolErr).raw = d.mid(6, 2);
        break;
    case rt::Formula: {
        need(r, 22);
        // Six bytes of position and format, 16 fixed bytes, then the tokens. This check lets
        // setRgce() later replace the stated number of bytes without running past the data.
        if (6 + 16 + qsizetype(u16(d, 20)) > d.size())
            throw Error(QStringLiteral("Formula trunchiata in foaia \"%1\".").arg(name_));
        reading.lastRow = u16(d, 0);
        reading.lastCol = u16(d, 2);
        // The position and format are cut off, so offsets in `raw` are six lower than in the
        // record: the token length moves from 20 to 14.
        putCell(reading.lastRow, reading.lastCol, u16(d, 4), Kind::Formula).raw = d.mid(6);
        break;
    }
    case rt::String:
    case rt::Array:
    case rt::Table:
        // Without a preceding formula such a record has no owner and is dropped.
        if (Cell* c = reading.lastRow >= 0 ? find(reading.lastRow, reading.lastCol) : nullptr) {
            if (r.type == rt::String)
                c->stringResult = d;
            else
                c->extras.push_back(std::move(r));
        }
        break;
    case rt::ShrFmla: {
        need(r, 10);
        const int cce = u16(d, 8);
        if (10 + cce > d.size())
            throw Error(QStringLiteral("Formula trunchiata in foaia \"%1\".").arg(name_));
        // Keyed by the first row and column of the shared range, which is the anchor the member
        // cells refer to. The tokens and the data after them are kept apart, because the token
        // length is written anew for each cell.
        reading.shared[{u16(d, 0), u8(d, 4)}] = {d.mid(10, cce), d.mid(10 + cce)};
        break;
    }
    default:   // DBCELL: rebuilt from nothing, since INDEX is not written either
        break;
    }
}

// Shared formulas become ordinary formulas of each cell, so that rows can
// move without keeping the shared ranges consistent.
void Sheet::unshareFormulas(const SharedFormulas& shared)
{
    if (shared.empty())
        return;
    for (int row0 = 0; row0 < int(rows_.size()); ++row0) {
        for (Cell& c : rows_[size_t(row0)].cells) {
            // Cells with an ARRAY or TABLE record of their own are not part of a shared formula
            // and keep their tokens.
            if (c.kind != Kind::Formula || !c.extras.empty())
                continue;
            int ar, ac;
            if (!formula::isExpReference(rgceOf(c.raw), ar, ac))
                continue;
            auto it = shared.find({ar, ac});
            if (it == shared.end())
                continue;
            QByteArray t = it->second.first;
            if (!formula::sharedToCell(t, row0, c.col))
                continue;
            // The first 14 bytes hold the cached result and flags and stay valid, since the
            // formula means the same; then come the new length, the tokens and their trailing
            // data.
            QByteArray raw = c.raw.left(14);
            add16(raw, quint16(t.size()));
            raw.append(t);
            raw.append(it->second.second);
            // Clears the flag that marks the cell as part of a shared formula.
            put16(raw, 8, quint16(u16(raw, 8) & ~0x0008));
            c.raw = raw;
        }
    }
}

Sheet::Cell* Sheet::find(int row0, int col0)
{
    return const_cast<Cell*>(std::as_const(*this).find(row0, col0));
}

// The binary search relies on the cells of a row being sorted by column without duplicates, which
// cell() maintains. Positions outside the stored rows give null and create nothing.
const Sheet::Cell* Sheet::find(int row0, int col0) const
{
    if (row0 < 0 || row0 >= int(rows_.size()))
        return nullptr;
    const auto& cells = rows_[size_t(row0)].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col0, [](const Cell& c, int col) { return c.col < col; });
    return it != cells.end() && it->col == col0 ? &*it : nullptr;
}

// Grows the list up to the requested row, which may invalidate references to other rows. The limit
// is checked first, so a wrong number cannot cause a huge allocation.
Sheet::Row& Sheet::row(int row0)
{
    if (row0 < 0 || row0 >= kMaxRows)
        throw Error(QStringLiteral("Randul %1 este in afara foii.").arg(row0 + 1));
    if (row0 >= int(rows_.size()))
        rows_.resize(size_t(row0) + 1);
    return rows_[size_t(row0)];
}

// The cell at row0, col0, created blank when missing.
Sheet::Cell& Sheet::cell(int row0, int col0)
{
    if (col0 < 0 || col0 > 0xFFFF)
        throw Error(QStringLiteral("Celula %1,%2 este in afara foii.").arg(row0 + 1).arg(col0 + 1));
    auto& cells = row(row0).cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col0, [](const Cell& c, int col) { return c.col < col; });
    if (it == cells.end() || it->col != col0) {
        Cell c;
        c.col = quint16(col0);
        // Inserting at the lower bound keeps the columns in order, as find(), colCount() and the
        // writing code expect. Pointers to other cells of the row do not survive it.
        it = cells.insert(it, c);
    }
    return *it;
}

// Looks back from the end past rows with neither cells nor a ROW record. A row with just a height
// counts as used; an empty sheet gives -1, hence a row count of 0.
int Sheet::lastRowIndex() const
{
    for (int r = int(rows_.size()) - 1; r >= 0; --r)
        if (!rows_[size_t(r)].cells.empty() || !rows_[size_t(r)].record.isEmpty())
            return r;
    return -1;
}

int Sheet::rowCount() const { return lastRowIndex() + 1; }

int Sheet::colCount() const
{
    int n = 0;
    for (const Row& r : rows_)
        if (!r.cells.empty())
            n = std::max(n, r.cells.back().col + 1);
    return n;
}

Sheet::Kind Sheet::kind(int row, int col) const
{
    const Cell* c = find(row - 1, col - 1);
    return c ? c->kind : Kind::Empty;
}

// Gives the value as text, using the cached result for formulas; nothing is calculated here.
// Absent and blank cells give an empty string.
QString Sheet::text(int row, int col) const
{
    const Cell* c = find(row - 1, col - 1);
    if (!c)
        return {};
    switch (c->kind) {
    case Kind::Text:
        return c->text.text;
    case Kind::Number:
        return numberText(c->number);
    case Kind::BoolErr:
        // The second byte tells an error code from a boolean.
        if (u8(c->raw, 1) == 0)
            return u8(c->raw, 0) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return errorText(u8(c->raw, 0));
    case Kind::Formula:
        // A cached result is a double unless its last two bytes are 0xFFFF. In that case byte 0
        // gives the type (0 text, 1 boolean, 2 error), byte 2 holds the boolean or error code, and
        // the text comes from the STRING record.
        if (u16(c->raw, 6) != 0xFFFF)
            return numberText(f64(c->raw, 0));
        if (u8(c->raw, 0) == 0 && c->stringResult.size() >= 3) {
            try {
                return SegmentReader({c->stringResult}).richString().text;
            } catch (const Error&) {
                return {};
            }
        }
        if (u8(c->raw, 0) == 1)
            return u8(c->raw, 2) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (u8(c->raw, 0) == 2)
            return errorText(u8(c->raw, 2));
        return {};
    default:
        return {};
    }
}

// Text, booleans, errors and absent cells give 0, the same as a true zero; kind() tells them apart
// for cells that are not formulas.
double Sheet::number(int row, int col) const
{
    const Cell* c = find(row - 1, col - 1);
    if (!c)
        return 0;
    if (c->kind == Kind::Number)
        return c->number;
    if (c->kind == Kind::Formula && u16(c->raw, 6) != 0xFFFF)
        return f64(c->raw, 0);
    return 0;
}

int Sheet::xf(int row, int col) const
{
    const Cell* c = find(row - 1, col - 1);
    return c ? c->xf : 15;
}

QString Sheet::formulaTokens(int row, int col) const
{
    const Cell* c = find(row - 1, col - 1);
    if (!c || c->kind != Kind::Formula)
        return {};
    return QString::fromLatin1(rgceOf(c->raw).toHex());
}

// Replaces the content and keeps the format. An empty text leaves a cell without a value, and long
// texts are cut at the 32767 characters that Excel allows in a cell.
void Sheet::setText(int row, int col, const QString& t)
{
    Cell& c = cell(row - 1, col - 1);
    // Saved first because the reset on the next step wipes them; losing the column would break the
    // sorting of the row.
    const quint16 keep = c.xf, column = c.col;
    c = Cell();
    c.col = column;
    c.xf = keep;
    if (t.isEmpty())
        return;
    c.kind = Kind::Text;
    c.text.text = t.left(32767);
}

void Sheet::setNumber(int row, int col, double value)
{
    Cell& c = cell(row - 1, col - 1);
    const quint16 keep = c.xf, column = c.col;
    c = Cell();
    c.col = column;
    c.xf = keep;
    c.kind = Kind::Number;
    c.number = value;
}

void Sheet::setXf(int row, int col, int xf)
{
    cell(row - 1, col - 1).xf = quint16(xf);
}

// The range counts from zero, unlike the rows and columns of the neighbouring methods, since
// writeTail() writes it unchanged.
void Sheet::addMerge(const CellRange& range) { merges_.push_back(range); }

void Sheet::setColumnWidth(int firstCol, int lastCol, int width256)
{
    QByteArray d;
    add16(d, quint16(firstCol - 1));
    add16(d, quint16(lastCol - 1));
    add16(d, quint16(width256));
    add16(d, 15);
    add16(d, 0x0002);   // width set by the user
    add16(d, 0);
    // The record goes right before DIMENSIONS, so that index has to move on by one; writeHead()
    // would otherwise recompute the wrong record.
    head_.insert(head_.begin() + dimensionsAt_, {rt::ColInfo, d});
    ++dimensionsAt_;
}

// The height is in twips, twentieths of a point: 15 points are 300. A row without a ROW record
// gets one with default flags; its number and column limits are filled in by writeRowBlock().
void Sheet::setRowHeight(int row, int twips)
{
    QByteArray& rec = this->row(row - 1).record;
    if (rec.isEmpty()) {
        rec = QByteArray(16, '\0');
        put32(rec, 12, 0x000F0100);
    }
    put16(rec, 6, quint16(twips & 0x7FFF));
    put32(rec, 12, u32(rec, 12) | 0x40);   // the height no longer follows the font
}

// The width is in 1/256 of a character. The first COLINFO covering the column wins; without one,
// the default of 8 characters gives 8 * 256 + 182 = 2230.
int Sheet::columnWidth(int col) const
{
    int defaultChars = 8;
    for (const Record& r : head_) {
        if (r.type == rt::ColInfo && r.data.size() >= 6 && col - 1 >= u16(r.data, 0) && col - 1 <= u16(r.data, 2))
            return u16(r.data, 4);
        if (r.type == rt::DefColWidth && r.data.size() >= 2)
            defaultChars = u16(r.data, 0);
    }
    // The default width has the padding of a column of that many characters.
    return defaultChars * 256 + 182;
}

int Sheet::rowHeight(int row) const
{
    const size_t r = size_t(row - 1);
    // Rows without a usable record have the default height of 255 twips, or 12.75 points.
    if (row < 1 || r >= rows_.size() || rows_[r].record.size() < 8)
        return 255;
    return u16(rows_[r].record, 6) & 0x7FFF;
}

void Sheet::setPageSetup(bool landscape)
{
    QByteArray wsbool;
    add16(wsbool, 0x05C1);   // the default flags with "fit to page"
    QByteArray setup;
    add16(setup, 9);        // A4
    add16(setup, 100);      // scale, unused when fitting
    add16(setup, 1);        // first page number
    add16(setup, 1);        // one page wide
    add16(setup, 0);        // as many pages high as needed
    add16(setup, landscape ? 0x0000 : 0x0002);
    add16(setup, 600);
    add16(setup, 600);
    addF64(setup, 0.5);
    addF64(setup, 0.5);
    add16(setup, 1);
    // Both belong before the column widths, right after BOF will do.
    head_.insert(head_.begin() + 1, {{0x0081, wsbool}, {0x00A1, setup}});
    // Two records went in front of DIMENSIONS: in a new sheet its index goes from 2 to 4.
    if (dimensionsAt_ >= 1)
        dimensionsAt_ += 2;
}

// Rewrites references in cell formulas and array records while the rows are still in their old
// places. insertRowCopies() depends on this order, since its copies start from tokens that are
// already adjusted.
void Sheet::editFormulas(const RowEdit& edit)
{
    for (Row& r : rows_) {
        for (Cell& c : r.cells) {
            if (c.kind == Kind::Formula)
                editFormulaRaw(c.raw, edit);
            for (Record& x : c.extras) {
                if (x.type != rt::Array || x.data.size() < 14)
                    continue;
                int r1 = u16(x.data, 0), r2 = u16(x.data, 2);
                RowEdit plain = edit;
                // The range of an array formula names the cells that hold it, so it moves with
                // them and does not stretch over inserted copies.
                plain.growAtFirst = false;
                if (plain.range(r1, r2) && r2 < kMaxRows) {
                    put16(x.data, 0, quint16(r1));
                    put16(x.data, 2, quint16(r2));
                }
                const int cce = u16(x.data, 12);
                QByteArray t = x.data.mid(14, cce);
                if (formula::applyRowEdit(t, edit))
                    x.data.replace(14, cce, t);
            }
        }
    }
}

// Patches row numbers in the records after the cells. Links, notes, page breaks and drawings move
// without growing, while conditional formats and validations use the edit as given. In the switch,
// `continue` drops the record and `break` keeps it.
void Sheet::editTail(const RowEdit& edit)
{
    RowEdit plain = edit;
    plain.growAtFirst = false;
    auto clampRow = [&](int r) {
        const int n = plain.row(r);
        // A deleted row maps to the one that takes its place: with 5 rows deleted at 10, row 12
        // becomes 10 and row 20 becomes 15.
        return n < 0 ? plain.at : n;
    };
    int depth = 0;
    bool dropCf = false;
    std::vector<Record> kept;
    kept.reserve(tail_.size());
    for (size_t i = 0; i < tail_.size(); ++i) {
        Record& r = tail_[i];
        QByteArray& d = r.data;
        if (r.type == rt::Bof)
            ++depth;
        // Read after a BOF is counted and before an EOF is, so both ends of an embedded substream
        // pass through untouched with its contents.
        const bool nested = depth > 0;
        if (r.type == rt::Eof && depth > 0)
            --depth;
        if (nested) {
            kept.push_back(std::move(r));
            continue;
        }
        if (r.type == 0x01B1 && dropCf)
            continue;
        dropCf = false;
        switch (r.type) {
        case rt::Hlink:
            if (d.size() >= 8) {
                int r1 = u16(d, 0), r2 = u16(d, 2);
                if (!plain.range(r1, r2))
                    continue;
                put16(d, 0, quint16(r1));
                put16(d, 2, quint16(r2));
            }
            break;
        case rt::Note:
            if (d.size() >= 2)
                put16(d, 0, quint16(std::min(clampRow(u16(d, 0)), kMaxRows - 1)));
            break;
        case rt::HorizontalPageBreaks:
            if (d.size() >= 2) {
                const int n = std::min<int>(u16(d, 0), int(d.size() - 2) / 6);
                QByteArray out(2, '\0');
                // Inside this case the counter hides the list of records with the same name.
                int kept = 0;
                for (int b = 0; b < n; ++b) {
                    const int row = plain.row(u16(d, 2 + 6 * b));
                    if (row < 0 || row >= kMaxRows)
                        continue;
                    add16(out, quint16(row));
                    out.append(d.mid(2 + 6 * b + 2, 4));
                    ++kept;
                }
                put16(out, 0, quint16(kept));
                d = out;
            }
            break;
        case rt::CondFmt:
            // Formats and validations of the pattern row cover its copies too.
            if (d.size() >= 14) {
                int lo, hi;
                if (!editRanges(d, 12, edit, lo, hi)) {
                    dropCf = true;   // its CF records go with it
                    continue;
                }
                // The record also stores the rows that enclose its ranges, which must match the
                // rewritten list.
                put16(d, 4, quint16(lo));
                put16(d, 6, quint16(hi));
            }
            break;
        case kDv: {
            const qsizetype at = dvRangesAt(d);
            int lo, hi;
            // A validation left without ranges is dropped; one whose layout was not recognised is
            // kept as it is.
            if (at > 0 && !editRanges(d, at, edit, lo, hi))
                continue;
            break;
        }
        case rt::MsoDrawing: {
            qsizetype pos = 0;
            // Walks the drawing records, whose 8-byte header holds version, type and length. For a
            // container only the header is skipped, so the records inside it are visited too.
            while (pos + 8 <= d.size()) {
                const quint16 verInst = u16(d, pos);
                const quint16 type = u16(d, pos + 2);
                const quint32 len = u32(d, pos + 4);
                if ((verInst & 0xF) == 0xF) {
                    pos += 8;
                    continue;
                }
                // This is the anchor of a shape on the sheet, with its top row at offset 6 and its
                // bottom row at 14 of the data. When all its rows are deleted, the shape shrinks
                // onto the row that takes their place.
                if (type == 0xF010 && len >= 18 && pos + 8 + 18 <= d.size()) {
                    int r1 = u16(d, pos + 8 + 6), r2 = u16(d, pos + 8 + 14);
                    if (r1 <= r2) {
                        if (!plain.range(r1, r2))
                            r1 = r2 = plain.at;
                        put16(d, pos + 8 + 6, quint16(std::min(r1, kMaxRows - 1)));
                        put16(d, pos + 8 + 14, quint16(std::min(r2, kMaxRows - 1)));
                    }
                }
                pos += 8 + qsizetype(len);
            }
            break;
        }
        default:
            break;
        }
        kept.push_back(std::move(r));
    }
    // Validations may have been dropped above, and the count in DVAL must agree with the DV
    // records that remain.
    int validations = 0;
    for (const Record& r : kept)
        validations += r.type == kDv;
    for (Record& r : kept)
        if (r.type == kDVal && r.data.size() >= 18)
            put32(r.data, 14, quint32(validations));
    if (mergesAt_ > int(kept.size()))
        mergesAt_ = int(kept.size());
    tail_ = std::move(kept);
}

// Inserts `copies` copies of rows first..last before row `at`. For rows 5-6, at 5, three copies: s
// = 4, height = 2, n = 6, so the originals move to index 10 and 11 and the copies fill 4 to 9.
// Arguments and the row limit are checked before anything changes, so those errors leave the sheet
// as it was.
void Sheet::insertRowCopies(int first, int last, int at, int copies)
{
    if (!worksheet_)
        throw Error(QStringLiteral("Foaia \"%1\" nu are celule.").arg(name_));
    if (first < 1 || last < first || at < 1 || copies < 0)
        throw Error(QStringLiteral("Domeniu de randuri incorect: %1-%2.").arg(first).arg(last));
    if (copies == 0)
        return;
    const int s = first - 1, e = last - 1, a = at - 1;
    const qint64 height = e - s + 1;
    // Computed in 64 bits, so a large number of copies reaches the limit check below instead of
    // overflowing.
    const qint64 n = height * copies;
    const qint64 lastAfter = std::max<qint64>(lastRowIndex(), a - 1) + n;
    if (lastAfter >= kMaxRows || e >= kMaxRows)
        throw Error(QStringLiteral("Foaia ar depasi 65536 de randuri, cat poate avea un fisier XLS; "
                                   "raportul nu a fost scris."));
    const RowEdit edit{RowEdit::Insert, a, int(n), a == s};
    RowEdit plain = edit;
    plain.growAtFirst = false;

    std::vector<CellRange> sourceMerges;
    for (CellRange& m : merges_) {
        // Merges inside the copied rows are moved and remembered at their new place, to be
        // repeated for the copies; others are only moved or stretched.
        if (m.r1 >= s && m.r2 <= e) {
            m.r1 = plain.row(m.r1);
            m.r2 = plain.row(m.r2);
            sourceMerges.push_back(m);
        } else {
            plain.range(m.r1, m.r2);
        }
    }
    editFormulas(edit);
    editTail(edit);
    edits_.push_back(edit);

    // Inserting beyond the stored rows needs the gap filled first, or the insert position would
    // lie past the end.
    if (int(rows_.size()) < a)
        rows_.resize(size_t(a));
    rows_.insert(rows_.begin() + a, size_t(n), Row());
    // The originals may have been pushed down by the insertion, so their first row is looked up
    // again: index 4 is now 10 in the example above.
    const int src0 = plain.row(s);
    for (qint64 k = 0; k < n; ++k) {
        const int dest = a + int(k);
        // The remainder cycles through the source rows: with src0 = 10 and height 2, the copies
        // take 10, 11, 10, 11 and so on.
        const int src = src0 + int(k % height);
        if (src >= int(rows_.size()))
            continue;
        Row& to = rows_[size_t(dest)];
        to = rows_[size_t(src)];
        for (Cell& c : to.cells) {
            if (c.kind != Kind::Formula)
                continue;
            if (!c.extras.empty()) {
                // An array formula cannot be copied cell by cell: the copy keeps its result.
                const bool numeric = u16(c.raw, 6) != 0xFFFF;
                const double v = numeric ? f64(c.raw, 0) : 0;
                c.raw.clear();
                c.extras.clear();
                c.stringResult.clear();
                c.kind = numeric ? Kind::Number : Kind::Blank;
                c.number = v;
                continue;
            }
            // The tokens already point to the moved rows, so the shift is from there to the copy.
            // A relative reference to index 10, copied from row 10 to row 4, shifts by -6 and
            // points to 4.
            QByteArray t = rgceOf(c.raw);
            if (formula::moveRelative(t, dest - src))
                setRgce(c.raw, t);
        }
    }
    for (int b = 0; b < copies; ++b) {
        // The distance from the moved originals to copy b: with a = 4, height 2 and src0 = 10,
        // copy 1 gives -4, so a merge at row 10 is repeated at row 6.
        const int offset = a + b * int(height) - src0;
        for (CellRange m : sourceMerges) {
            m.r1 += offset;
            m.r2 += offset;
            merges_.push_back(m);
        }
    }
}

void Sheet::deleteRows(int first, int count)
{
    if (!worksheet_)
        throw Error(QStringLiteral("Foaia \"%1\" nu are celule.").arg(name_));
    if (first < 1 || count < 0)
        throw Error(QStringLiteral("Domeniu de randuri incorect: %1.").arg(first));
    if (count == 0)
        return;
    const RowEdit edit{RowEdit::Delete, first - 1, count, false};
    std::vector<CellRange> kept;
    // Merges whose rows all go are dropped, and so are those reduced to a single cell, which no
    // longer merge anything.
    for (CellRange m : merges_)
        if (edit.range(m.r1, m.r2) && !(m.r1 == m.r2 && m.c1 == m.c2))
            kept.push_back(m);
    merges_ = std::move(kept);
    editFormulas(edit);
    editTail(edit);
    edits_.push_back(edit);
    const int a = first - 1;
    // Rows past the stored ones have nothing to erase, so the end is cut to the list; references
    // and tail records were already adjusted for the full count.
    if (a < int(rows_.size()))
        rows_.erase(rows_.begin() + a, rows_.begin() + std::min<qsizetype>(qsizetype(a) + count, qsizetype(rows_.size())));
}

// Texts go to the caller's string table, and the cells hold indexes into it, so the table must
// keep its order afterwards. Sheets other than worksheets are written back record by record.
void Sheet::write(QByteArray& out, std::vector<RichString>& strings, QHash<QString, quint32>& plain,
                  quint32& uses) const
{
    if (!worksheet_) {
        for (const Record& r : head_)
            appendRecord(out, r.type, r.data);
        appendRecord(out, rt::Eof, {});
        return;
    }
    writeHead(out);
    StringTable sst{strings, plain, uses};
    // In blocks of 32 rows, the ROW records come before the cells of those same rows.
    for (int block = 0; block < int(rows_.size()); block += 32)
        writeRowBlock(out, block, std::min<int>(block + 32, int(rows_.size())), sst);
    writeTail(out);
    appendRecord(out, rt::Eof, {});
}

// Returns the index of a text, counting every use. Plain texts are stored once: "Total" in three
// cells adds 3 to the uses and one string. Texts with formatting runs or extra data get an entry
// each, because the lookup compares characters alone.
quint32 Sheet::StringTable::add(const RichString& text)
{
    ++uses;
    if (!text.runs.isEmpty() || !text.ext.isEmpty()) {
        strings.push_back(text);
        return quint32(strings.size() - 1);
    }
    auto it = plain.constFind(text.text);
    if (it != plain.constEnd())
        return *it;
    const quint32 idx = quint32(strings.size());
    strings.push_back(text);
    plain.insert(text.text, idx);
    return idx;
}

void Sheet::writeHead(QByteArray& out) const
{
    // The extent covers rows with cells and ignores rows that only have a height. The ends are
    // written one past the last: rows 2-9 and columns 1-4 give 2, 10, 1, 5, and a sheet without
    // cells gives zeros.
    int firstRow = -1, lastRow = -1, firstCol = 0x7FFFFFFF, lastCol = -1;
    for (int r = 0; r < int(rows_.size()); ++r) {
        const auto& cells = rows_[size_t(r)].cells;
        if (cells.empty())
            continue;
        if (firstRow < 0)
            firstRow = r;
        lastRow = r;
        firstCol = std::min<int>(firstCol, cells.front().col);
        lastCol = std::max<int>(lastCol, cells.back().col);
    }
    for (int i = 0; i < int(head_.size()); ++i) {
        if (i != dimensionsAt_) {
            appendRecord(out, head_[size_t(i)].type, head_[size_t(i)].data);
            continue;
        }
        QByteArray d;
        add32(d, quint32(firstRow < 0 ? 0 : firstRow));
        add32(d, quint32(lastRow + 1));
        add16(d, quint16(firstRow < 0 ? 0 : firstCol));
        add16(d, quint16(lastCol + 1));
        add16(d, 0);
        appendRecord(out, rt::Dimensions, d);
    }
}

void Sheet::writeRowBlock(QByteArray& out, int first, int end, StringTable& sst) const
{
    for (int r = first; r < end; ++r) {
        const Row& row = rows_[size_t(r)];
        if (row.cells.empty() && row.record.isEmpty())
            continue;
        QByteArray d = row.record;
        if (d.size() < 16) {
            d = QByteArray(16, '\0');
            put16(d, 6, 0x00FF);
            put32(d, 12, 0x000F0100);
        }
        // The stored record may come from another position or be a copy, so the row number and
        // column limits are set from the present state.
        put16(d, 0, quint16(r));
        put16(d, 2, row.cells.empty() ? 0 : row.cells.front().col);
        put16(d, 4, row.cells.empty() ? 0 : quint16(row.cells.back().col + 1));
        appendRecord(out, rt::Row, d);
    }
    for (int r = first; r < end; ++r)
        for (const Cell& c : rows_[size_t(r)].cells)
            writeCell(out, r, c, sst);
}

// Writes one cell in its simplest form: numbers go out as NUMBER even if read as RK, texts as
// indexes into the string table, and blank runs as single BLANK records.
void Sheet::writeCell(QByteArray& out, int row0, const Cell& c, StringTable& sst) const
{
    QByteArray d;
    add16(d, quint16(row0));
    add16(d, c.col);
    add16(d, c.xf);
    switch (c.kind) {
    case Kind::Empty:
    case Kind::Blank:
        appendRecord(out, rt::Blank, d);
        break;
    case Kind::Number:
        addF64(d, c.number);
        appendRecord(out, rt::Number, d);
        break;
    case Kind::Text:
        add32(d, sst.add(c.text));
        appendRecord(out, rt::LabelSst, d);
        break;
    case Kind::BoolErr:
        d.append(c.raw);
        appendRecord(out, rt::BoolErr, d);
        break;
    case Kind::Formula:
        d.append(c.raw);
        appendRecord(out, rt::Formula, d);
        // The order matters to a reader: array or table records directly follow their formula, and
        // the cached text comes after them, just as readCell() attaches them.
        for (const Record& x : c.extras)
            appendRecord(out, x.type, x.data);
        if (!c.stringResult.isEmpty())
            appendRecord(out, rt::String, c.stringResult);
        break;
    }
}

void Sheet::writeTail(QByteArray& out) const
{
    // Without MERGEDCELLS of its own, the sheet gets them after its view
    // records, where Excel writes them.
    int mergesAt = mergesAt_;
    if (mergesAt < 0) {
        mergesAt = int(tail_.size());
        for (int i = 0; i < int(tail_.size()); ++i) {
            const quint16 t = tail_[size_t(i)].type;
            if (t == rt::Window2 || t == rt::Scl || t == rt::Pane || t == rt::Selection)
                mergesAt = i + 1;
        }
    }
    const auto writeMerges = [&] {
        // A record holds at most 1026 ranges, 2 + 1026 * 8 = 8210 bytes, which stays below the
        // BIFF8 limit of 8224. For example, 2000 merges become records of 1026 and 974.
        for (size_t i = 0; i < merges_.size(); i += 1026) {
            const size_t n = std::min<size_t>(1026, merges_.size() - i);
            QByteArray m;
            add16(m, quint16(n));
            for (size_t k = i; k < i + n; ++k) {
                add16(m, quint16(merges_[k].r1));
                add16(m, quint16(merges_[k].r2));
                add16(m, quint16(merges_[k].c1));
                add16(m, quint16(merges_[k].c2));
            }
            appendRecord(out, rt::MergedCells, m);
        }
    };
    for (int i = 0; i < int(tail_.size()); ++i) {
        if (i == mergesAt)
            writeMerges();
        appendRecord(out, tail_[size_t(i)].type, tail_[size_t(i)].data);
    }
    // The loop cannot reach a position at the end of the tail. That is the case for a new sheet,
    // whose tail is just WINDOW2 and whose merges belong at index 1.
    if (mergesAt >= int(tail_.size()))
        writeMerges();
}

} // namespace xls
