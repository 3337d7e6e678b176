/*
 * Runs one SQL statement from its text: it is parsed, the number of bound values is checked, and
 * the kind of statement picks the function that does the work. A SELECT goes straight to the
 * Evaluator. INSERT, UPDATE, DELETE and ALTER prepare all their new records first and hand them to
 * a write-locked TableFile at the end, so an error on the way is thrown as os::Failure with the
 * table unchanged. An INSERT fed by a SELECT gives up the tables it read before it locks its
 * target, while UPDATE and DELETE hold the lock from the start and let the Evaluator read through
 * the same open file.
 */
#include "sql/Executor.h"
#include "sql/Evaluator.h"
#include "sql/Parser.h"
#include "platform/os/Failure.h"
#include "platform/os/FileSystem.h"
#include "storage/TableFile.h"
#include "platform/dbengine/TablePath.h"
#include "storage/TextCodec.h"
#include "platform/dbengine/WriteGroup.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

// Too many values are refused like too few, and this runs before any table is opened.
void checkParams(const Statement& st, const QVariantList& params)
{
    if (st.paramCount != params.size())
        throw os::Failure(QStringLiteral("Instructiunea are %1 semne \"?\" si %2 valori legate.")
                              .arg(st.paramCount)
                              .arg(params.size()));
}

// A field the engine does not write (a Visual FoxPro binary number or
// date-time) is never filled in, not even with blanks for a new record: the
// statement is refused before anything is written.
void checkWritten(const DbfHeader& h, const std::vector<int>& fields, const QString& table)
{
    for (int f : fields) {
        const FieldDesc& d = h.fields[size_t(f)];
        if (!fieldWritten(d))
            throw os::Failure(QStringLiteral("Tabela \"%1\": campul %2 de tip %3 nu poate fi scris de acest program; nu s-a scris nimic.")
                            .arg(tableDisplayName(table), d.name, QChar::fromLatin1(d.type)));
    }
}

// The identity list 0, 1, 2 and so on: value i belongs to field i. It serves an INSERT without a
// column list, and checks that concern the whole record.
std::vector<int> allFields(const DbfHeader& h)
{
    std::vector<int> all(h.fields.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return all;
}

// Element i of the result is the field that receives value i, in the order of the statement and
// not of the table. For a table with fields A, B, C, the column list (C, A) gives {2, 0}.
std::vector<int> targetFields(const Statement& st, const DbfHeader& h, const QString& table)
{
    if (st.columns.empty())
        return allFields(h);
    std::vector<int> fields;
    for (const QString& c : st.columns) {
        const int f = h.fieldIndex(c);
        if (f < 0)
            throw os::Failure(
                QStringLiteral("Campul %1 nu exista in tabela \"%2\".").arg(c.toUpper(), tableDisplayName(table)));
        fields.push_back(f);
    }
    return fields;
}

// Compares everything that decides what a byte of a record means. The record count is left out on
// purpose of the check: rows added by others in the meantime do not make finished records
// unusable. Codecs are compared by address, so two headers agree only when they share the same
// codec object.
bool sameRecordLayout(const DbfHeader& a, const DbfHeader& b)
{
    if (a.recordLength != b.recordLength || &a.codec() != &b.codec() || a.fields.size() != b.fields.size())
        return false;
    for (size_t i = 0; i < a.fields.size(); ++i) {
        const FieldDesc& x = a.fields[i];
        const FieldDesc& y = b.fields[i];
        if (x.name != y.name || x.type != y.type || x.width != y.width || x.decimals != y.decimals || x.offset != y.offset)
            return false;
    }
    return true;
}

// The records an INSERT ... SELECT has made, waiting for the target's lock:
// in memory up to a bound, beyond it in an unnamed file beside the table (a
// report of twenty years makes hundreds of megabytes); all in memory where
// the file system has no unnamed files or the folder cannot be written.
class MadeRecords {
public:
    MadeRecords(const QString& folder, const QString& table) : folder_(folder), table_(table) {}
    ~MadeRecords()
    {
        // The file has no name, so closing its descriptor is also what frees its disk space.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would own the same descriptor and close it a second time.
    MadeRecords(const MadeRecords&) = delete;
    MadeRecords& operator=(const MadeRecords&) = delete;

    // The size announced in totalBytes makes the choice, not the bytes held so far. The bound is
    // 67,108,864 bytes: with records of 200 bytes, 335,544 of them stay in memory and 335,545 go
    // to the file.
    void add(const char* records, size_t bytes, size_t totalBytes)
    {
        // The open is tried once. After a failure fd_ stays -1 and each later block joins the
        // others in memory.
        if (fd_ < 0 && totalBytes > kInMemory && !triedFile_) {
            triedFile_ = true;
            fd_ = ::open(QFile::encodeName(folder_).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                // Blocks already in memory go to the file first, which keeps the records in the
                // order they were made.
                write(memory_.data(), memory_.size());
                // Swapping with an empty vector gives the memory back; clear() would keep the
                // capacity.
                std::vector<char>().swap(memory_);
            }
        }
        if (fd_ >= 0) {
            write(records, bytes);
            return;
        }
        memory_.reserve(totalBytes);
        memory_.insert(memory_.end(), records, records + bytes);
    }
    // All records are in one place, the file or the memory, never split between them. The count
    // must equal the number of records added, as it is not checked here.
    void appendTo(TableFile& file, quint32 count) const
    {
        if (fd_ >= 0)
            file.appendRecordsFrom(fd_, count);
        else
            file.appendRecords(memory_.data(), count);
    }

private:
    static constexpr size_t kInMemory = size_t(64) << 20;
    void write(const char* bytes, size_t n)
    {
        if (!os::pwriteAll(fd_, bytes, n, size_))
            throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi scrisa: %2.").arg(table_, QString::fromLocal8Bit(std::strerror(errno))));
        // The offset of the next block; it moves on only after a complete write.
        size_ += off_t(n);
    }
    QString folder_, table_;
    int fd_ = -1;
    bool triedFile_ = false;
    off_t size_ = 0;
    std::vector<char> memory_;
};

// The new records are made in the target's layout while the tables read are
// held, and written once those are given up, so a table may be copied into
// itself. The layout is read before and checked again under the lock.
int insertSelected(Statement& st, const QVariantList& params, Engine* engine, quint32 maxRows)
{
    const QString path = resolveTablePath(st.table.path);
    // The header is copied and the temporary TableFile is gone at the end of this statement, so
    // the target is not kept open while the SELECT runs.
    const DbfHeader layout = TableFile(path, TableFile::Mode::Read).header();
    const QString name = tableDisplayName(path);
    checkStatementTable(layout, path);
    // All fields are checked, not just the named ones, because a new record is written whole, with
    // blanks where no value is given.
    checkWritten(layout, allFields(layout), path);
    const std::vector<int> fields = targetFields(st, layout, path);
    Evaluator ev(params, engine);
    MadeRecords made(QFileInfo(path).path(), name);
    const size_t width = size_t(layout.recordLength);
    // The counts are widened before multiplying: 50,000,000 records of 120 bytes make
    // 6,000,000,000 bytes, more than a quint32 holds.
    const quint32 rows = ev.selectRecords(*st.select, layout, fields, name, maxRows, [&](const char* recs, quint32 n, quint32 total) {
        made.add(recs, size_t(n) * width, size_t(total) * width);
    });
    // Must come before the write lock is asked for: when the target is also a table of the SELECT,
    // the statement would still be holding it itself.
    ev.releaseTables();
    TableFile file(st.table.path, TableFile::Mode::Write);
    // Between the two openings another program may have changed the structure, and records made
    // with the old offsets would then put values into the wrong fields.
    if (!sameRecordLayout(file.header(), layout))
        throw os::Failure(QStringLiteral("Structura tabelei \"%1\" s-a schimbat in timpul instructiunii; nimic nu a "
                                         "fost adaugat. Reluati operatia.")
                              .arg(name));
    made.appendTo(file, rows);
    return int(rows);
}

// The VALUES form encodes all rows into one buffer and appends them in a single call, so a bad
// value in the third of five rows adds none of them. The limit maxRows applies to the SELECT form
// alone.
int runInsert(Statement& st, const QVariantList& params, Engine* engine, quint32 maxRows)
{
    if (st.select)
        return insertSelected(st, params, engine, maxRows);
    Evaluator ev(params, engine);
    // VALUES has no current row, so its expressions are bound to a scope without sources and
    // evaluated with a context without records.
    Scope empty;
    for (auto& row : st.values)
        for (auto& v : row)
            ev.bind(*v, empty);
    TableFile file(st.table.path, TableFile::Mode::Write);
    const DbfHeader& h = file.header();
    checkStatementTable(h, file.path());
    checkWritten(h, allFields(h), file.path());
    const TextCodec& codec = h.codec();
    const QString name = tableDisplayName(file.path());
    const std::vector<int> fields = targetFields(st, h, file.path());
    const size_t width = size_t(h.recordLength);
    std::vector<char> buf;
    RowCtx ctx{&empty, nullptr, nullptr, nullptr};
    // Blanks are the right start for a record: a blank first byte marks it as not deleted, and
    // fields the statement does not name stay blank. With 3 rows of width 50 the buffer has 150
    // bytes and the last row starts at 100.
    buf.assign(st.values.size() * width, ' ');
    for (size_t r = 0; r < st.values.size(); ++r) {
        if (st.values[r].size() != fields.size())
            throw os::Failure(QStringLiteral("Tabela \"%1\": %2 valori pentru %3 campuri.")
                                  .arg(name)
                                  .arg(st.values[r].size())
                                  .arg(fields.size()));
        for (size_t c = 0; c < fields.size(); ++c)
            encodeField(h.fields[size_t(fields[c])], codec, ev.eval(*st.values[r][c], ctx), buf.data() + r * width, name);
    }
    file.appendRecords(buf.data(), quint32(st.values.size()));
    return int(st.values.size());
}

// UPDATE and DELETE: the target is locked and read whole; every new record
// is built before the first byte is written, so a failing value leaves the
// table as it was.
int runUpdateOrDelete(Statement& st, const QVariantList& params, Engine* engine)
{
    TableFile file(st.table.path, TableFile::Mode::Write);
    checkStatementTable(file.header(), file.path());
    // The rows are read from the mapped file; nothing is written until every
    // new record is ready, so the view stays what it was while it is read.
    std::shared_ptr<TableData> data;
    // The data made here points into the mapping owned by `file`. Since `file` is declared first
    // it is destroyed last, after the evaluator and the scope that use the view.
    if (const char* base = file.mappedRecords()) {
        data = std::make_shared<TableData>();
        data->path = file.path();
        data->header = file.header();
        data->codec = &data->header.codec();
        data->base = base;
        data->memo = MemoFile::forTable(data->path, data->header);
        // The file as it is under the write lock: a kept index of this very
        // state may name the rows an equality keeps.
        data->stamp = file.stamp();
    } else {
        data = file.readAll();
    }
    Evaluator ev(params, engine);
    // A sub-select on the target table then uses this data instead of opening a file the statement
    // already holds locked.
    ev.pin(data);
    Scope scope;
    Source src;
    src.data = data;
    src.alias = st.table.alias;
    src.baseName = QFileInfo(file.path()).completeBaseName();
    scope.sources.push_back(src);
    const DbfHeader& h = data->header;
    const QString name = tableDisplayName(file.path());
    if (st.where) {
        ev.bind(*st.where, scope);
        if (Evaluator::hasAggregate(*st.where))
            throw os::Failure(QStringLiteral("Functiile de agregare nu sunt permise in WHERE."));
    }
    std::vector<int> setFields;
    for (auto& a : st.sets) {
        if (!a.qualifier.isEmpty() && !scope.sources[0].matches(a.qualifier))
            throw os::Failure(QStringLiteral("Aliasul %1 nu este tabela \"%2\".").arg(a.qualifier, name));
        const int f = h.fieldIndex(a.column);
        if (f < 0)
            throw os::Failure(QStringLiteral("Campul %1 nu exista in tabela \"%2\".").arg(a.column.toUpper(), name));
        setFields.push_back(f);
        // Only the assigned field needs the check: the other bytes of the record are copied over
        // unchanged.
        checkWritten(h, {f}, file.path());
        ev.bind(*a.value, scope);
        if (Evaluator::hasAggregate(*a.value))
            throw os::Failure(QStringLiteral("Functiile de agregare nu sunt permise in SET."));
    }
    const size_t width = size_t(h.recordLength);
    // The rows are found the way a SELECT with this WHERE finds them.
    const std::vector<qint32> found = ev.rowsWhere(st.where.get(), scope, nullptr);
    std::vector<quint32> changed;
    std::vector<char> out;
    const char* rec = nullptr;
    // The context keeps the address of `rec`, so assigning `rec` in the loop is enough to move it
    // to the next row.
    RowCtx ctx{&scope, &rec, nullptr, nullptr};
    std::vector<Value> vals(st.sets.size());
    changed.reserve(found.size());
    for (const qint32 row : found) {
        const quint32 i = quint32(row);
        rec = data->record(i);
        changed.push_back(i);
        // An offset and not a pointer, because `out` may move in memory as it grows.
        const size_t at = out.size();
        out.insert(out.end(), rec, rec + width);
        if (st.kind == Statement::Delete) {
            // The first byte of a record is its deletion mark; the record itself keeps its place
            // and its values.
            out[at] = '*';
            continue;
        }
        // Every SET sees the row as it was.
        for (size_t k = 0; k < st.sets.size(); ++k)
            vals[k] = ev.eval(*st.sets[k].value, ctx);
        // Values go into the copy in `out`, not into the record being read, so SET A = B, B = A on
        // a row with 1 and 2 gives 2 and 1.
        for (size_t k = 0; k < st.sets.size(); ++k)
            encodeField(h.fields[size_t(setFields[k])], *data->codec, vals[k], out.data() + at, name);
    }
    // Neighbouring rows are joined into pairs of first row and length: rows 3, 4, 5, 9 become (3,
    // 3) and (9, 1). This relies on the rows being in ascending order, which also matches the
    // order of the records in `out`.
    std::vector<std::pair<quint32, quint32>> runs;
    for (quint32 i : changed) {
        if (!runs.empty() && runs.back().first + runs.back().second == i)
            ++runs.back().second;
        else
            runs.emplace_back(i, 1);
    }
    file.writeRecords(out.data(), runs);
    // Counts the rows the WHERE kept, including those whose new values equal the old ones.
    return int(changed.size());
}

DbfHeader headerFromDefs(const std::vector<ColumnDef>& defs, const QString& table)
{
    DbfHeader h;
    h.version = 0x03;
    h.language = TextCodec::kDefaultLanguage;
    for (const auto& d : defs) {
        FieldDesc f;
        f.name = d.name;
        f.type = d.type;
        f.width = d.width;
        f.decimals = d.decimals;
        h.fields.push_back(f);
    }
    // Has to follow the last field added, since the definitions give just name, type, width and
    // decimals. The check after it throws before a file is created.
    h.layout();
    h.checkWritable(table);
    return h;
}

int runCreate(Statement& st)
{
    const QString path = resolveTablePath(st.table.path);
    createTableFile(path, headerFromDefs(st.defs, path));
    return 0;
}

// Changes are applied in the order written, each seeing the result of the ones before. `fields`
// and `from` must stay parallel: on A, B, C, dropping B and adding D leaves A, C, D with from =
// {0, 2, -1}. Dropping B and then adding B is therefore allowed, and the new B takes nothing from
// the old one.
int runAlter(Statement& st)
{
    TableFile file(st.table.path, TableFile::Mode::Write);
    checkStatementTable(file.header(), file.path());
    auto data = file.readAll();
    const DbfHeader& old = data->header;
    const QString name = tableDisplayName(file.path());
    std::vector<FieldDesc> fields = old.fields;
    std::vector<int> from;   // old field of each new field, -1 for added
    for (size_t i = 0; i < fields.size(); ++i)
        from.push_back(int(i));
    // Added and dropped columns lie in separate lists; alterIsAdd tells which list the next change
    // comes from, and each has its own position.
    size_t di = 0, dd = 0;
    for (bool add : st.alterIsAdd) {
        if (add) {
            const ColumnDef& d = st.defs[di++];
            for (const auto& f : fields)
                if (f.name.compare(d.name, Qt::CaseInsensitive) == 0)
                    throw os::Failure(QStringLiteral("Tabela \"%1\": campul %2 exista deja.").arg(name, d.name));
            FieldDesc f;
            f.name = d.name;
            f.type = d.type;
            f.width = d.width;
            f.decimals = d.decimals;
            fields.push_back(f);
            from.push_back(-1);
        } else {
            const QString& drop = st.drops[dd++];
            size_t i = 0;
            while (i < fields.size() && fields[i].name.compare(drop, Qt::CaseInsensitive) != 0)
                ++i;
            if (i == fields.size())
                throw os::Failure(QStringLiteral("Campul %1 nu exista in tabela \"%2\".").arg(drop.toUpper(), name));
            fields.erase(fields.begin() + qsizetype(i));
            from.erase(from.begin() + qsizetype(i));
        }
    }
    // Starting from the old header keeps its other properties; the fields are replaced and the
    // layout is made again for them.
    DbfHeader h = old;
    h.fields = fields;
    h.layout();
    h.checkWritable(file.path());
    const std::vector<char> out = relayRecords(data->base, data->count(), old, h, from);
    file.replaceWith(h, out.data(), data->count());
    return 0;
}

int runDrop(Statement& st)
{
    TableFile file(st.table.path, TableFile::Mode::Write);
    // An active write group for this table has its say before anything is removed.
    if (const WriteGroup* group = WriteGroup::activeFor(file.path()))
        group->refuseReplace(file.path());
    if (!QFile::remove(file.path()))
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate fi stearsa.").arg(tableDisplayName(file.path())));
    const QString mdx = companionFile(file.path(), QStringLiteral(".mdx"));
    // The result is not looked at: the table is already gone, so an index file left behind does
    // not fail the statement.
    if (!mdx.isEmpty())
        QFile::remove(mdx);
    return 0;
}

} // namespace

// With holdTables the result may read straight from the table's own records and keep its lock, so
// the caller should let go of the result as soon as it is done. The request must reach the
// evaluator before select runs.
std::shared_ptr<const ResultSet> runSelect(const QString& text, const QVariantList& params, Engine* engine, quint32 rowLimit,
                                           bool holdTables)
{
    Statement st = parseStatement(text);
    if (st.kind != Statement::SelectStmt)
        throw os::Failure(QStringLiteral("Doar o instructiune SELECT poate fi deschisa; celelalte se executa."));
    checkParams(st, params);
    Evaluator ev(params, engine, rowLimit);
    if (holdTables)
        ev.keepViews();
    return ev.select(*st.select, nullptr, nullptr);
}

// Returns the number of rows selected, inserted, updated or deleted, and 0 for CREATE, ALTER and
// DROP. The bound maxInsertedRows concerns an INSERT fed by a SELECT.
int runStatement(const QString& text, const QVariantList& params, Engine* engine, quint32 maxInsertedRows)
{
    Statement st = parseStatement(text);
    checkParams(st, params);
    switch (st.kind) {
    case Statement::SelectStmt: {
        Evaluator ev(params, engine);
        // The SELECT is carried out in full and its result dropped once the rows are counted.
        return ev.select(*st.select, nullptr, nullptr)->rowCount();
    }
    case Statement::Insert: return runInsert(st, params, engine, maxInsertedRows);
    case Statement::Update:
    case Statement::Delete: return runUpdateOrDelete(st, params, engine);
    case Statement::Create: return runCreate(st);
    case Statement::Alter: return runAlter(st);
    case Statement::Drop: return runDrop(st);
    }
    return 0;
}

} // namespace db
