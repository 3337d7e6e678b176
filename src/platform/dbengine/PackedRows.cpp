/*
 * Copies the named fields of chosen records into blocks of memory without their padding, and
 * decodes a cell only when it is asked for. The constructor packs ranges of rows in parallel, each
 * into its own block. A reader finds the block from the row number, the row from its offset there,
 * and the field by adding up the lengths stored ahead of the bytes.
 */
#include "platform/dbengine/PackedRows.h"
#include "storage/SharedWork.h"
#include "storage/TableData.h"
#include "storage/TextCodec.h"
#include <algorithm>
#include <cstring>

namespace db {

namespace {

// Which end of a field holds its padding: texts are padded after, numbers
// before; other fields are kept whole.
enum class Padding { After, Before, None };

Padding paddingOf(const FieldDesc& f)
{
    switch (f.type) {
    case 'C': return Padding::After;
    case 'N':
    case 'F': return Padding::Before;
    default: return Padding::None;
    }
}

} // namespace

PackedRows::PackedRows(const TableData& t, const std::vector<int>& fields, const std::vector<quint32>& records)
    : codec_(t.codec)
{
    size_t widest = 0;
    for (int f : fields) {
        FieldDesc d = t.header.fields[size_t(f)];
        // The packed bytes begin at the field itself, so decoding must not add the record's offset
        // again.
        d.offset = 0;
        widest += size_t(d.width);
        fields_.push_back(d);
    }
    const size_t lengths = fields_.size();
    std::vector<Padding> padding;
    std::vector<int> offsets;
    for (int f : fields) {
        padding.push_back(paddingOf(t.header.fields[size_t(f)]));
        offsets.push_back(t.header.fields[size_t(f)].offset);
    }
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t first = 0;
    };
    at_.resize(records.size());
    // Room for every row at its full width: pages the packed rows do not
    // reach are never touched, so they cost no memory.
    std::vector<Block> blocks = inRanges<Block>(
        records.size(), records.size() * size_t(t.header.recordLength), kSharedScanBytes,
        [&](size_t from, size_t to, Block& b) {
            b.first = from;
            // Two fields 8 and 20 wide need at most 2 + 28 = 30 bytes a row, so 10 rows reserve
            // 300. The minimum of 1 covers an empty range.
            b.bytes.reset(new char[std::max<size_t>(1, (to - from) * (lengths + widest))]);
            char* out = b.bytes.get();
            size_t used = 0;
            for (size_t i = from; i < to; ++i) {
                const char* rec = t.record(records[i]);
                // The offset counts from the start of this block. Ranges write to separate
                // elements of at_, which was sized beforehand, so they need no lock.
                at_[i] = used;
                char* lens = out + used;
                used += lengths;
                for (size_t k = 0; k < fields_.size(); ++k) {
                    const char* p = rec + offsets[k];
                    qsizetype n = fields_[k].width;
                    if (padding[k] == Padding::After) {
                        // Cuts blanks in larger steps first; the loop below removes those left
                        // over.
                        n = trimBlankWords(p, n);
                        while (n > 0 && p[n - 1] == ' ')
                            --n;
                    } else if (padding[k] == Padding::Before) {
                        while (n > 0 && *p == ' ')
                            ++p, --n;
                    }
                    // "ION" in a field 10 wide stores length 3 and three bytes. A length above 127
                    // may turn negative as a char, so readers convert it back through quint8.
                    lens[k] = char(quint8(n));
                    std::memcpy(out + used, p, size_t(n));
                    used += size_t(n);
                }
            }
        });
    for (Block& b : blocks) {
        // The first rows must stay in ascending order, because bytesOf searches them by halves.
        firstRows_.push_back(quint32(b.first));
        blocks_.push_back(std::move(b.bytes));
    }
}

const char* PackedRows::bytesOf(quint32 row, int field, size_t& length) const
{
    // With blocks starting at rows 0, 1000 and 2000, row 1500 finds the third start as the first
    // one above it; stepping back one gives the second block.
    const size_t block = size_t(std::upper_bound(firstRows_.begin(), firstRows_.end(), row) - firstRows_.begin()) - 1;
    const char* lens = blocks_[block].get() + at_[row];
    const char* p = lens + fields_.size();
    // With stored lengths 3, 2 and 5, field 2 begins 3 + 2 = 5 bytes after the lengths.
    for (size_t k = 0; k < size_t(field); ++k)
        p += quint8(lens[k]);
    length = quint8(lens[field]);
    return p;
}

Value PackedRows::value(quint32 row, int field) const
{
    size_t n = 0;
    const char* p = bytesOf(row, field, n);
    const FieldDesc& f = fields_[size_t(field)];
    // What decodeField reads of the whole field, read from the bytes kept:
    // its padding is what it skips.
    switch (paddingOf(f)) {
    case Padding::Before: {
        double d;
        return parseNumberBytes(p, int(n), d) ? Value::ofNumber(d) : Value();
    }
    case Padding::After:
        // Packing strips blanks; zero bytes at the end count as padding here too, and a text with
        // nothing else reads as null.
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        return n == 0 ? Value() : Value::ofText(codec_->decode(p, qsizetype(n)));
    case Padding::None:
        break;
    }
    // These fields were kept at full width, so the decoder can read them as it would in the
    // record.
    return decodeField(f, *codec_, p);
}

bool PackedRows::noDate(quint32 row, int field) const
{
    size_t n = 0;
    const char* p = bytesOf(row, field, n);
    // Only a date field, kept whole, can hold something that is no date.
    return paddingOf(fields_[size_t(field)]) == Padding::None && storedNoDate(fields_[size_t(field)], p);
}

} // namespace db
