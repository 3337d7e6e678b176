/*
 * Edits the cell references of tokenized formulas in place. A single walker knows the size of each
 * token and reports the references by kind and offset, and the editing functions give it a lambda
 * that rewrites rows, columns or the token byte. No edit changes the length of a token, so offsets
 * stay valid during a walk. Each edit is preceded by a walk without a visitor, so a formula with
 * an unknown or cut token is refused before a byte has changed.
 */
#include "platform/xls/Formula.h"

#include "platform/xls/ByteIo.h"

#include <functional>

namespace xls::formula {

namespace {

// CellN and AreaN can hold offsets from the formula's cell, which sharedToCell() resolves. The 3d
// kinds start with a two-byte sheet index.
enum class Ref { Cell, Area, CellN, AreaN, Exp, Cell3d, Area3d };

// Walks the tokens; calls `visit` with each reference token's kind and the
// offset of its data. False on an unknown or cut token.
bool walk(const QByteArray& t, const std::function<void(Ref, qsizetype)>& visit)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        // From here i is the offset of the token's data, so a visitor finds the token byte at i -
        // 1.
        const quint8 ptg = u8(t, i++);
        qsizetype size = 0;
        if (ptg < 0x20) {
            switch (ptg) {
            case 0x01: if (i + 4 > n) return false; if (visit) visit(Ref::Exp, i); size = 4; break;
            case 0x02: size = 4; break;
            // A character count and a flag byte, whose lowest bit means two bytes per character:
            // five wide characters take 2 + 10 = 12 bytes.
            case 0x17: {
                if (i + 2 > n) return false;
                const int cch = u8(t, i);
                size = 2 + ((u8(t, i + 1) & 1) ? 2 * cch : cch);
                break;
            }
            case 0x19: {
                if (i + 3 > n) return false;
                size = 3;
                // With this bit a table of count + 1 words follows, so a count of 3 gives 3 + 8 =
                // 11 bytes.
                if (u8(t, i) & 0x04)
                    size += (qsizetype(u16(t, i + 1)) + 1) * 2;
                break;
            }
            case 0x1C: case 0x1D: size = 1; break;
            case 0x1E: size = 2; break;
            case 0x1F: size = 8; break;
            default:
                if (ptg >= 0x03 && ptg <= 0x16) { size = 0; break; }
                return false;
            }
        } else {
            // Bits 5 and 6 give the token's class and do not affect its size: 0x24, 0x44 and 0x64
            // are all handled as 0x24.
            switch ((ptg & 0x1F) | 0x20) {
            case 0x20: size = 7; break;          // array constant; its values follow the tokens
            case 0x21: size = 2; break;
            case 0x22: size = 3; break;
            case 0x23: size = 4; break;
            case 0x24: if (i + 4 > n) return false; if (visit) visit(Ref::Cell, i); size = 4; break;
            case 0x25: if (i + 8 > n) return false; if (visit) visit(Ref::Area, i); size = 8; break;
            case 0x26: case 0x27: case 0x28: size = 6; break;
            case 0x29: case 0x2E: size = 2; break;
            case 0x2A: size = 4; break;
            case 0x2B: size = 8; break;
            case 0x2C: if (i + 4 > n) return false; if (visit) visit(Ref::CellN, i); size = 4; break;
            case 0x2D: if (i + 8 > n) return false; if (visit) visit(Ref::AreaN, i); size = 8; break;
            case 0x39: size = 6; break;
            case 0x3A: if (i + 6 > n) return false; if (visit) visit(Ref::Cell3d, i); size = 6; break;
            case 0x3B: if (i + 10 > n) return false; if (visit) visit(Ref::Area3d, i); size = 10; break;
            case 0x3C: size = 6; break;
            case 0x3D: size = 10; break;
            default: return false;
            }
        }
        // Catches cut tokens that have no check of their own. Reference tokens are checked
        // earlier, before the visitor reads their data.
        if (i + size > n)
            return false;
        i += size;
    }
    return true;
}

// The token before `dataAt` becomes its #REF! form of the same size.
void makeError(QByteArray& t, qsizetype dataAt, bool area)
{
    const quint8 ptg = u8(t, dataAt - 1);
    // The class bits are kept: 0x44 becomes 0x4A, the area 0x25 becomes 0x2B and the 3D cell 0x5A
    // becomes 0x5C. The data bytes stay as they are.
    const bool is3d = (ptg & 0x1F) >= 0x1A;
    t[dataAt - 1] = char((ptg & 0x60) | (is3d ? (area ? 0x1D : 0x1C) : (area ? 0x0B : 0x0A)));
}

bool rowRelative(quint16 colWord) { return (colWord & 0x8000) != 0; }

} // namespace

bool applyRowEdit(QByteArray& rgce, const RowEdit& edit)
{
    return applyRowEdit3d(rgce, edit, {});
}

bool applyRowEdit3d(QByteArray& rgce, const RowEdit& edit, const std::function<bool(int)>& onSheet)
{
    if (!walk(rgce, {}))
        return false;
    // `tokenAt` is where the token's data starts; rows follow the sheet index of 3D references.
    auto cell = [&](qsizetype tokenAt, qsizetype rowAt, bool isExp) {
        const int r = edit.row(u16(rgce, rowAt));
        if (r < 0 || r > 0xFFFF) {
            // An Exp token keeps its old row here, since makeError() would turn its 0x01 into
            // 0x0A, which is another token.
            if (!isExp)
                makeError(rgce, tokenAt, false);
        } else {
            put16(rgce, rowAt, quint16(r));
        }
    };
    auto area = [&](qsizetype tokenAt, qsizetype rowAt) {
        int r1 = u16(rgce, rowAt), r2 = u16(rgce, rowAt + 2);
        if (r1 > r2)
            std::swap(r1, r2);
        if (!edit.range(r1, r2) || r2 > 0xFFFF) {
            makeError(rgce, tokenAt, true);
        } else {
            put16(rgce, rowAt, quint16(r1));
            put16(rgce, rowAt + 2, quint16(r2));
        }
    };
    walk(rgce, [&](Ref k, qsizetype at) {
        // Without onSheet the plain references are edited and the 3D ones left alone; with it only
        // 3D references to accepted sheets are edited. Exp rows are adjusted either way.
        const bool here = onSheet == nullptr;
        if ((k == Ref::Cell && here) || k == Ref::Exp)
            cell(at, at, k == Ref::Exp);
        else if (k == Ref::Area && here)
            area(at, at);
        else if (k == Ref::Cell3d && !here && onSheet(u16(rgce, at)))
            cell(at, at + 2, false);
        else if (k == Ref::Area3d && !here && onSheet(u16(rgce, at)))
            area(at, at + 2);
    });
    return true;
}

bool moveRelative(QByteArray& rgce, int delta)
{
    if (!walk(rgce, {}))
        return false;
    walk(rgce, [&](Ref k, qsizetype at) {
        if (k == Ref::Cell) {
            if (!rowRelative(u16(rgce, at + 2)))
                return;
            const int r = u16(rgce, at) + delta;
            if (r < 0 || r > 0xFFFF)
                makeError(rgce, at, false);
            else
                put16(rgce, at, quint16(r));
        } else if (k == Ref::Area) {
            // The two ends move separately and an absolute one stays put. If either leaves the
            // sheet the whole area becomes an error: with delta -3, rows 2 and 9 give -1 and 6.
            bool broken = false;
            for (int e = 0; e < 2; ++e) {
                if (!rowRelative(u16(rgce, at + 4 + 2 * e)))
                    continue;
                const int r = u16(rgce, at + 2 * e) + delta;
                if (r < 0 || r > 0xFFFF)
                    broken = true;
                else
                    put16(rgce, at + 2 * e, quint16(r));
            }
            if (broken)
                makeError(rgce, at, true);
        }
    });
    return true;
}

bool sharedToCell(QByteArray& rgce, int row, int col)
{
    if (!walk(rgce, {}))
        return false;
    auto fix = [&](qsizetype rowAt, qsizetype colAt) {
        const quint16 c = u16(rgce, colAt);
        int r = u16(rgce, rowAt);
        int cc = c & 0x3FFF;
        // A relative row is a signed 16-bit offset that wraps at the sheet's edge: from row 10,
        // 0xFFFE means -2 and gives 8. Columns do the same in 8 bits, so 0xFE from column 1 gives
        // 255.
        if (c & 0x8000)
            r = (row + qint16(quint16(r))) & 0xFFFF;
        if (c & 0x4000)
            cc = (col + qint8(quint8(c & 0xFF))) & 0xFF;
        put16(rgce, rowAt, quint16(r));
        // The relative flags are kept, so moveRelative() can still shift the result.
        put16(rgce, colAt, quint16((c & 0xC000) | cc));
    };
    walk(rgce, [&](Ref k, qsizetype at) {
        if (k == Ref::CellN) {
            fix(at, at + 2);
            // Turns 0x2C into 0x24, the plain cell token, and keeps the class: 0x4C becomes 0x44.
            rgce[at - 1] = char(u8(rgce, at - 1) - 0x08);
        } else if (k == Ref::AreaN) {
            // An area stores both rows first and then both columns.
            fix(at, at + 4);
            fix(at + 2, at + 6);
            rgce[at - 1] = char(u8(rgce, at - 1) - 0x08);
        }
    });
    return true;
}

bool isExpReference(const QByteArray& rgce, int& row, int& col)
{
    // Accepts only a formula that is a single Exp token, one byte and two words. Otherwise row and
    // col are left untouched.
    if (rgce.size() != 5 || u8(rgce, 0) != 0x01)
        return false;
    row = u16(rgce, 1);
    col = u16(rgce, 3);
    return true;
}

} // namespace xls::formula
