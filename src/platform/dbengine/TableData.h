#pragma once
// A table read whole under a shared lock: its header and a private copy of
// its records. Nothing here depends on the file once it is built.
#include "platform/dbengine/DbfFormat.h"
#include <memory>

namespace db {

struct TableData {
    QString path;        // the file as found on disk
    DbfHeader header;
    std::unique_ptr<char[]> records;   // recordCount * recordLength bytes
    const TextCodec* codec = nullptr;

    quint32 count() const { return header.recordCount; }
    const char* record(quint32 i) const { return records.get() + size_t(i) * size_t(header.recordLength); }
    bool deleted(quint32 i) const { return record(i)[0] == '*'; }
    Value value(quint32 row, int field) const { return decodeField(header.fields[size_t(field)], *codec, record(row)); }
};

} // namespace db
