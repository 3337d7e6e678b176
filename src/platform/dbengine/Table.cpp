/*
 * Rewrites whole dBASE tables, to drop deleted rows or change a field, and gives a cursor for
 * browsing and editing rows. The rewrites hold the TableFile in write mode, work out the new
 * content first and hand it over in one final call. The cursor works on a copy of the records
 * taken by open(), with a list of the rows not deleted, and its position is an index into that
 * list. A change starts with append() or edit(), goes through setField() into a separate buffer,
 * and reaches the file and then the copy in post().
 */
#include "platform/dbengine/Table.h"
#include "sql/Executor.h"
#include "storage/TableFile.h"
#include "platform/dbengine/ReadOnly.h"
#include "platform/os/FileSystem.h"
#include "platform/dbengine/TablePath.h"
#include "storage/TextCodec.h"
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace db {

static FieldInfo infoOf(const FieldDesc& f) { return FieldInfo{f.name, f.type, 0, f.width, f.decimals}; }


std::vector<FieldInfo> fieldDescriptions(const QString& path)
{
    TableFile f(path, TableFile::Mode::Read);
    std::vector<FieldInfo> out;
    for (const auto& fd : f.header().fields)
        out.push_back(infoOf(fd));
    return out;
}

namespace {

using Runs = std::vector<std::pair<quint32, quint32>>;

// The runs (first record, number of records) of rows not marked deleted
// among records [from, to).
Runs keptRuns(const char* base, size_t width, quint32 from, quint32 to)
{
    // With the marks ' ', ' ', '*', ' ' in records 0 to 3 the runs are (0, 2) and (3, 1).
    Runs runs;
    quint32 i = from;
    while (i < to) {
        if (base[size_t(i) * width] == '*') {
            ++i;
            continue;
        }
        quint32 e = i + 1;
        while (e < to && base[size_t(e) * width] != '*')
            ++e;
        runs.emplace_back(i, e - i);
        i = e;
    }
    return runs;
}

// The same over the whole table; a big one is read by several cores, most
// of the time going to mapping its pages.
Runs keptRuns(const char* base, size_t width, quint32 count)
{
    // hardware_concurrency() may answer 0 when the number is not known; that counts as one core.
    const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    // Below 32 MiB of records one pass on the calling thread does the work, without starting
    // others.
    if (cores < 2 || size_t(count) * width < (size_t(32) << 20))
        return keptRuns(base, width, 0, count);
    std::vector<Runs> parts(cores);
    std::vector<std::thread> workers;
    // Rounded up, so the parts cover every record: 10 records on 4 cores give a step of 3 and the
    // parts [0,3), [3,6), [6,9) and [9,10). The min() in `part` keeps the last ones inside the
    // table.
    const quint32 step = (count + cores - 1) / cores;
    // Each call writes only its own element of `parts`, which has its full size before the first
    // thread starts, so no lock is needed.
    auto part = [&](unsigned c) { parts[c] = keptRuns(base, width, std::min(count, c * step), std::min<quint32>(count, (c + 1) * step)); };
    for (unsigned c = 1; c < cores; ++c) {
        try {
            workers.emplace_back(part, c);
        } catch (const std::system_error&) {
            // When the system gives no more threads, this thread does the part itself, so no range
            // of records is left out.
            part(c);
        }
    }
    part(0);
    // All workers must be finished before their parts are read, and before `parts` goes out of
    // scope.
    for (auto& w : workers)
        w.join();
    Runs runs = std::move(parts[0]);
    for (unsigned c = 1; c < cores; ++c)
        for (const auto& r : parts[c]) {
            // A run that crosses the border of two parts was found in two pieces: (0, 3) followed
            // by (3, 2) becomes (0, 5), as a single pass would give.
            if (!runs.empty() && runs.back().first + runs.back().second == r.first)
                runs.back().second += r.second;
            else
                runs.push_back(r);
        }
    return runs;
}

} // namespace

void packTable(const QString& path)
{
    TableFile file(path, TableFile::Mode::Write);
    const DbfHeader h = file.header();
    const char* base = file.mappedRecords();
    std::shared_ptr<TableData> copy;
    // Without mapped records the table is read into memory. `copy` is declared outside the block
    // because base points into it while the runs are looked for.
    if (!base && h.recordCount > 0) {
        copy = file.readAll();
        base = copy->base;
    }
    const Runs runs = keptRuns(base, size_t(h.recordLength), h.recordCount);
    quint32 n = 0;
    for (const auto& r : runs)
        n += r.second;
    // Nothing deleted (most days): a file already laid out as a rewrite would
    // leave it only gets the rewrite's date; anything else (a stale index
    // flag, bytes after the records) is rewritten.
    if (n == h.recordCount && file.restampIfRewriteWouldMatch())
        return;
    // The kept rows go from the old file straight into the new one.
    file.replaceWithRuns(h, runs, n);
}

void detachIndex(const QString& path)
{
    // Where writing is forbidden, neither the flag nor the index file is touched.
    if (writesForbidden())
        return;
    const QString p = resolveTablePath(path);
    const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    const char zero = 0;
    // The flag is cleared before the .mdx is removed. Stopping between the two leaves an index
    // file that the header does not mention, not a header that announces a missing index.
    os::pwriteAll(fd, &zero, 1, 28);
    ::close(fd);
    const QString mdx = companionFile(p, QStringLiteral(".mdx"));
    if (!mdx.isEmpty())
        QFile::remove(mdx);
}

// The new records are built whole in memory, and the file is changed only by replaceWith at the
// end. A value refused on the way throws before that, which is why nothing changes then.
void restructureField(const QString& path, const QString& fieldName, const FieldInfo& nf)
{
    TableFile file(path, TableFile::Mode::Write);
    auto data = file.readAll();
    const DbfHeader& old = data->header;
    const QString name = tableDisplayName(file.path());
    const int fi = old.fieldIndex(fieldName);
    if (fi < 0)
        throw os::Failure(QStringLiteral("Campul %1 nu exista in tabela \"%2\".").arg(fieldName.toUpper(), name));
    const char type = char(QChar::fromLatin1(nf.type).toUpper().toLatin1());
    // Text takes a width of 1 to 254; numbers 1 to 20, with fewer decimals than the width, so N
    // 10,2 passes and N 2,2 does not. A date may give 8 or 0, and a logical field's width is not
    // checked, because both are set to their fixed width below.
    if ((type == 'C' && (nf.width < 1 || nf.width > 254)) || ((type == 'N' || type == 'F') && (nf.width < 1 || nf.width > 20 || nf.decimals < 0 || nf.decimals >= nf.width))
        || (type == 'D' && nf.width != 8 && nf.width != 0) || (type != 'C' && type != 'N' && type != 'F' && type != 'D' && type != 'L'))
        throw os::Failure(
            QStringLiteral("Tabela \"%1\": descriere gresita pentru campul %2.").arg(name, fieldName.toUpper()));
    DbfHeader h = old;
    FieldDesc& f = h.fields[size_t(fi)];
    f.type = type;
    f.width = type == 'D' ? 8 : (type == 'L' ? 1 : nf.width);
    f.decimals = (type == 'N' || type == 'F') ? nf.decimals : 0;
    // An empty name keeps the old one; a longer one is cut to ten characters.
    if (!nf.name.isEmpty())
        f.name = nf.name.toUpper().left(10);
    // The width may have changed, so the layout is worked out again before the new record length
    // is used to place the rows.
    h.layout();
    h.checkWritable(path);
    const FieldDesc& of = old.fields[size_t(fi)];
    // For each new field, the number of the old field it is copied from. Changing the second of
    // three fields gives {0, -1, 2}.
    std::vector<int> source(h.fields.size());
    std::iota(source.begin(), source.end(), 0);
    source[size_t(fi)] = -1;   // encoded below from its decoded value
    std::vector<char> out = relayRecords(data->base, data->count(), old, h, source);
    const size_t width = size_t(h.recordLength);
    for (quint32 r = 0; r < data->count(); ++r) {
        const char* src = data->record(r);
        char* dst = out.data() + size_t(r) * width;
        // Decoded with the old description and encoded below with the new one, so `old` and `h`
        // must stay separate.
        Value v = decodeField(of, *data->codec, src);
        // Keeps the decimals of the old field: 2.5 in a field with two decimals becomes "2.50",
        // where valueToText alone would give "2.5".
        if (f.type == 'C' && v.kind == Value::Number && of.decimals > 0)
            v = Value::ofText(QString::number(v.num, 'f', of.decimals));
        // A value the new field cannot hold whole is refused rather than cut.
        if (f.type == 'C' && src[0] != '*' && !v.isNull() && data->codec->encode(valueToText(v)).size() > f.width)
            throw os::Failure(QStringLiteral("Tabela \"%1\", campul %2: valoarea \"%3\" nu incape in %4 caractere.")
                                  .arg(name, f.name, valueToText(v))
                                  .arg(f.width));
        // Rows marked deleted keep whatever fits; they are gone at the next pack.
        try {
            encodeField(f, *data->codec, v, dst, name);
        } catch (const os::Failure&) {
            if (src[0] != '*')
                throw;
        }
    }
    file.replaceWith(h, out.data(), data->count());
}

// ---- Table -----------------------------------------------------------------

struct Table::State {
    QString path;
    bool open = false;
    std::unique_ptr<TableFile> held;   // exclusive open
    DbfHeader header;
    // All the stored records, deleted ones included, so that a record number gives the offset
    // directly.
    std::vector<char> records;
    std::vector<quint32> live;         // rows shown, in stored order
    // An index into `live`, not a record number. It is 0 for an empty table too, so `live` must be
    // checked before it is used.
    int pos = 0;
    // Kept apart from pos: a step past either end sets the flag and leaves pos on the last or
    // first row.
    bool eof = true, bof = true;
    enum { None, Editing, Appending } mode = None;
    QByteArray buffer;                 // the row being edited or appended

    const char* record(quint32 i) const { return records.data() + size_t(i) * size_t(header.recordLength); }
    void load(const TableData& t)
    {
        header = t.header;
        const size_t n = size_t(t.count()) * size_t(t.header.recordLength);
        // Copied, because open() does not keep the table it passes here.
        records.assign(t.base, t.base + n);
        live.clear();
        for (quint32 i = 0; i < t.count(); ++i)
            if (!t.deleted(i))
                live.push_back(i);
    }
};

Table::Table(QString path) : d(std::make_unique<State>()) { d->path = std::move(path); }
Table::~Table() = default;

void Table::open(bool exclusive)
{
    // Drops an earlier lock and any change not posted. The open flag is set again only after the
    // load, so a failure on the way leaves the table closed.
    close();
    if (exclusive) {
        d->held = std::make_unique<TableFile>(d->path, TableFile::Mode::Write);
        d->load(*d->held->readAll());
    } else {
        d->load(*viewTable(d->path));
    }
    d->open = true;
    d->pos = 0;
    d->bof = true;
    // Only an empty table starts at its end, so a loop that runs until eof() and calls next()
    // visits each shown row once.
    d->eof = d->live.empty();
}

void Table::close()
{
    // Releases the lock of an exclusive open. The header stays, so fields() still answers after a
    // close, while eof() and bof() turn true through the open flag.
    d->held.reset();
    d->open = false;
    d->mode = State::None;
    d->records.clear();
    d->live.clear();
}

bool Table::isOpen() const { return d->open; }
const QString& Table::path() const { return d->path; }

static os::Failure notOpen(const QString& path)
{
    return os::Failure(QStringLiteral("Tabela \"%1\" nu este deschisa.").arg(tableDisplayName(path)));
}

std::vector<FieldInfo> Table::fields() const
{
    std::vector<FieldInfo> out;
    for (const auto& f : d->header.fields)
        out.push_back(infoOf(f));
    return out;
}

// Counts the shown rows, so it can be less than the header's record count.
int Table::recordCount() const { return int(d->live.size()); }
void Table::first() { d->pos = 0; d->bof = true; d->eof = d->live.empty(); }
void Table::last() { d->pos = d->live.empty() ? 0 : int(d->live.size()) - 1; d->eof = true; d->bof = d->live.empty(); }
void Table::next()
{
    // With three rows, next() moves from 0 to 1 to 2; one more call stays on 2 and sets eof.
    if (d->pos + 1 < int(d->live.size())) { ++d->pos; d->bof = false; d->eof = false; }
    else d->eof = true;
}
void Table::prior()
{
    if (d->pos > 0) { --d->pos; d->bof = false; d->eof = false; }
    else d->bof = true;
}
bool Table::eof() const { return !d->open || d->eof; }
bool Table::bof() const { return !d->open || d->bof; }
int Table::recNo() const { return d->pos; }

Field Table::fieldByName(const QString& name) const
{
    if (!d->open) throw notOpen(d->path);
    const int f = d->header.fieldIndex(name);
    if (f < 0)
        throw os::Failure(
            QStringLiteral("Campul %1 nu exista in tabela \"%2\".").arg(name.toUpper(), tableDisplayName(d->path)));
    // The buffer comes first, so a field just set is read back before the post. With no edit and
    // no rows, the field is returned with an empty QVariant.
    const char* rec = nullptr;
    if (d->mode != State::None)
        rec = d->buffer.constData();
    else if (!d->live.empty())
        rec = d->record(d->live[size_t(d->pos)]);
    if (!rec)
        return Field(d->header.fields[size_t(f)].name, QVariant());
    return Field(d->header.fields[size_t(f)].name, toVariant(decodeField(d->header.fields[size_t(f)], d->header.codec(), rec)));
}

void Table::append()
{
    if (!d->open) throw notOpen(d->path);
    // Only the buffer is prepared. pos and `live` do not move before the post, so cancel() returns
    // to the same row.
    d->buffer = blankRecord(d->header);
    d->mode = State::Appending;
}

void Table::edit()
{
    if (!d->open) throw notOpen(d->path);
    if (d->live.empty())
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu are randuri de modificat.").arg(tableDisplayName(d->path)));
    const char* r = d->record(d->live[size_t(d->pos)]);
    // A second edit() starts again from the stored row and loses what setField() had changed.
    d->buffer = QByteArray(r, d->header.recordLength);
    d->mode = State::Editing;
}

void Table::setField(const QString& name, const QVariant& value)
{
    if (!d->open) throw notOpen(d->path);
    // Setting a field outside an edit starts one on the current row, which throws when the table
    // has no rows.
    if (d->mode == State::None)
        edit();
    const int f = d->header.fieldIndex(name);
    if (f < 0)
        throw os::Failure(
            QStringLiteral("Campul %1 nu exista in tabela \"%2\".").arg(name.toUpper(), tableDisplayName(d->path)));
    encodeField(d->header.fields[size_t(f)], d->header.codec(), valueFromVariant(value), d->buffer.data(), tableDisplayName(d->path));
}

void Table::post()
{
    if (!d->open) throw notOpen(d->path);
    if (d->mode == State::None)
        return;
    std::unique_ptr<TableFile> own;
    // An exclusive open already holds the file. Otherwise it is opened for this post alone, and
    // `own` closes it on every way out.
    TableFile* file = d->held.get();
    if (!file) {
        own = std::make_unique<TableFile>(d->path, TableFile::Mode::Write);
        file = own.get();
    }
    const DbfHeader& now = file->header();
    // The buffer was laid out by the header read at open, so it is not written into a file whose
    // record length or number of fields now differs.
    if (now.recordLength != d->header.recordLength || now.fields.size() != d->header.fields.size())
        throw os::Failure(QStringLiteral("Structura tabelei \"%1\" s-a schimbat intre timp; redeschideti tabela.")
                              .arg(tableDisplayName(d->path)));
    if (d->mode == State::Appending) {
        // The file's count at this moment, not the one from open, since others may have added
        // rows. It is taken before the append because `now` refers to the file's own header.
        const quint32 index = now.recordCount;
        file->appendRecords(d->buffer.constData(), 1);
        // Rows added by others are filled with blanks to keep the offsets right, and are not
        // listed in `live`. Opened with 5 records and now at 7, the copy grows to 7 and the new
        // row becomes record 7.
        if (size_t(index) * size_t(d->header.recordLength) != d->records.size())
            d->records.resize(size_t(index) * size_t(d->header.recordLength), ' ');
        d->records.insert(d->records.end(), d->buffer.constData(), d->buffer.constData() + d->buffer.size());
        d->header.recordCount = index + 1;
        d->live.push_back(index);
        d->pos = int(d->live.size()) - 1;
    } else {
        const quint32 index = d->live[size_t(d->pos)];
        // The file may have been packed since the open: record 9 is refused when only 8 are left.
        if (index >= now.recordCount)
            throw os::Failure(QStringLiteral("Randul nu mai exista in tabela \"%1\".").arg(tableDisplayName(d->path)));
        // The file is written before the copy, so a failed write does not leave the copy showing a
        // value that was not stored.
        file->writeRecords(d->buffer.constData(), {{index, 1}});
        std::memcpy(d->records.data() + size_t(index) * size_t(d->header.recordLength), d->buffer.constData(), size_t(d->buffer.size()));
    }
    // Reached only on success. After an exception the buffer and the mode remain, so the caller
    // can post again or cancel.
    d->mode = State::None;
    d->eof = false;
}

// The buffer keeps its bytes, but they are not read again, as append() and edit() fill it anew.
void Table::cancel() { d->mode = State::None; }
bool Table::editing() const { return d->mode != State::None; }

} // namespace db
