/*
 * Keeps a workbook as a list of workbook-wide records plus one Sheet per BOUNDSHEET, and converts
 * the stream in a compound file to that form and back. Reading takes the shared strings out of the
 * list and hands them to the sheets; writing lets the sheets collect their texts anew and puts the
 * rebuilt table at sstAt_. Fonts and cell formats are known by their place among records of their
 * type, so new ones go after the last of their kind and existing indexes stay valid. Row edits
 * reach the defined names during writing.
 */
#include "platform/xls/Workbook.h"

#include "platform/os/ReplacingFile.h"
#include "platform/xls/ByteIo.h"
#include "platform/xls/Formula.h"
#include "platform/xls/XlsError.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace xls {

namespace {

// 0x0600 is the version that readGlobals insists on, so a workbook built here can be read back;
// `type` 0x0005 opens the workbook-wide records.
QByteArray bofData(quint16 type)
{
    QByteArray b;
    add16(b, 0x0600);
    add16(b, type);
    add16(b, 0x0DBB);
    add16(b, 0x07CC);
    add32(b, 0);
    add32(b, 0x0006);
    return b;
}

// The height comes first because fontHeight reads it back from offset 0. Bold is recorded twice,
// as a flag bit and as a weight of 700 against 400.
QByteArray fontData(const Font& f)
{
    QByteArray b;
    add16(b, quint16(f.height));
    add16(b, quint16((f.italic ? 0x0002 : 0) | (f.bold ? 0x0001 : 0)));
    add16(b, 0x7FFF);
    add16(b, f.bold ? 700 : 400);
    add16(b, 0);
    add8(b, 0);
    add8(b, 0);
    add8(b, 0);
    add8(b, 0);
    b.append(shortString(f.name));
    return b;
}

// The field order matters to the readers below: fontHeight takes the font index from offset 0 and
// wraps takes the alignment byte from offset 6.
QByteArray xfData(int font, int fmt, bool style, quint8 align, quint32 borders1, quint32 borders2)
{
    QByteArray b;
    add16(b, quint16(font));
    add16(b, quint16(fmt));
    add16(b, style ? 0xFFF5 : 0x0001);   // style XFs have no parent; cells are locked
    add8(b, align);
    add8(b, 0);
    add8(b, 0);
    add8(b, style ? 0 : 0xFC);             // which attributes the cell sets itself
    add32(b, borders1);
    add32(b, borders2);
    add16(b, 0x20C0);                      // automatic pattern colours
    return b;
}

const QString kWorkbook = QStringLiteral("Workbook");
constexpr quint16 kName = 0x0018, kExternSheet = 0x0017, kSupBook = 0x01AE;

// Defined names (print areas, print titles, named ranges) refer to sheets
// through EXTERNSHEET entries; rows inserted into or deleted from a sheet move
// the names that point at it.
void moveNames(std::vector<Record>& globals, const std::vector<Sheet>& sheets,
               const std::function<const std::vector<RowEdit>&(size_t)>& editsOf)
{
    // EXTERNSHEET entries name a book by the position of its SUPBOOK record, so every SUPBOOK is
    // counted and `internal` ends as the position of the one that stands for this workbook.
    int supBooks = 0, internal = -1;
    struct Xti { int book, first, last; };
    std::vector<Xti> xti;
    for (const Record& r : globals) {
        if (r.type == kSupBook) {
            if (r.data.size() == 4 && u16(r.data, 2) == 0x0401)
                internal = supBooks;
            ++supBooks;
        } else if (r.type == kExternSheet && r.data.size() >= 2) {
            // The count is capped by what the record really holds: 20 bytes of data have room for
            // (20 - 2) / 6 = 3 entries, whatever the count field says.
            const int n = std::min<int>(u16(r.data, 0), int(r.data.size() - 2) / 6);
            for (int i = 0; i < n; ++i)
                xti.push_back({u16(r.data, 2 + 6 * i), u16(r.data, 4 + 6 * i), u16(r.data, 6 + 6 * i)});
        }
    }
    // Without a SUPBOOK for the workbook itself no entry can point at its sheets, so there is
    // nothing to move.
    if (internal < 0)
        return;
    for (Record& r : globals) {
        if (r.type != kName || r.data.size() < 15)
            continue;
        const int cch = u8(r.data, 3), cce = u16(r.data, 4);
        // The name's characters start after 14 fixed bytes and a flag byte, and the formula
        // follows them. Bit 0 of the flag byte means two bytes per character: a 3-character name
        // puts the formula at 15 + 3 * 2 = 21, or at 18 in the one-byte form.
        const qsizetype at = 15 + qsizetype(cch) * ((u8(r.data, 14) & 1) ? 2 : 1);
        if (cce == 0 || at + cce > r.data.size())
            continue;
        QByteArray rgce = r.data.mid(at, cce);
        for (size_t k = 0; k < sheets.size(); ++k) {
            // An entry belongs to sheet k when it lies in this workbook and both its ends are k;
            // one that spans several sheets matches none of them. The index comes from the
            // formula, hence the bounds check.
            auto onSheet = [&](int ixti) {
                return ixti < int(xti.size()) && xti[size_t(ixti)].book == internal &&
                       xti[size_t(ixti)].first == int(k) && xti[size_t(ixti)].last == int(k);
            };
            // The edits run in the order they were made, since each one counts rows as the earlier
            // ones left them.
            for (const RowEdit& e : editsOf(k))
                formula::applyRowEdit3d(rgce, e, onSheet);
        }
        // The length field at offset 4 is not rewritten, so the edited formula has to keep its
        // size.
        r.data.replace(at, cce, rgce);
    }
}

} // namespace

// Builds the smallest set of records the rest of the class relies on. The record order matters,
// because sstAt_ and boundSheets_ are positions in globals_ taken while it grows.
Workbook::Workbook(const QStringList& sheetNames)
{
    globals_.push_back({rt::Bof, bofData(0x0005)});
    QByteArray cp;
    add16(cp, 1200);
    globals_.push_back({rt::CodePage, cp});
    QByteArray w1;
    add16(w1, 0x0168);
    add16(w1, 0x001E);
    add16(w1, 0x3A5C);
    add16(w1, 0x2310);
    add16(w1, 0x0038);
    // Five words precede this one, which puts it at offset 10, where setActiveSheet and
    // readGlobals look for it.
    add16(w1, 0);   // active sheet
    add16(w1, 0);
    add16(w1, 1);
    add16(w1, 0x0258);
    globals_.push_back({rt::Window1, w1});
    globals_.push_back({rt::DateMode, QByteArray(2, '\0')});
    for (int i = 0; i < 4; ++i)
        globals_.push_back({rt::Font, fontData(Font())});
    // Fifteen style XFs take indexes 0 to 14, so the cell XF added after them gets index 15, the
    // default format of a Sheet cell.
    for (int i = 0; i < 15; ++i)
        globals_.push_back({rt::Xf, xfData(0, 0, true, 0x20, 0, 0)});
    globals_.push_back({rt::Xf, xfData(0, 0, false, 0x20, 0, 0)});
    QByteArray style;
    add16(style, 0x8000);
    add8(style, 0);
    add8(style, 0xFF);
    globals_.push_back({rt::Style, style});
    for (int i = 0; i < sheetNames.size(); ++i) {
        QByteArray bs;
        // The sheet's stream offset is unknown until everything before it is written; toBytes
        // fills it in.
        add32(bs, 0);
        add8(bs, 0);
        add8(bs, 0);
        bs.append(shortString(sheetNames[i]));
        boundSheets_.push_back(int(globals_.size()));
        globals_.push_back({rt::BoundSheet, bs});
        sheets_.push_back(Sheet::blank(sheetNames[i], i == 0));
    }
    // This is the index EOF is about to take, so the shared strings are written just before it.
    sstAt_ = int(globals_.size());
    globals_.push_back({rt::Eof, {}});
}

// Errors from reading the contents get the file name put in front; the error for a file that won't
// open already carries the path.
Workbook Workbook::open(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Nu pot deschide fisierul %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    try {
        return fromBytes(bytes);
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), e.message()));
    }
}

// The bare BIFF2 to BIFF4 streams are recognised before the compound file is parsed, because they
// have no such container. The parsed container stays in file_, so toBytes can write its other
// streams back.
Workbook Workbook::fromBytes(const QByteArray& bytes)
{
    Workbook wb{Unread{}};
    // Excel 2.x to 4.0 wrote the sheet's records as the whole file, starting
    // with a BOF record whose number says the version (BIFF2 to BIFF4).
    if (bytes.size() >= 4 && (u16(bytes, 0) == 0x0009 || u16(bytes, 0) == 0x0209 || u16(bytes, 0) == 0x0409)) {
        const int version = u16(bytes, 0) == 0x0009 ? 2 : (u16(bytes, 0) == 0x0209 ? 3 : 4);
        throw Error(QStringLiteral("Fisierul este in formatul Excel %1 (BIFF%2); salvati-l ca Excel 97-2003.")
                        .arg(version == 2 ? QStringLiteral("2.x") : QStringLiteral("%1.0").arg(version))
                        .arg(version));
    }
    wb.file_ = CompoundFile::parse(bytes);
    const CfbEntry* stream = wb.file_.root.child(kWorkbook);
    if (!stream || stream->storage) {
        if (wb.file_.root.child(QStringLiteral("Book")))
            throw Error(QStringLiteral("Fisierul este in formatul Excel 5/95 (BIFF5); salvati-l ca Excel 97-2003."));
        throw Error(QStringLiteral("Fisierul nu contine un registru de calcul Excel."));
    }
    wb.readGlobals(stream->data);
    return wb;
}

// Works in two passes: the workbook-wide records first, then the sheets, whose cells need the
// complete shared string table. SST and EXTSST are left out of globals_, as toBytes makes new
// ones.
void Workbook::readGlobals(const QByteArray& stream)
{
    std::vector<Record> records = readSubstream(stream, 0);
    if (records[0].data.size() >= 2 && u16(records[0].data, 0) == 0x0500)
        throw Error(QStringLiteral("Fisierul este in formatul Excel 5/95 (BIFF5); salvati-l ca Excel 97-2003."));
    if (records[0].data.size() < 4 || u16(records[0].data, 0) != 0x0600)
        throw Error(QStringLiteral("Fisierul nu este in formatul Excel 97-2003 (BIFF8)."));
    std::vector<RichString> sst;
    struct Bound { qint64 offset; QString name; };
    std::vector<Bound> bounds;
    for (size_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        if (r.type == rt::Sst) {
            // A string may run on into CONTINUE records, so these are gathered with the SST and
            // read as one sequence. Moving `i` forward keeps them out of globals_.
            std::vector<QByteArray> segments{r.data};
            while (i + 1 < records.size() && records[i + 1].type == rt::Continue)
                segments.push_back(records[++i].data);
            SegmentReader sr(segments);
            sr.skip(4);
            const quint32 count = sr.dword();
            // Each string takes at least three bytes: a count beyond that is a lie.
            qsizetype total = 0;
            for (const QByteArray& s : segments)
                total += s.size();
            // Checked before reserve, so a damaged count can't ask for a huge allocation. With
            // 3,000 bytes of data a count of 1,000 passes and 1,001 throws. The product is taken
            // in 64 bits because it can exceed 32.
            if (qint64(count) * 3 > total)
                throw Error(QStringLiteral("Tabela de texte a registrului este deteriorata."));
            sst.reserve(count);
            for (quint32 k = 0; k < count; ++k)
                sst.push_back(sr.richString());
            // The table itself is not stored, so this is the index of the record that follows it.
            // Without an SST, the place of EOF serves instead.
            if (sstAt_ < 0)
                sstAt_ = int(globals_.size());
            continue;
        }
        if (r.type == rt::ExtSst)
            continue;
        if (r.type == 0x002F)   // FILEPASS: everything after it is encrypted
            throw Error(QStringLiteral("Registrul de calcul este protejat cu parola; salvati-l fara parola."));
        if (r.type == rt::Eof) {
            if (sstAt_ < 0)
                sstAt_ = int(globals_.size());
            globals_.push_back(std::move(r));
            continue;
        }
        if (r.type == rt::BoundSheet) {
            if (r.data.size() < 8)
                throw Error(QStringLiteral("Lista de foi a registrului este deteriorata."));
            // The name follows the 4-byte offset and two more bytes; its own length and flag bytes
            // make 8 the smallest valid size.
            SegmentReader sr({r.data}, 6);
            bounds.push_back({u32(r.data, 0), sr.shortString().text});
            boundSheets_.push_back(int(globals_.size()));
        }
        globals_.push_back(std::move(r));
    }
    for (const Bound& b : bounds)
        sheets_.push_back(Sheet::parse(b.name, readSubstream(stream, b.offset), sst));
    // An active sheet index beyond the sheets is ignored, which leaves active_ at 0.
    for (const Record& r : globals_)
        if (r.type == rt::Window1 && r.data.size() >= 12 && u16(r.data, 10) < sheets_.size())
            active_ = u16(r.data, 10);
}

void Workbook::setActiveSheet(int index)
{
    sheet(index);   // throws for a sheet that does not exist
    active_ = index;
    for (Record& r : globals_)
        if (r.type == rt::Window1 && r.data.size() >= 12)
            put16(r.data, 10, quint16(index));
    for (size_t k = 0; k < sheets_.size(); ++k)
        for (Record& r : sheets_[k].tail_)
            if (r.type == rt::Window2 && r.data.size() >= 2) {
                // Both bits are cleared on each sheet and set again on the chosen one, so no
                // earlier selection survives; the other flags are kept.
                const quint16 flags = u16(r.data, 0) & ~0x0600;
                put16(r.data, 0, quint16(flags | (int(k) == index ? 0x0600 : 0)));
            }
}

Sheet& Workbook::sheet(int index)
{
    if (index < 0 || index >= int(sheets_.size()))
        throw Error(QStringLiteral("Registrul nu are foaia %1.").arg(index + 1));
    return sheets_[size_t(index)];
}

const Sheet& Workbook::sheet(int index) const
{
    // The cast lets both overloads share one bounds check; the other overload changes nothing.
    return const_cast<Workbook*>(this)->sheet(index);
}

// Inserts after the last record of `type`, or before the first record of
// `orBefore` when there is none; returns how many of `type` precede it.
int Workbook::insertAfterLast(quint16 type, Record record, quint16 orBefore)
{
    int last = -1, before = -1, count = 0;
    for (int i = 0; i < int(globals_.size()); ++i) {
        if (globals_[size_t(i)].type == type) {
            last = i;
            ++count;
        }
        if (before < 0 && globals_[size_t(i)].type == orBefore)
            before = i;
    }
    int at = last >= 0 ? last + 1 : (before >= 0 ? before : int(globals_.size()) - 1);
    globals_.insert(globals_.begin() + at, std::move(record));
    // With sstAt_ at 25, an insertion at 20 makes it 26, so the table still precedes the same
    // record.
    if (sstAt_ >= at)
        ++sstAt_;
    for (int& b : boundSheets_)
        if (b >= at)
            ++b;
    return count;
}

int Workbook::addFont(const Font& font)
{
    const int before = insertAfterLast(rt::Font, {rt::Font, fontData(font)}, rt::Xf);
    // After four fonts the next is record 4 but gets index 5; fontHeight undoes this step.
    return before >= 4 ? before + 1 : before;   // index 4 is never used
}

int Workbook::addNumberFormat(const QString& code)
{
    // Numbers below 164 are left to the built-in formats. If the highest FORMAT in the file is
    // 170, the new one gets 171. Unlike addFont and addFormat, this returns the number stored in
    // the record, not a position.
    int next = 164;
    for (const Record& r : globals_)
        if (r.type == rt::Format && r.data.size() >= 2)
            next = std::max(next, u16(r.data, 0) + 1);
    QByteArray d;
    add16(d, quint16(next));
    d.append(unicodeString(code));
    insertAfterLast(rt::Format, {rt::Format, d}, rt::Xf);
    return next;
}

// Each call adds an XF, even for a format equal to an earlier one, so callers should keep the
// returned index.
int Workbook::addFormat(const CellFormat& f)
{
    // Centred, wrapped, bottom-aligned text gives 2 | 0x08 | 0x20 = 0x2A.
    const quint8 align = quint8(int(f.hAlign) | (f.wrap ? 0x08 : 0) | (int(f.vAlign) << 4));
    // Line styles take four bits each, and a line colour is set just for the sides that have a
    // border. Thin borders all round give b1 = 0x04081111 and b2 = 0x0408.
    const quint32 b1 = quint32(f.left) | (quint32(f.right) << 4) | (quint32(f.top) << 8) | (quint32(f.bottom) << 12) |
                       (f.left != Border::None ? 8u << 16 : 0) | (f.right != Border::None ? 8u << 23 : 0);
    const quint32 b2 = (f.top != Border::None ? 8u : 0) | (f.bottom != Border::None ? 8u << 7 : 0);
    return insertAfterLast(rt::Xf, {rt::Xf, xfData(f.font, f.numberFormat, false, align, b1, b2)}, rt::Style);
}

// The index is counted down on matching records alone; a negative or too large one yields null.
// The pointer refers into globals_ and lasts until that list changes.
const Record* Workbook::nth(quint16 type, int index) const
{
    for (const Record& r : globals_)
        if (r.type == type && index-- == 0)
            return &r;
    return nullptr;
}

bool Workbook::wraps(int xf) const
{
    const Record* r = nth(rt::Xf, xf);
    return r && r->data.size() > 6 && (quint8(r->data[6]) & 0x08) != 0;
}

int Workbook::fontHeight(int xf) const
{
    const Record* r = nth(rt::Xf, xf);
    // An unknown XF falls back to font 0; a missing font or a zero height falls back to 200 twips.
    int font = r && r->data.size() >= 2 ? u16(r->data, 0) : 0;
    if (font > 4)
        --font; // index 4 is never used
    const Record* f = nth(rt::Font, font);
    return f && f->data.size() >= 2 && u16(f->data, 0) > 0 ? u16(f->data, 0) : 200;
}

// The sheets are written first, into buffers of their own: the shared strings precede them in the
// stream, but are known only once all cells have been visited.
QByteArray Workbook::toBytes() const
{
    std::vector<RichString> strings;
    QHash<QString, quint32> plain;
    quint32 uses = 0;
    std::vector<QByteArray> sheetBytes;
    for (const Sheet& s : sheets_) {
        QByteArray b;
        s.write(b, strings, plain, uses);
        sheetBytes.push_back(std::move(b));
    }
    const SstData sst = buildSst(strings, uses);

    // The names are moved in a copy. Changing globals_ would apply the same row edits again at the
    // next call.
    std::vector<Record> globals = globals_;
    moveNames(globals, sheets_, [&](size_t k) -> const std::vector<RowEdit>& { return sheets_[k].edits_; });

    QByteArray out;
    std::vector<qsizetype> offsetAt;
    for (int i = 0; i < int(globals.size()); ++i) {
        if (i == sstAt_) {
            std::vector<qsizetype> recordStart;
            for (size_t k = 0; k < sst.records.size(); ++k) {
                recordStart.push_back(out.size());
                appendRecord(out, k == 0 ? rt::Sst : rt::Continue, sst.records[k]);
            }
            QByteArray ext;
            add16(ext, 8);
            for (const auto& m : sst.marks) {
                // Each mark gives a string's absolute place in the stream, then its place within
                // its record. Both add 4 for the record header, as marks count from the start of
                // the data.
                add32(ext, quint32(recordStart[size_t(m.first)] + 4 + m.second));
                add16(ext, quint16(4 + m.second));
                add16(ext, 0);
            }
            appendRecord(out, rt::ExtSst, ext);
        }
        const Record& r = globals[size_t(i)];
        if (r.type == rt::BoundSheet)
            offsetAt.push_back(out.size() + 4);
        appendRecord(out, r.type, r.data);
    }
    for (size_t k = 0; k < sheetBytes.size(); ++k) {
        if (k < offsetAt.size())
            put32(out, offsetAt[k], quint32(out.size()));
        out.append(sheetBytes[k]);
    }
    // A compound file keeps streams shorter than 4096 bytes in its mini stream; the zero padding
    // brings the workbook up to the size of an ordinary one.
    if (out.size() < 4096)
        out.append(QByteArray(4096 - out.size(), '\0'));

    // Replacing the stream in a copy leaves file_ as it was read and carries its other entries
    // along.
    CompoundFile cf = file_;
    if (CfbEntry* w = cf.root.child(kWorkbook)) {
        w->data = out;
    } else {
        CfbEntry e;
        e.name = kWorkbook;
        e.data = out;
        cf.root.children.push_back(e);
    }
    return cf.serialize();
}

void Workbook::save(const QString& path) const
{
    // The bytes are complete before the file is touched, so an error while building them leaves
    // `path` alone. An empty result means success.
    const QString failure = os::ReplacingFile::writeWhole(path, toBytes());
    if (!failure.isEmpty())
        throw Error(QStringLiteral("Nu pot scrie fisierul %1: %2").arg(path, failure));
}

} // namespace xls
