#include "platform/xls/ByteIo.h"
#include "platform/xls/Formula.h"
#include "platform/xls/RowEdit.h"

#include <gtest/gtest.h>

using namespace xls;

TEST(RowEdit, RangesMoveGrowShrinkOrVanish)
{
    struct Case { RowEdit edit; int r1, r2; bool kept; int n1, n2; };
    const RowEdit ins{RowEdit::Insert, 10, 3, false};
    const RowEdit grow{RowEdit::Insert, 10, 3, true};
    const RowEdit del{RowEdit::Delete, 10, 2, false};
    const Case cases[] = {
        {ins, 2, 5, true, 2, 5},        // above: stays
        {ins, 12, 14, true, 15, 17},    // below: moves
        {ins, 10, 10, true, 13, 13},    // starts at the insertion: moves
        {ins, 8, 10, true, 8, 13},      // spans it: grows
        {grow, 10, 10, true, 10, 13},   // copies at the copied row: grows
        {grow, 9, 9, true, 9, 9},
        {del, 2, 9, true, 2, 9},
        {del, 12, 20, true, 10, 18},
        {del, 10, 11, false, 0, 0},     // every row deleted
        {del, 8, 15, true, 8, 13},      // spans: shrinks
        {del, 11, 14, true, 10, 12},    // starts inside: clipped
        {del, 5, 10, true, 5, 9},       // ends inside: clipped
    };
    for (const Case& c : cases) {
        int r1 = c.r1, r2 = c.r2;
        EXPECT_EQ(c.edit.range(r1, r2), c.kept) << c.r1 << ".." << c.r2;
        if (c.kept) {
            EXPECT_EQ(r1, c.n1) << c.r1 << ".." << c.r2;
            EXPECT_EQ(r2, c.n2) << c.r1 << ".." << c.r2;
        }
    }
    EXPECT_EQ(del.row(10), -1);
    EXPECT_EQ(del.row(12), 10);
    EXPECT_EQ(ins.row(9), 9);
}

namespace {

// ptgRef / ptgArea tokens with relative rows and columns.
QByteArray ref(int row, int col, bool rowRel = true)
{
    QByteArray b;
    add8(b, 0x44);
    add16(b, quint16(row));
    add16(b, quint16(col | (rowRel ? 0x8000 : 0) | 0x4000));
    return b;
}

QByteArray area(int r1, int r2, int col, bool rel1 = true)
{
    QByteArray b;
    add8(b, 0x25);
    add16(b, quint16(r1));
    add16(b, quint16(r2));
    add16(b, quint16(col | (rel1 ? 0x8000 : 0) | 0x4000));
    add16(b, quint16(col | 0xC000));
    return b;
}

QByteArray sumOf(const QByteArray& arg)
{
    QByteArray b = arg;
    add8(b, 0x22);   // ptgFuncVar SUM, one argument
    add8(b, 1);
    add16(b, 4);
    return b;
}

} // namespace

TEST(Formula, ReferencesFollowInsertedAndDeletedRows)
{
    // SUM(E3:E3) under a pattern row 3 (row index 2) grows with copies put in its place.
    QByteArray t = sumOf(area(2, 2, 4));
    ASSERT_TRUE(formula::applyRowEdit(t, RowEdit{RowEdit::Insert, 2, 5, true}));
    EXPECT_EQ(t, sumOf(area(2, 7, 4)));
    ASSERT_TRUE(formula::applyRowEdit(t, RowEdit{RowEdit::Delete, 7, 1, false}));
    EXPECT_EQ(t, sumOf(area(2, 6, 4)));

    // A reference to a deleted cell becomes #REF! of the same size.
    QByteArray r = ref(4, 1);
    ASSERT_TRUE(formula::applyRowEdit(r, RowEdit{RowEdit::Delete, 4, 1, false}));
    EXPECT_EQ(quint8(r[0]), 0x4A);
    EXPECT_EQ(r.size(), 5);

    // Copies move relative rows only.
    QByteArray c = ref(2, 1) + ref(9, 2, false);
    ASSERT_TRUE(formula::moveRelative(c, 3));
    EXPECT_EQ(c, ref(5, 1) + ref(9, 2, false));
    QByteArray up = ref(1, 1);
    ASSERT_TRUE(formula::moveRelative(up, -5));
    EXPECT_EQ(quint8(up[0]), 0x4A);

    // Unknown tokens leave the formula as it was.
    QByteArray odd = ref(3, 1);
    odd.append(char(0x18));
    const QByteArray before = odd;
    EXPECT_FALSE(formula::applyRowEdit(odd, RowEdit{RowEdit::Insert, 0, 1, false}));
    EXPECT_EQ(odd, before);
}

TEST(Formula, SharedFormulaOffsetsBecomeCellReferences)
{
    // ptgRefN one row up, same column, as stored for a shared formula.
    QByteArray t;
    add8(t, 0x4C);
    add16(t, quint16(-1));
    add16(t, quint16(0xC000));
    ASSERT_TRUE(formula::sharedToCell(t, 10, 3));
    EXPECT_EQ(t, ref(9, 3));
}
