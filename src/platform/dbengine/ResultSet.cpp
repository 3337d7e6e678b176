/*
 * Reads a query's rows whichever way they are kept: by a row source, as raw or packed records, or
 * as computed values. The source takes precedence, then raw mode, where recs_ maps a result row to
 * its record and rawField maps a column to its stored field.
 */
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/PackedRows.h"
#include "storage/TableData.h"

namespace db {

int ResultSet::rowCount() const
{
    return source_ ? source_->rows() : rawMode_ ? int(recs_.size()) : int(rows_.size());
}

// When two columns share a name the first one is found; a later one can be reached by its position
// only.
int ResultSet::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList ResultSet::columnNames() const
{
    QStringList out;
    for (const auto& c : columns_)
        out << c.name;
    return out;
}

// A position outside the result reads as NULL. In raw mode the column's rawField is passed on
// unchecked, so whoever builds the result must set it.
Value ResultSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    if (source_)
        return source_->value(row, column);
    if (rawMode_ && packed_)
        return packed_->value(recs_[size_t(row)], columns_[size_t(column)].rawField);
    if (rawMode_)
        return raw_->value(recs_[size_t(row)], columns_[size_t(column)].rawField);
    return rows_[size_t(row)][size_t(column)];
}

// Raw mode scans each stored date again at every call, a cost of rows times columns.
int ResultSet::invalidDates() const
{
    if (!rawMode_)
        return invalidDates_;
    int n = 0;
    for (const Column& c : columns_) {
        if (c.rawField < 0)
            continue;
        if (packed_) {
            for (quint32 r : recs_)
                n += packed_->noDate(r, c.rawField) ? 1 : 0;
            continue;
        }
        const FieldDesc& f = raw_->header.fields[size_t(c.rawField)];
        for (quint32 r : recs_)
            n += storedNoDate(f, raw_->record(r)) ? 1 : 0;
    }
    return n;
}

} // namespace db
