/*
 * Checks how compound files, the sectored container around .xls streams, are written and read. One
 * test builds entry trees, serializes and parses them, and compares the two trees. The others feed
 * parse damaged or foreign bytes, many made by overwriting fields at fixed offsets, and expect
 * Error. These offsets rest on the layout serialize produces, so reordering its directory entries
 * can make a patch hit another stream.
 */
#include "platform/xls/ByteIo.h"
#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsError.h"

#include <gtest/gtest.h>

using namespace xls;

namespace {

// The bytes step by 7 from the seed, so seed 1 gives 1, 8, 15, and streams with different seeds
// differ from the first byte on.
CfbEntry stream(const QString& name, qsizetype size, char seed)
{
    CfbEntry e;
    e.name = name;
    e.data.resize(size);
    for (qsizetype i = 0; i < size; ++i)
        e.data[i] = char(seed + i * 7);
    return e;
}

CfbEntry storage(const QString& name, std::vector<CfbEntry> children)
{
    CfbEntry e;
    e.name = name;
    e.storage = true;
    e.clsid = QByteArray("0123456789abcdef");
    e.children = std::move(children);
    return e;
}

// Children are matched by name, so siblings may come back in another order than they were added.
void expectSame(const CfbEntry& a, const CfbEntry& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.storage, b.storage);
    EXPECT_EQ(a.data, b.data) << a.name.toStdString();
    if (a.storage) {
        EXPECT_EQ(a.clsid, b.clsid);
    }
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name.toStdString();
    for (const CfbEntry& c : a.children) {
        const CfbEntry* other = b.child(c.name);
        ASSERT_NE(other, nullptr) << c.name.toStdString();
        expectSame(c, *other);
    }
}

} // namespace

TEST(CompoundFile, TreesSurviveWriteAndRead)
{
    struct Case { const char* what; std::vector<CfbEntry> children; };
    // The last stream has 7340155 bytes, or 14337 sectors of 512. At 128 entries per FAT sector
    // that takes at least 113 FAT sectors, more than the header can list.
    std::vector<Case> cases = {
        {"one small stream", {stream("Workbook", 100, 1)}},
        {"empty stream and the mini-stream limit",
         {stream("Empty", 0, 0), stream("Under", 4095, 2), stream("At", 4096, 3)}},
        {"summary streams beside a big workbook",
         {stream("Workbook", 70000, 4), stream(QString(QChar(5)) + "SummaryInformation", 400, 5),
          stream(QString(QChar(5)) + "DocumentSummaryInformation", 300, 6)}},
        {"nested storages with many siblings",
         {storage("_VBA_PROJECT_CUR", {storage("VBA", {stream("dir", 900, 7), stream("Module1", 5000, 8)}),
                                       stream("PROJECT", 200, 9), stream("PROJECTwm", 50, 10)}),
          stream("A", 1, 11), stream("BB", 2, 12), stream("CCC", 3, 13), stream("DDDD", 4, 14),
          stream("EEEEE", 5, 15), stream("Workbook", 9000, 16)}},
        // More than 109 FAT sectors: the FAT is listed through DIFAT sectors too.
        {"a stream that needs DIFAT sectors", {stream("Workbook", 7 * 1024 * 1024 + 123, 17)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompoundFile cf;
        cf.root.children = c.children;
        const QByteArray bytes = cf.serialize();
        EXPECT_EQ(bytes.size() % 512, 0);
        const CompoundFile back = CompoundFile::parse(bytes);
        expectSame(cf.root, back.root);
    }
}

TEST(CompoundFile, StreamsSharingSectorsAreRefused)
{
    // Ten directory entries made to read the same long chain would multiply
    // the memory a small file takes.
    CompoundFile cf;
    cf.root.children.push_back(stream("Big", 40000, 1));
    for (char c = 'A'; c <= 'J'; ++c)
        cf.root.children.push_back(stream(QString(QChar(c)), 10, c));
    QByteArray b = cf.serialize();
    // Sector n starts at (n + 1) * 512 because the header fills the first 512 bytes. In each
    // 128-byte directory entry the start sector is at 116 and the size at 120.
    const qsizetype dir = (qsizetype(u32(b, 0x30)) + 1) * 512;
    // Entry 11 is taken to be Big, although it was added first, and entries 1 to 10 the one-letter
    // streams.
    const quint32 bigStart = u32(b, dir + 11 * 128 + 116);
    for (int id = 1; id <= 10; ++id) {
        put32(b, dir + id * 128 + 116, bigStart);
        // The size must change too: at 10 bytes, under the 4096 limit, the start would be read as
        // a mini-stream sector and Big's chain would not be shared.
        put32(b, dir + id * 128 + 120, 40000);
    }
    EXPECT_THROW(CompoundFile::parse(b), Error);
}

TEST(CompoundFile, DamagedFilesGiveAClearError)
{
    CompoundFile cf;
    cf.root.children = {stream("Workbook", 9000, 1), stream("Small", 300, 2)};
    const QByteArray good = cf.serialize();
    const quint32 fatSector = u32(good, 0x4C);
    const quint32 dirSector = u32(good, 0x30);

    auto patched = [&](qsizetype at, quint32 v) {
        QByteArray b = good;
        put32(b, at, v);
        return b;
    };
    struct Case { const char* what; QByteArray bytes; };
    // The text is 680 bytes, longer than a header, so its length alone does not rule it out. The
    // loop case makes the directory sector's own FAT entry, 4 bytes per sector, point back at that
    // sector.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"text", QByteArray("PRIMARIA;JUDETUL\n").repeated(40)},
        {"header only", good.left(512)},
        {"cut in the middle", good.left(good.size() / 2)},
        {"directory beyond the end", patched(0x30, 0x00FFFFFF)},
        {"FAT sector beyond the end", patched(0x4C, 0x00FFFFFF)},
        {"directory chain looping on itself", patched((qsizetype(fatSector) + 1) * 512 + 4 * dirSector, dirSector)},
        {"stream longer than the file", patched((qsizetype(dirSector) + 1) * 512 + 128 + 120, 0x7FFFFFFF)},
        {"sibling pointing at itself", patched((qsizetype(dirSector) + 1) * 512 + 128 + 68, 1)},
        {"bad sector size", [&] { QByteArray b = good; put16(b, 0x1E, 17); return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            CompoundFile::parse(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}
