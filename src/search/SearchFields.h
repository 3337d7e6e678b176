#pragma once
// The texts of a request the search looks in, each one bit of a field set,
// and the rank a match in it gives: a number before the applicant, the
// applicant before an address, an address before the rest.
#include "database/Columns.h"

#include <QStringList>
#include <QtGlobal>
#include <span>

namespace search {

enum class Rank : unsigned char { Other = 0, Address = 1, Applicant = 2, Number = 3 };

struct SearchField {
    columns::Table table;
    const char* name; // the column; for REGIM the kind of text (DENUM)
    Rank rank;
};

// Bit i of a field set is field i.
std::span<const SearchField> searchFields();
// The field a typed year matches: DATACERE, by its year.
int yearField();
// The bit of `name` (a column of CERERI, AUT or URB, or a REGIM kind); -1 for none.
int fieldBit(const QString& name);
// The names of the fields of `fields`, in the table's order ("SUBSEMN STRADA2").
QString fieldNames(quint64 fields);

} // namespace search
