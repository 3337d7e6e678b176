/*
 * Reads a compound file into a tree of entries and writes such a tree back as bytes. Reading
 * checks the header, loads the FAT, follows its chains to the directory, the mini stream and the
 * mini FAT, and then walks the directory to fill in the entries. Writing builds the directory
 * records first, packs the small streams, fixes the size of the FAT from the sector count, lays
 * out the sectors and makes the header last, from the positions that result. Input that fails a
 * check ends in the Error thrown by bad().
 */
#include "platform/xls/CompoundFile.h"

#include "platform/xls/ByteIo.h"
#include "platform/xls/XlsError.h"

#include <algorithm>

namespace xls {

namespace {

// These markers stand in the FAT where a next sector number would be. kEnd closes a chain; the
// others are too large to pass the range check in chain().
constexpr quint32 kFree = 0xFFFFFFFFu;
constexpr quint32 kEnd = 0xFFFFFFFEu;
constexpr quint32 kFatSect = 0xFFFFFFFDu;
constexpr quint32 kDifSect = 0xFFFFFFFCu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;
constexpr quint32 kMiniCutoff = 4096;
// The sector size for writing. The Reader takes its own from the header, 512 or 4096.
constexpr int kSector = 512;
constexpr int kMini = 64;
const char kSignature[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                            char(0xA1), char(0xB1), char(0x1A), char(0xE1)};

[[noreturn]] void bad(const char* why)
{
    throw Error(QStringLiteral("Fisierul nu este un document Excel valid (%1).").arg(QLatin1String(why)));
}

// Keeps a reference to the input, which must outlive it. The constructor loads the FAT, which
// tree() needs for its first chain.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : b_(bytes)
    {
        if (b_.size() < 512 || std::memcmp(b_.constData(), kSignature, 8) != 0)
            bad("antet");
        if (u16(b_, 0x1C) != 0xFFFE)
            bad("ordinea octetilor");
        const int shift = u16(b_, 0x1E);
        if (shift != 9 && shift != 12)
            bad("marimea sectorului");
        sector_ = 1 << shift;
        if (u16(b_, 0x20) != 6)
            bad("marimea mini-sectorului");
        // Rounded up so that a cut last sector counts: 1300 bytes with 512-byte sectors give (788
        // + 511) / 512 = 2.
        sectorCount_ = quint32((b_.size() - 512 + sector_ - 1) / sector_);
        readFat();
    }

    CfbEntry tree()
    {
        // The size -1 means unknown, so the chain is followed to its end marker.
        const QByteArray dir = chain(u32(b_, 0x30), false, -1);
        // A directory record has 128 bytes, with the type at 66, the left and right siblings at 68
        // and 72, the first child at 76, the start sector at 116 and the size at 120.
        entries_ = quint32(dir.size() / 128);
        if (entries_ == 0)
            bad("director gol");
        dir_ = dir;
        if (u8(dir_, 66) != 5)
            bad("intrarea radacina");
        // The root's stream is the mini stream.
        miniStream_ = chain(u32(dir_, 116), false, qint64(u32(dir_, 120)));
        const QByteArray miniFatBytes = chain(u32(b_, 0x3C), false, -1);
        for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            miniFat_.push_back(u32(miniFatBytes, i));
        // Marks the entries already reached. The root is marked at once, so a link back to it is
        // refused like any other repeated link.
        std::vector<bool> seen(entries_, false);
        seen[0] = true;
        CfbEntry root = entry(0);
        collect(u32(dir_, 76), root, seen, 0);
        return root;
    }

private:
    QByteArray sectorBytes(quint32 n) const
    {
        // The header takes up the place of one sector, so sector 0 starts at byte 512, or at 4096
        // with large sectors. The sum is done in 64 bits because n can be close to the 32-bit
        // limit.
        const qint64 at = (qint64(n) + 1) * sector_;
        if (at + sector_ > b_.size()) {
            // The last sector may be cut short by writers that do not pad.
            if (at >= b_.size())
                bad("sector lipsa");
            QByteArray part = b_.mid(at);
            part.append(QByteArray(sector_ - part.size(), '\0'));
            return part;
        }
        return b_.mid(at, sector_);
    }

    void readFat()
    {
        // The numbers of the sectors that hold the FAT: the first 109 are in the header, the rest
        // in the DIFAT chain. Their order matters, since the sectors are joined into one table
        // indexed by sector number.
        std::vector<quint32> fatSectors;
        const quint32 fatCount = u32(b_, 0x2C);
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(b_, 0x4C + 4 * i));
        quint32 difat = u32(b_, 0x44);
        quint32 guard = 0;
        // The last number of a DIFAT sector links to the next one, which leaves 127 entries in 512
        // bytes and 1023 in 4096.
        const int perDifat = sector_ / 4 - 1;
        while (fatSectors.size() < fatCount && difat != kEnd && difat != kFree) {
            // Taking more steps than there are sectors means that the chain loops.
            if (difat >= sectorCount_ || ++guard > sectorCount_)
                bad("lant DIFAT");
            const QByteArray s = sectorBytes(difat);
            for (int i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(s, 4 * i));
            difat = u32(s, 4 * perDifat);
        }
        if (fatSectors.size() < fatCount)
            bad("FAT incomplet");
        fat_.reserve(fatSectors.size() * size_t(sector_ / 4));
        for (quint32 fs : fatSectors) {
            if (fs >= sectorCount_)
                bad("sector FAT");
            const QByteArray s = sectorBytes(fs);
            for (int i = 0; i < sector_ / 4; ++i)
                fat_.push_back(u32(s, 4 * i));
        }
    }

    // The bytes of the chain starting at `start`, cut to `size` when it is known.
    QByteArray chain(quint32 start, bool mini, qint64 size) const
    {
        QByteArray out;
        // The start sector of an empty stream is not looked at, so it may hold anything.
        if (size == 0)
            return out;
        const std::vector<quint32>& table = mini ? miniFat_ : fat_;
        const int unit = mini ? kMini : sector_;
        // A table can have entries beyond the end of the data, so a sector number is checked
        // against both the table and this limit.
        const quint64 limit = mini ? quint64(miniStream_.size() / kMini) : sectorCount_;
        if (size > 0) {
            // Checked before the reserve, so that a wrong size in a directory record does not ask
            // for more memory than the file could fill.
            if (quint64(size) > limit * quint64(unit))
                bad("flux mai lung decat fisierul");
            out.reserve(size);
        }
        quint32 s = start;
        quint64 steps = 0;
        while (s != kEnd) {
            if (s >= table.size() || s >= limit || ++steps > limit)
                bad("lant de sectoare");
            if (mini)
                out.append(miniStream_.constData() + qsizetype(s) * kMini, kMini);
            else
                out.append(sectorBytes(s));
            // A known size ends the walk as soon as enough bytes are there, and the link after the
            // last needed sector is not followed.
            if (size > 0 && out.size() >= size)
                break;
            s = table[s];
        }
        if (size > 0) {
            if (out.size() < size)
                bad("flux trunchiat");
            out.truncate(size);
        }
        return out;
    }

    // Makes an entry without its children, which collect() adds. The data of a small stream comes
    // from the mini stream through the mini FAT, so tree() loads both before the walk starts.
    CfbEntry entry(quint32 id)
    {
        const qsizetype at = qsizetype(id) * 128;
        CfbEntry e;
        // The stored length is in bytes and counts the closing null: 22 gives 11 - 1 = 10
        // characters. Lengths over 64 are cut to the name field, and 0 gives an empty name.
        const int nameBytes = std::min<int>(u16(dir_, at + 64), 64);
        const int chars = std::max(0, nameBytes / 2 - 1);
        for (int i = 0; i < chars; ++i)
            e.name.append(QChar(u16(dir_, at + 2 * i)));
        const int type = u8(dir_, at + 66);
        e.storage = type == 1 || type == 5;
        e.clsid = dir_.mid(at + 80, 16);
        e.stateBits = u32(dir_, at + 96);
        e.times = dir_.mid(at + 100, 16);
        if (type == 2) {
            const qint64 size = u32(dir_, at + 120); // the high half is unreliable in version 3 files
            const quint32 start = u32(dir_, at + 116);
            // Streams of a sound file do not share sectors, so together they
            // cannot outgrow the file (and the mini stream inside it).
            read_ += size;
            if (read_ > 2 * qint64(b_.size()))
                bad("fluxuri care se suprapun");
            e.data = size < kMiniCutoff ? chain(start, true, size) : chain(start, false, size);
        }
        return e;
    }

    // In-order walk of a red-black sibling tree into `parent`.
    void collect(quint32 id, CfbEntry& parent, std::vector<bool>& seen, int depth)
    {
        if (id == kNoStream)
            return;
        // The depth grows with sibling and child links alike, so it bounds the recursion of the
        // whole walk. An entry is marked before its links are followed, which turns a loop into an
        // error.
        if (id >= entries_ || seen[id] || depth > 4096)
            bad("arbore de director");
        seen[id] = true;
        const qsizetype at = qsizetype(id) * 128;
        collect(u32(dir_, at + 68), parent, seen, depth + 1);
        const int type = u8(dir_, at + 66);
        // Records of other types add no entry, but their siblings are still visited.
        if (type == 1 || type == 2) {
            CfbEntry e = entry(id);
            // The children go into the local entry first, because it is moved into the parent
            // afterwards.
            if (type == 1)
                collect(u32(dir_, at + 76), e, seen, depth + 1);
            parent.children.push_back(std::move(e));
        }
        collect(u32(dir_, at + 72), parent, seen, depth + 1);
    }

    const QByteArray& b_;
    int sector_ = 512;
    quint32 sectorCount_ = 0;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    QByteArray dir_;
    quint32 entries_ = 0;
    QByteArray miniStream_;
    // The stream sizes added up over the whole walk.
    qint64 read_ = 0;
};

// Order of siblings in a directory: shorter names first, then by upper case.
bool siblingLess(const CfbEntry* a, const CfbEntry* b)
{
    if (a->name.size() != b->name.size())
        return a->name.size() < b->name.size();
    return a->name.toUpper() < b->name.toUpper();
}

// A directory record before it becomes bytes. It points into the tree being written, which must
// stay unchanged meanwhile. The types are 1 for a storage, 2 for a stream and 5 for the root.
// Links are indices into the record list; start and size are filled in after the tree is built.
struct DirRecord {
    const CfbEntry* e;
    int type;
    quint32 left = kNoStream, right = kNoStream, child = kNoStream;
    bool red = false;
    quint32 start = kEnd;
    quint32 size = 0;
};

} // namespace

// The first match wins if several names differ only in case. The pointer leads into `children` and
// is lost when that vector reallocates.
const CfbEntry* CfbEntry::child(const QString& n) const
{
    for (const CfbEntry& c : children)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

CfbEntry* CfbEntry::child(const QString& n) { return const_cast<CfbEntry*>(std::as_const(*this).child(n)); }

CompoundFile::CompoundFile()
{
    root.name = QStringLiteral("Root Entry");
    root.storage = true;
}

CompoundFile CompoundFile::parse(const QByteArray& bytes)
{
    Reader r(bytes);
    CompoundFile cf;
    cf.root = r.tree();
    // Replaces whatever name the file gave its root.
    cf.root.name = QStringLiteral("Root Entry");
    return cf;
}

namespace {

// The directory: the root first, then every entry depth first, each
// storage's children as a balanced red-black tree of its sorted siblings.
class DirectoryTree {
public:
    explicit DirectoryTree(const CfbEntry& root)
    {
        records_.push_back({&root, 5});
        // Since C++17 the right side of an assignment is evaluated first, so records_[0] is looked
        // up after addChildren() has grown, and perhaps moved, the vector.
        records_[0].child = addChildren(root);
    }
    std::vector<DirRecord>& records() { return records_; }

private:
    quint32 addChildren(const CfbEntry& storage)
    {
        std::vector<const CfbEntry*> kids;
        for (const CfbEntry& c : storage.children)
            kids.push_back(&c);
        std::sort(kids.begin(), kids.end(), siblingLess);
        // Indices are kept instead of pointers because push_back can move the records.
        std::vector<quint32> ids;
        for (const CfbEntry* k : kids) {
            ids.push_back(quint32(records_.size()));
            records_.push_back({k, k->storage ? 1 : 2});
        }
        // Runs after all siblings have their records, so they lie next to each other and their
        // descendants follow.
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i]->storage)
                records_[ids[i]].child = addChildren(*kids[i]);
        int maxDepth = 0;
        const quint32 top = balance(ids, 0, int(ids.size()) - 1, 0, maxDepth);
        // The nodes of an incomplete deepest level are red, so every path
        // has the same number of black nodes.
        if (maxDepth > 0)
            paint(top, 0, maxDepth);
        return top;
    }
    quint32 balance(const std::vector<quint32>& ids, int lo, int hi, int depth, int& maxDepth)
    {
        if (lo > hi)
            return kNoStream;
        // The middle of the range goes on top. Of four sorted siblings 1 is the top, 0 and 2 are
        // below it and 3 is below 2; maxDepth is then 2, and only 3 is painted red.
        const int mid = (lo + hi) / 2;
        maxDepth = std::max(maxDepth, depth);
        const quint32 left = balance(ids, lo, mid - 1, depth + 1, maxDepth);
        const quint32 right = balance(ids, mid + 1, hi, depth + 1, maxDepth);
        records_[ids[mid]].left = left;
        records_[ids[mid]].right = right;
        return ids[mid];
    }
    void paint(quint32 id, int depth, int maxDepth)
    {
        if (id == kNoStream)
            return;
        records_[id].red = depth == maxDepth;
        paint(records_[id].left, depth + 1, maxDepth);
        paint(records_[id].right, depth + 1, maxDepth);
    }

    std::vector<DirRecord> records_;
};

// Rounds up: 0 bytes need no sector, 512 need one and 513 need two.
quint32 sectorsFor(qint64 bytes) { return quint32((bytes + kSector - 1) / kSector); }

// Small streams packed into the mini stream, with its chain table.
struct MiniStream {
    QByteArray bytes;
    std::vector<quint32> fat;
};

// Sets the size of large streams too, which serialize() relies on to pick them out. Empty streams
// keep kEnd as their start.
MiniStream packSmallStreams(std::vector<DirRecord>& dir)
{
    MiniStream mini;
    for (DirRecord& d : dir) {
        if (d.type != 2)
            continue;
        d.size = quint32(d.e->data.size());
        if (d.size == 0 || d.size >= kMiniCutoff)
            continue;
        // Each stream is padded to whole units, so this division is exact and the table stays in
        // step with the bytes. A stream of 130 bytes at unit 5 takes three units, chained 6, 7,
        // kEnd, and gets 62 zero bytes.
        const quint32 first = quint32(mini.bytes.size() / kMini);
        const quint32 count = (d.size + kMini - 1) / kMini;
        d.start = first;
        for (quint32 i = 0; i < count; ++i)
            mini.fat.push_back(i + 1 < count ? first + i + 1 : kEnd);
        mini.bytes.append(d.e->data);
        mini.bytes.append(QByteArray(qsizetype(count) * kMini - d.size, '\0'));
    }
    return mini;
}

// The sectors after the header, laid one run after another, with the FAT
// that chains them. The FAT's own size is fixed first, since it has to
// count its own sectors and those of the DIFAT.
class SectorLayout {
public:
    // The table does not grow later, so usedSectors must cover all the runs passed to place().
    explicit SectorLayout(quint32 usedSectors)
    {
        for (;;) {
            // The header has room for 109 FAT sectors and each DIFAT sector for 127 more, so 110
            // need one. With 128 used sectors a single FAT sector is too small, since it would
            // have to cover 129, and two are taken.
            difatSectors_ = fatSectors_ > 109 ? (fatSectors_ - 109 + 126) / 127 : 0;
            if (quint64(fatSectors_) * 128 >= quint64(usedSectors) + fatSectors_ + difatSectors_)
                break;
            ++fatSectors_;
        }
        fat_.assign(size_t(fatSectors_) * 128, kFree);
        body_.reserve(qsizetype(usedSectors + fatSectors_ + difatSectors_) * kSector);
    }

    // Appends a run of sectors holding `bytes`; kEnd for no bytes.
    quint32 place(const QByteArray& bytes)
    {
        const quint32 n = sectorsFor(bytes.size());
        if (n == 0)
            return kEnd;
        const quint32 first = next_;
        for (quint32 i = 0; i < n; ++i)
            fat_[first + i] = i + 1 < n ? first + i + 1 : kEnd;
        body_.append(bytes);
        // The padding keeps the body at next_ whole sectors, so that a sector number gives its
        // position.
        body_.append(QByteArray(qsizetype(n) * kSector - bytes.size(), '\0'));
        next_ += n;
        return first;
    }

    // Ends the body with the FAT and DIFAT sectors.
    void finish()
    {
        // Called once, after the last place(). The FAT and DIFAT sectors get their own marks in
        // the table before it is written, because the table describes them as well.
        fatStart_ = next_;
        for (quint32 i = 0; i < fatSectors_; ++i)
            fat_[fatStart_ + i] = kFatSect;
        for (quint32 i = 0; i < difatSectors_; ++i)
            fat_[difatStart() + i] = kDifSect;
        for (quint32 v : fat_)
            add32(body_, v);
        for (quint32 i = 0; i < difatSectors_; ++i) {
            for (quint32 j = 0; j < 127; ++j) {
                // Continues after the header's 109 numbers: the first DIFAT sector starts with FAT
                // sector 109, the second with 236.
                const quint32 k = 109 + i * 127 + j;
                add32(body_, k < fatSectors_ ? fatStart_ + k : kFree);
            }
            add32(body_, i + 1 < difatSectors_ ? difatStart() + i + 1 : kEnd);
        }
    }

    const QByteArray& body() const { return body_; }
    quint32 fatSectors() const { return fatSectors_; }
    quint32 fatStart() const { return fatStart_; }
    quint32 difatSectors() const { return difatSectors_; }
    quint32 difatStart() const { return fatStart_ + fatSectors_; }

private:
    quint32 fatSectors_ = 1;
    quint32 difatSectors_ = 0;
    std::vector<quint32> fat_;
    QByteArray body_;
    quint32 next_ = 0;
    // Set by finish(); the header can be built only after that.
    quint32 fatStart_ = 0;
};

QByteArray directoryBytes(const std::vector<DirRecord>& dir)
{
    QByteArray bytes;
    for (const DirRecord& d : dir) {
        QByteArray rec(128, '\0');
        // 31 characters and the closing null fill the 64-byte name field.
        const QString name = d.e->name.left(31);
        for (int i = 0; i < name.size(); ++i)
            put16(rec, 2 * i, name[i].unicode());
        put16(rec, 64, quint16((name.size() + 1) * 2));
        rec[66] = char(d.type);
        rec[67] = char(d.red ? 0 : 1);
        put32(rec, 68, d.left);
        put32(rec, 72, d.right);
        put32(rec, 76, d.child);
        // Cut or padded to exactly 16 bytes, so the fields after it keep their offsets.
        rec.replace(80, 16, d.e->clsid.leftJustified(16, '\0', true));
        put32(rec, 96, d.e->stateBits);
        if (d.type != 5)
            rec.replace(100, 16, d.e->times.leftJustified(16, '\0', true));
        put32(rec, 116, d.type == 1 ? 0 : d.start);
        put32(rec, 120, d.type == 1 ? 0 : d.size);
        bytes.append(rec);
    }
    // Fills the last sector with unused records: five records make 640 bytes, and three more bring
    // them to 1024. Their links are set to kNoStream because zero would point to the root.
    while (bytes.size() % kSector) {
        QByteArray empty(128, '\0');
        put32(empty, 68, kNoStream);
        put32(empty, 72, kNoStream);
        put32(empty, 76, kNoStream);
        bytes.append(empty);
    }
    return bytes;
}

struct HeaderFields {
    quint32 dirStart, miniFatStart, miniFatSectors;
};

QByteArray headerBytes(const SectorLayout& layout, const HeaderFields& h)
{
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray(kSignature, 8));
    put16(header, 0x18, 0x003E);
    put16(header, 0x1A, 0x0003);
    // This mark and the two shifts below, 9 for 512-byte sectors and 6 for 64-byte units, are
    // values the Reader checks.
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, layout.fatSectors());
    put32(header, 0x30, h.dirStart);
    put32(header, 0x38, kMiniCutoff);
    put32(header, 0x3C, h.miniFatStart);
    put32(header, 0x40, h.miniFatSectors);
    put32(header, 0x44, layout.difatSectors() ? layout.difatStart() : kEnd);
    put32(header, 0x48, layout.difatSectors());
    for (quint32 i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i < layout.fatSectors() ? layout.fatStart() + i : kFree);
    return header;
}

} // namespace

QByteArray CompoundFile::serialize() const
{
    DirectoryTree tree(root);
    std::vector<DirRecord>& dir = tree.records();
    const MiniStream mini = packSmallStreams(dir);

    // This count must agree with the place() calls below, as it decides the size of the FAT.
    quint32 dataSectors = 0;
    for (const DirRecord& d : dir)
        if (d.type == 2 && d.size >= kMiniCutoff)
            dataSectors += sectorsFor(d.size);
    const quint32 miniFatSectors = sectorsFor(qint64(mini.fat.size()) * 4);
    const quint32 dirSectors = sectorsFor(qint64(dir.size()) * 128);
    SectorLayout layout(dataSectors + sectorsFor(mini.bytes.size()) + miniFatSectors + dirSectors);

    // Large streams first, then the mini stream, its chain and the directory,
    // which must be written last because it holds every start sector.
    for (DirRecord& d : dir)
        if (d.type == 2 && d.size >= kMiniCutoff)
            d.start = layout.place(d.e->data);
    // The root record carries the start and length of the mini stream, where tree() looks for
    // them.
    dir[0].start = layout.place(mini.bytes);
    dir[0].size = quint32(mini.bytes.size());
    QByteArray miniFatBytes;
    for (quint32 v : mini.fat)
        add32(miniFatBytes, v);
    const quint32 miniFatStart = layout.place(miniFatBytes);
    const quint32 dirStart = layout.place(directoryBytes(dir));
    layout.finish();

    const HeaderFields h{dirStart, mini.fat.empty() ? kEnd : miniFatStart, miniFatSectors};
    return headerBytes(layout, h) + layout.body();
}

} // namespace xls
