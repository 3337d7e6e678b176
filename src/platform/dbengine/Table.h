#pragma once
// The table object on a dBASE file and the operations on whole tables:
// packing, forgetting the production index, reading the physical field
// descriptions and changing one field in place.
#include "platform/dbengine/Query.h"
#include <memory>
#include <vector>

namespace db {

// The physical description of one field.
struct FieldInfo {
    QString name; // in capitals
    char type = 'C'; // C text, N number, D date; F, L and others as stored
    int subtype = 0; // dBASE III/IV fields have none
    int width = 0;
    int decimals = 0;
};

std::vector<FieldInfo> fieldDescriptions(const QString& path);

// Removes the rows marked deleted. The new file is built beside the old one
// and renamed over it under the exclusive lock; a table in use elsewhere
// makes it fail with a message naming the table.
void packTable(const QString& path);

// Clears the production index flag (byte 28) and deletes the .mdx beside
// the table; a file that cannot be opened is left alone.
void detachIndex(const QString& path);

// Gives one field a new description (type, width, decimals) keeping every
// value: a wider or narrower text, a number turned into text. A value that
// does not fit the new field whole (a text longer than the new width, a
// number too wide) is an error naming it, and nothing changes.
void restructureField(const QString& path, const QString& fieldName, const FieldInfo& newField);

// Writes the table at `path` into the new file `target` as this engine reads
// it, under its shared lock: the file's bytes, with the in-place write of a
// process that died completed (or, for a reader that cannot write, applied
// to the copy). Throws Error.
void copyTableAsRead(const QString& path, const QString& target);
// Whether a file of a data folder is one of the engine's own passing files
// (the redo file of an in-place write, a new file being built), which belong
// to no copy of the folder.
bool isEngineWorkFile(const QString& fileName);

// A table opened on its file: browse its rows (deleted ones are skipped),
// append and edit rows. Shared: each post locks the file for its write.
// Exclusive: the file stays locked from open to close, so no other
// workstation can read or write it meanwhile.
class Table {
public:
    explicit Table(QString path);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void open(bool exclusive = false);
    void close();
    bool isOpen() const;
    const QString& path() const;

    std::vector<FieldInfo> fields() const;
    int recordCount() const;
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recNo() const;
    Field fieldByName(const QString& name) const; // the row being edited while editing

    void append(); // a new blank row, posted by post()
    void edit(); // changes to the current row
    void setField(const QString& name, const QVariant& value);
    void post();
    void cancel();
    bool editing() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace db
