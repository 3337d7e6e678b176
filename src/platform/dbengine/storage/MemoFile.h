#pragma once
// The memo file beside a table of another program (.dbt of dBASE III and
// IV, .fpt of FoxPro), read for the texts of its memo fields. The engine
// never writes it: statements that would fill in a memo field are refused.
#include "storage/DbfFormat.h"
#include <QString>
#include <memory>

namespace db {

class MemoFile {
public:
    // The most bytes one memo may hold here: far above a text anyone types,
    // and what keeps a block length that lies from costing its size.
    static constexpr qint64 kMaxMemo = qint64(16) << 20;

    // The memo file of the table at `tablePath` when its header `h` has
    // memo fields, else null. A memo file that is missing or whose header
    // does not read is an error naming the table.
    static std::shared_ptr<const MemoFile> forTable(const QString& tablePath, const DbfHeader& h);
    ~MemoFile();
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    // The text the memo field `f` of `record` points to, NULL for none. A
    // pointer past the file's end, or a memo longer than kMaxMemo, is an
    // error naming the table and field.
    Value text(const FieldDesc& f, const char* record, const TextCodec& codec) const;

private:
    enum class Layout { Dbase3, Dbase4, FoxPro };
    MemoFile(int fd, qint64 size, int blockSize, Layout layout, QString table);
    QByteArray readUntilEnd(qint64 at, const FieldDesc& f) const;
    int fd_;
    qint64 size_;
    int blockSize_;
    Layout layout_;
    QString table_;
};

} // namespace db
