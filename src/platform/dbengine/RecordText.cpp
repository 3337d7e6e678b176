/*
 * Copies result cells from raw record bytes to text, after checking that the bytes already are the
 * text the general formatting would give. The constructor sorts the columns into kinds; append()
 * then trims and tests a cell by its kind, and answers false before writing anything when the
 * caller must format the cell itself. The result set and its table data are only referred to, so
 * they must outlive this object.
 */
#include "platform/dbengine/RecordText.h"
#include "platform/dbengine/ResultSet.h"
#include "storage/TableData.h"
#include "storage/TextCodec.h"

namespace db {

RecordText::RecordText(const ResultSet& rs) : rs_(rs)
{
    columns_.resize(size_t(rs.columnCount()));
    // Without raw table records every column stays Kind::None: append() then refuses each cell
    // before it looks at the record, which makes the null pointer from record() harmless.
    if (!rs.rawMode_ || !rs.raw_ || !rs.raw_->codec)
        return;
    raw_ = rs.raw_.get();
    const bool ascii = raw_->codec->keepsAscii();
    countsDates_ = true;
    for (int c = 0; c < rs.columnCount(); ++c) {
        const ResultSet::Column& meta = rs.column(c);
        if (meta.rawField < 0)
            continue;
        const FieldDesc& f = raw_->header.fields[size_t(meta.rawField)];
        Column& col = columns_[size_t(c)];
        col.offset = f.offset;
        col.width = f.width;
        col.decimals = meta.decimals;
        // A result column described with another type than its stored field would not print as the
        // stored bytes do, so it is left to the general way.
        if (f.type != meta.type)
            continue;
        if (f.type == 'C' && ascii)
            col.kind = Kind::Text;
        else if ((f.type == 'N' || f.type == 'F') && meta.decimals >= 0)
            col.kind = Kind::Number;
        else if (f.type == 'D' && f.width == 8)
            col.kind = Kind::Date;
        // A date field that append() does not handle would leave its wrong dates uncounted, so the
        // whole count is given up.
        if (f.type == 'D' && col.kind != Kind::Date)
            countsDates_ = false;
    }
}

const char* RecordText::record(int row) const { return raw_ ? raw_->record(rs_.recs_[size_t(row)]) : nullptr; }

std::optional<int> RecordText::invalidDates() const
{
    if (!countsDates_)
        return std::nullopt;
    return invalidDates_;
}

bool RecordText::append(const char* record, int column, std::string& out) const
{
    const Column& col = columns_[size_t(column)];
    if (col.kind == Kind::None)
        return false;
    const char* p = record + col.offset;
    qsizetype n = col.width;
    switch (col.kind) {
    case Kind::Text: {
        // Whole blank words go first for speed, then the loop removes the blanks and zero bytes
        // that remain.
        n = trimBlankWords(p, n);
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        // No early way out: the test of every byte runs branch-free.
        unsigned bad = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            bad |= unsigned(b >= 0x80) | unsigned(b == ',') | unsigned(b == '"') | unsigned(b == '\n') | unsigned(b == '\r');
        }
        if (bad)
            return false;
        out.append(p, size_t(n));
        return true;
    }
    case Kind::Number: {
        // Only the plain form that formatting its value gives back byte for
        // byte: an optional minus, no leading zero, at most fifteen digits,
        // exactly the field's decimals; a negative zero goes the general way.
        qsizetype i = 0;
        while (i < n && (p[i] == ' ' || p[i] == '\0'))
            ++i;
        while (n > i && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        if (i == n)
            return true;   // blank: NULL
        // With two decimals "  12.50" is copied as "12.50", while "012.50", "12.5" and "-0.00"
        // return false. Fifteen digits is the limit because a double gives back any decimal number
        // of that length unchanged.
        const qsizetype from = i;
        const bool negative = p[i] == '-';
        if (negative)
            ++i;
        const qsizetype intFrom = i;
        bool nonZero = false;
        for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
            nonZero = nonZero || p[i] != '0';
        const qsizetype intDigits = i - intFrom;
        if (intDigits == 0 || (intDigits > 1 && p[intFrom] == '0'))
            return false;
        qsizetype fracDigits = 0;
        if (col.decimals > 0) {
            if (i == n || p[i] != '.')
                return false;
            ++i;
            for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i, ++fracDigits)
                nonZero = nonZero || p[i] != '0';
            if (fracDigits != col.decimals)
                return false;
        }
        if (i != n || intDigits + fracDigits > 15 || (negative && !nonZero))
            return false;
        out.append(p + from, size_t(n - from));
        return true;
    }
    case Kind::Date: {
        bool blank = true;
        for (int k = 0; k < 8; ++k)
            blank = blank && (p[k] == ' ' || p[k] == '\0');
        if (blank)
            return true;
        int ymd;
        if (!recordDate(p, ymd)) {
            // The counter grows at each call, so a cell appended twice is counted twice.
            ++invalidDates_;   // read as NULL: nothing printed
            return true;
        }
        // The digits are rearranged without decoding: 20240315 becomes 15.03.2024.
        if (ymd < 10000000)
            return false;   // a year before 1000
        const char b[10] = {p[6], p[7], '.', p[4], p[5], '.', p[0], p[1], p[2], p[3]};
        out.append(b, 10);
        return true;
    }
    case Kind::None:
        break;
    }
    return false;
}

} // namespace db
