#pragma once
// Rewriting the references of parsed formulas (BIFF8 tokens) when rows move.
// Each function returns false, leaving the tokens as they were, when it meets
// a token it does not know.
#include "platform/xls/RowEdit.h"

#include <QByteArray>
#include <functional>

namespace xls::formula {

// References to cells of the formula's own sheet follow the edit; references
// to deleted cells become #REF!.
bool applyRowEdit(QByteArray& rgce, const RowEdit& edit);
// For the formulas of defined names (print areas and the like): 3D references
// whose sheet index `onSheet` accepts follow the edit.
bool applyRowEdit3d(QByteArray& rgce, const RowEdit& edit, const std::function<bool(int ixti)>& onSheet);

// A formula copied `delta` rows down (or up): relative row references move with it.
bool moveRelative(QByteArray& rgce, int delta);

// Turns the tokens of a shared formula (relative offsets) into the tokens of
// the cell at row, col.
bool sharedToCell(QByteArray& rgce, int row, int col);

// True when the tokens are a single reference to the anchor of a shared or
// array formula; gives that anchor.
bool isExpReference(const QByteArray& rgce, int& row, int& col);

} // namespace xls::formula
