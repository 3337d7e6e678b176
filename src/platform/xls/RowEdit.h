#pragma once
// How inserting or deleting whole rows moves row numbers (0-based).

namespace xls {

struct RowEdit {
    enum Kind { Insert, Delete };
    Kind kind = Insert;
    int at = 0;      // first row inserted or deleted
    int count = 0;
    // Copies inserted at the place of the rows they copy take those rows'
    // place: a range that starts at `at` grows with them instead of moving,
    // so a total over the copied rows keeps covering them.
    bool growAtFirst = false;

    // The row's new number, or -1 when it was deleted.
    int row(int r) const
    {
        if (kind == Insert)
            return r >= at ? r + count : r;
        if (r < at)
            return r;
        return r >= at + count ? r - count : -1;
    }

    // Moves the range [r1, r2]; false when every row of it was deleted.
    bool range(int& r1, int& r2) const
    {
        if (kind == Insert) {
            if (r1 > at || (r1 == at && !growAtFirst)) {
                r1 += count;
                r2 += count;
            } else if (r2 >= at) {
                r2 += count;
            }
            return true;
        }
        const int end = at + count;   // first row kept after the deleted ones
        const int n1 = r1 < at ? r1 : (r1 >= end ? r1 - count : at);
        const int n2 = r2 < at ? r2 : (r2 >= end ? r2 - count : at - 1);
        if (n2 < n1)
            return false;
        r1 = n1;
        r2 = n2;
        return true;
    }
};

} // namespace xls
