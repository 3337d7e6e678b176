/*
 * Keeps the single table that ties each bit of a field set to a column, its source table and its
 * rank. The functions below read it by position: fieldBit turns a name into a bit number,
 * fieldNames turns a set of bits back into names. Field sets built with one order of rows can't be
 * read with another.
 */
#include "search/SearchFields.h"

namespace search {

namespace {

using columns::Table;
constexpr Rank N = Rank::Number, A = Rank::Applicant, D = Rank::Address, O = Rank::Other;

// The order is the bits' order; the table's order of each, so the names of a
// field set read as the form reads.
constexpr SearchField kFields[] = {
    {Table::Cereri, "NRCERE", N},   {Table::Aut, "NRAUT", N},         {Table::Urb, "NRCERT", N},
    {Table::Cereri, "SUBSEMN", A},  {Table::Cereri, "CNP", O},

    {Table::Cereri, "JUDET1", D},   {Table::Cereri, "LOC1", D},       {Table::Cereri, "SATUL1", D},
    {Table::Cereri, "CODPOS1", D},  {Table::Cereri, "STRADA1", D},    {Table::Cereri, "NR1", D},
    {Table::Cereri, "BL1", D},      {Table::Cereri, "SC1", D},        {Table::Cereri, "ET1", D},
    {Table::Cereri, "AP1", D},

    {Table::Cereri, "JUDET2", D},   {Table::Cereri, "LOC2", D},       {Table::Cereri, "SATUL2", D},
    {Table::Cereri, "CODPOS2", D},  {Table::Cereri, "STRADA2", D},    {Table::Cereri, "NR2", D},
    {Table::Cereri, "BL2", D},      {Table::Cereri, "SC2", D},        {Table::Cereri, "ET2", D},
    {Table::Cereri, "AP2", D},

    {Table::Cereri, "CARTEF", O},   {Table::Cereri, "SCOPT", O},      {Table::Aut, "ELAB", O},
    {Table::Aut, "ARHITECT", O},    {Table::Aut, "OBS", O},

    {Table::Regim, "LUCSCOP", O},   {Table::Regim, "REGJUR", O},      {Table::Regim, "REGEC", O},
    {Table::Regim, "REGTEH", O},

    {Table::Cereri, "DATACERE", O},
};
static_assert(std::size(kFields) <= 64, "a field set is 64 bits");

} // namespace

std::span<const SearchField> searchFields() { return kFields; }

// Relies on DATACERE staying the last row: with the 35 rows above it is bit 34. A row added after
// it would take over the year matches.
int yearField() { return int(std::size(kFields)) - 1; }

int fieldBit(const QString& name)
{
    // Only the name is compared, not the table, so a name may stand in just one row; of two equal
    // ones the first would win.
    for (size_t i = 0; i < std::size(kFields); ++i)
        if (name.compare(QLatin1String(kFields[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString fieldNames(quint64 fields)
{
    QStringList names;
    // The 1 is widened to 64 bits before the shift, since bits 32 and up would be lost in an int.
    for (size_t i = 0; i < std::size(kFields); ++i)
        if (fields & (quint64(1) << i))
            names << QLatin1String(kFields[i].name);
    return names.join(QLatin1Char(' '));
}

} // namespace search
