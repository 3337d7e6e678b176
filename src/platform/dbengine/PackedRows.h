#pragma once
// The records a result keeps of a table, packed: of each record only the
// fields the result names, each without the blanks that pad it. A list of
// a million requests keeps a tenth of its file this way; a cell is decoded
// only when it is read, from the bytes kept, exactly as the record reads.
#include "storage/DbfFormat.h"
#include <memory>
#include <vector>

namespace db {

struct TableData;

class PackedRows {
public:
    // Fields `fields` of records `records` of `t`, in that order; a big
    // table is packed by a few cores.
    PackedRows(const TableData& t, const std::vector<int>& fields, const std::vector<quint32>& records);

    quint32 rows() const { return quint32(at_.size()); }
    // Field `field` (a place in `fields`) of row `row`.
    Value value(quint32 row, int field) const;
    // See storedNoDate.
    bool noDate(quint32 row, int field) const;

private:
    // The bytes kept of a field (`length` of them); a field kept whole
    // starts there as in its record (`fields_` give offset 0).
    const char* bytesOf(quint32 row, int field, size_t& length) const;
    std::vector<FieldDesc> fields_;
    const TextCodec* codec_ = nullptr;
    // The packed rows, one block per core that packed them; a row is its
    // fields' lengths (a byte each: no field is wider than 254), then their bytes.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<quint32> firstRows_;   // of each block
    std::vector<quint64> at_;          // of each row in its block
};

} // namespace db
