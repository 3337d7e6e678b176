/*
 * Checks the backup archive from both sides: archives written from a folder are compared byte by
 * byte, read by Python's zlib and extracted again, while hand-built bytes show what the reader
 * accepts and refuses. An archive is an entry count followed by the entries, each made of name
 * length, name in code page 1250, data size and zlib stream, with 32-bit little-endian numbers.
 * The helpers build this layout independently of the writer. Other tests hold both sides to one
 * rule: a failed write or extract leaves the target as it was.
 */
#include "backup/Archive.h"
#include "backup/DataFiles.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

using namespace backup;

namespace {

// Writes the low byte first, so 10 becomes 0A 00 00 00. Going through qint32 and then quint32
// turns -1 into four FF bytes and keeps the shift on an unsigned number.
QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(quint32(qint32(v)) >> (8 * i));
    return b;
}

QByteArray zlibOf(const QByteArray& data)
{
    // compressBound gives the largest size the stream can need. compress2 then sets n to the
    // length really used, and the resize cuts off the rest.
    uLongf n = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 9);
    out.resize(qsizetype(n));
    return out;
}

// The size is a separate argument so that a test can declare one that does not fit: entry("short",
// 50, ...) claims 50 bytes for a stream that holds 11.
QByteArray entry(const QByteArray& name, qint64 size, const QByteArray& stream)
{
    return le32(name.size()) + name + le32(size) + stream;
}

// Dbf-like rows with some noise: compressible, but not trivially.
QByteArray tableLike(int bytes, quint32 seed)
{
    // The seed fixes the content, so calling again with the same arguments gives the expected
    // bytes without keeping a copy.
    QRandomGenerator rng(seed);
    static const char* names[] = {"POPESCU ION", "IONESCU MARIA", "GEORGESCU ANA", "DUMITRU VASILE"};
    QByteArray out;
    while (out.size() < bytes)
        out += QByteArray(" ") + names[rng.bounded(4)] + QByteArray::number(rng.bounded(100000)).rightJustified(8) +
               "  STR. LIBERTATII NR." + QByteArray::number(rng.bounded(300)) + "\x1a";
    // Whole rows are added until the length is reached or passed; this cuts the last one so the
    // size is exact.
    out.resize(bytes);
    return out;
}

// Hidden and system entries are included so that a leftover temporary file or a dangling link also
// shows up. QDir sorts by name without regard to case, which the list comparisons rely on.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Breaks off an operation from the inside when it reports the chosen position; the other calls do
// nothing.
class ThrowAt : public ProgressPort {
public:
    explicit ThrowAt(int position) : position_(position) {}
    void begin(const QString&) override {}
    void end() override {}
    void setMaximum(int) override {}
    void setPosition(int p) override
    {
        if (p == position_)
            throw os::Failure("stop");
    }
    void keepAlive() override {}
private:
    int position_;
};

} // namespace

TEST(Archive, LayoutIsByteExactAndTheSameForAnyNumberOfThreads)
{
    Sandbox box;
    const QString data = box.path("Data");
    Sandbox::writeFile(data + "/ABCDEFGHIJ", "0123456789");           // a 10-character name
    Sandbox::writeFile(data + "/Cereri.dbf", tableLike(3 * 512 * 1024 + 777, 1));   // several chunks
    Sandbox::writeFile(data + "/gol.txt", "");                        // empty: not stored
    // AA is the capital S with cedilla in code page 1250. The literal is split because the c of
    // "coala" is a hex digit and would otherwise be read as part of the escape.
    Sandbox::writeFile(data + "/" + os::fromCp1250("\xAA" "coala.rtf"), "{\\rtf1 x}");
    QDir().mkpath(data + "/sub");                                     // folders are not stored

    // The last argument is the number of threads. Both runs read the same folder, so a difference
    // could come only from how the work was divided.
    writeArchive(box.path("one.pm2"), data, ProgressPort::none(), 1);
    writeArchive(box.path("many.pm2"), data, ProgressPort::none(), 4);
    const QByteArray a = Sandbox::readFile(box.path("one.pm2"));
    ASSERT_EQ(a, Sandbox::readFile(box.path("many.pm2")));

    // First entry by name: the 10-character one, stored as 10 then its bytes.
    EXPECT_EQ(a.left(4), le32(3));
    // The count fills bytes 0 to 3, the name length 4 to 7, the ten-character name 8 to 17 and the
    // size 18 to 21, so the stream starts at 22.
    EXPECT_EQ(a.mid(4, 4), le32(10));
    EXPECT_EQ(a.mid(8, 10), "ABCDEFGHIJ");
    EXPECT_EQ(a.mid(18, 4), le32(10));
    // These two bytes are the zlib header for a 32 KB window and the strongest compression level.
    EXPECT_EQ(a.mid(22, 2), QByteArray("\x78\xDA"));

    // An outside zlib reads every entry, and the next entry starts right after
    // each stream's Adler-32 trailer.
    const QString script = R"(
import sys, zlib, struct, os
a = open(sys.argv[1], 'rb').read(); folder = sys.argv[2]
n, = struct.unpack_from('<i', a, 0); p = 4
for _ in range(n):
    l, = struct.unpack_from('<i', a, p); p += 4
    name = a[p:p+l].decode('cp1250'); p += l
    size, = struct.unpack_from('<i', a, p); p += 4
    d = zlib.decompressobj(); out = d.decompress(a[p:])
    assert d.eof and len(out) == size, name
    assert out == open(os.path.join(folder, name), 'rb').read(), name
    p = len(a) - len(d.unused_data)
assert p == len(a)
print(n)
)";
    QProcess py;
    // With -c, argv[0] is "-c" itself, so the script finds the archive in argv[1] and the data
    // folder in argv[2]. A failed assert ends Python with a nonzero exit code and puts the entry's
    // name on standard error.
    py.start("/usr/bin/python3", {"-c", script, box.path("one.pm2"), data});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), "3");

    const QString back = box.path("back");
    QDir().mkpath(back);
    QString error;
    ASSERT_TRUE(extractArchive(box.path("one.pm2"), back, ProgressPort::none(), &error)) << error.toStdString();
    for (const QString& name : entriesOf(back))
        EXPECT_EQ(Sandbox::readFile(back + "/" + name), Sandbox::readFile(data + "/" + name)) << name.toStdString();
    // The loop above visits only names that were extracted, so a missing file would go unnoticed
    // without this count.
    EXPECT_EQ(entriesOf(back).size(), 3);

    const QList<ArchiveEntry> list = listArchive(box.path("one.pm2"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, "ABCDEFGHIJ");
    // The listed size is the uncompressed one, 1573641 bytes, not the length of the stream.
    EXPECT_EQ(list[1].size, 3 * 512 * 1024 + 777);
}

TEST(Archive, TheWindowKeepsAnsweringWhileFilesAreCompressed)
{
    struct Count : ProgressPort {
        int alive = 0;
        void begin(const QString&) override {}
        void end() override {}
        void setMaximum(int) override {}
        void setPosition(int) override {}
        void keepAlive() override { ++alive; }
    } progress;
    Sandbox box;
    // A single file, so the calls cannot depend on moving from one file to the next.
    Sandbox::writeFile(box.path("Data/Cereri.dbf"), tableLike(4 * 1024 * 1024, 9));
    writeArchive(box.path("a.pm2"), box.path("Data"), progress, 1);
    EXPECT_GT(progress.alive, 0);
}

// An empty file is not stored, which leaves no entries, and the writer then creates no file at
// all. The reader, on the other hand, does accept an archive with a count of 0.
TEST(Archive, NothingToStoreWritesNothing)
{
    Sandbox box;
    Sandbox::writeFile(box.path("Data/gol.dbf"), "");
    writeArchive(box.path("x.pm2"), box.path("Data"), ProgressPort::none());
    EXPECT_FALSE(QFileInfo::exists(box.path("x.pm2")));
}

TEST(Archive, AFailedWriteLeavesTheOldTargetAndNoPartialFile)
{
    Sandbox box;
    Sandbox::writeFile(box.path("Data/a.dbf"), tableLike(2000, 2));
    Sandbox::writeFile(box.path("Data/b.dbf"), tableLike(2000, 3));
    Sandbox::writeFile(box.path("out/old.pm2"), "the previous backup");
    // The exception starts inside the progress call, so the writer has to pass it on and still
    // clear away what it had begun.
    ThrowAt stop(1);
    EXPECT_THROW(writeArchive(box.path("out/old.pm2"), box.path("Data"), stop), os::Failure);
    EXPECT_EQ(Sandbox::readFile(box.path("out/old.pm2")), "the previous backup");
    // Lists the whole folder, so a partial file under another name would be found too.
    EXPECT_EQ(entriesOf(box.path("out")), QStringList{"old.pm2"});

    // Missing target folders are not created; the write fails with the same exception type.
    EXPECT_THROW(writeArchive(box.path("no/such/folder/x.pm2"), box.path("Data"), ProgressPort::none()),
                 os::Failure);
}

// What was staged is what the archive must hold: a staging copy that is gone
// or changed fails the backup, naming the copy, and no archive is written.
TEST(Archive, AStagedCopyThatVanishesOrChangesFailsNamingTheCopy)
{
    Sandbox box;
    const os::ProgramFolders folders = box.folders();
    Sandbox::writeFile(folders.dataInUse + "/Cereri.dbf", tableLike(3000, 4));
    Sandbox::writeFile(folders.dataInUse + "/Urb.dbf", tableLike(5000, 5));
    QDir().mkpath(box.path("out"));
    struct Case {
        const char* what;
        std::function<void(const QString& copy)> change;
        const char* says;
    };
    // Cutting Urb.dbf from 5000 to 4096 bytes leaves a file that can still be read, so only a
    // comparison with what was staged can reveal the change.
    const Case cases[] = {
        {"gone", [](const QString& copy) { QFile::remove(copy); }, "nu poate fi citit"},
        {"shorter", [](const QString& copy) { QFile(copy).resize(4096); }, "s-a schimbat"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case gets a new copy and the damaged one is released
        // before the next is staged.
        StagedCopy staged = stageDataCopy(folders, folders.dataInUse);
        ASSERT_FALSE(staged.isEmpty());
        ASSERT_EQ(staged.files.size(), 2);
        const QString copy = staged.path() + "/Urb.dbf";
        c.change(copy);
        try {
            // The list in staged.files tells the writer what to expect; scanning the folder alone
            // would simply miss a file that had been removed.
            writeArchive(box.path("out/b.pm2"), staged.path(), staged.files, ProgressPort::none());
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const os::Failure& f) {
            EXPECT_TRUE(f.message().contains(QDir::toNativeSeparators(copy))) << f.message().toStdString();
            EXPECT_TRUE(f.message().contains(c.says)) << f.message().toStdString();
            // The original is intact, so a message that named the data folder would send the clerk
            // to the wrong file.
            EXPECT_FALSE(f.message().contains(folders.dataInUse)) << f.message().toStdString();
        }
        EXPECT_EQ(entriesOf(box.path("out")), QStringList{}) << c.what;
    }
    // Each staging copy is gone with its claim; the data folder is as it was.
    EXPECT_EQ(entriesOf(folders.systemTemp), QStringList{});
    EXPECT_EQ(Sandbox::readFile(folders.dataInUse + "/Urb.dbf"), tableLike(5000, 5));
}

TEST(Archive, HostileArchivesFailWithoutWritingOutsideOrPastTheSize)
{
    const QByteArray hello = "hello world";
    const QByteArray good = entry("ok.txt", hello.size(), zlibOf(hello));
    QByteArray corrupt = zlibOf(hello);
    corrupt[corrupt.size() - 1] = char(corrupt[corrupt.size() - 1] ^ 1);   // Adler-32 wrong
    // The field ok is the expected return value, and files is how many entries the target may hold
    // afterwards.
    struct Case { const char* what; QByteArray bytes; bool ok; int files; };
    // Refusal covers the whole archive: "good then evil" starts with a valid entry and must still
    // leave no files. Names are compared after decoding and without case, so AA and BA clash as
    // capital and small form of one letter, and so do 81 and 83, which code page 1250 leaves
    // undefined.
    const Case cases[] = {
        {"empty archive", le32(0), true, 0},
        {"one entry", le32(1) + good, true, 1},
        {"no count", QByteArray("\1\0", 2), false, 0},
        {"negative count", le32(-1) + good, false, 0},
        {"count the file cannot hold", le32(0x7fffffff) + good, false, 0},
        {"name length the file cannot hold", le32(1) + le32(0x7ffffff0) + "x", false, 0},
        {"empty name", le32(1) + entry("", 5, zlibOf("12345")), false, 0},
        {"dot", le32(1) + entry(".", 5, zlibOf("12345")), false, 0},
        {"dot dot", le32(1) + entry("..", 5, zlibOf("12345")), false, 0},
        {"backslash", le32(1) + entry("..\\evil", 5, zlibOf("12345")), false, 0},
        {"slash", le32(1) + entry("../evil", 5, zlibOf("12345")), false, 0},
        {"colon", le32(1) + entry("c:evil", 5, zlibOf("12345")), false, 0},
        {"zero size", le32(1) + entry("z", 0, zlibOf("")), false, 0},
        {"stream shorter than size", le32(1) + entry("short", 50, zlibOf(hello)), false, 0},
        {"stream cut short", le32(1) + good.left(good.size() - 3), false, 0},
        {"corrupted stream", le32(1) + entry("bad", hello.size(), corrupt), false, 0},
        {"garbage stream", le32(1) + entry("junk", 5, "\x12\x34\x56\x78\x9a\xbc\xde\xf0\x11\x22"), false, 0},
        {"second entry missing", le32(2) + good, false, 0},
        {"good then evil", le32(2) + good + entry("..", 5, zlibOf("12345")), false, 0},
        {"line feed in a name", le32(1) + entry("ok.txt\nCereri.dbf\t600", 5, zlibOf("12345")), false, 0},
        {"carriage return", le32(1) + entry("a\rb", 5, zlibOf("12345")), false, 0},
        {"tab", le32(1) + entry("a\tb", 5, zlibOf("12345")), false, 0},
        {"escape", le32(1) + entry("a\x1b[2Jb", 5, zlibOf("12345")), false, 0},
        {"delete", le32(1) + entry("a\x7f", 5, zlibOf("12345")), false, 0},
        {"names equal without case", le32(2) + good + entry("OK.TXT", 5, zlibOf("12345")), false, 0},
        {"Romanian letters in other case", le32(2) + entry("\xaa.dbf", 5, zlibOf("12345")) +
                                               entry("\xba.DBF", 5, zlibOf("12345")), false, 0},
        {"names that decode alike", le32(2) + entry("x\x81", 5, zlibOf("12345")) + entry("x\x83", 5, zlibOf("12345")),
         false, 0},
        {"bytes after the last entry", le32(1) + good + QByteArray(1, '\0'), false, 0},
        {"a whole undeclared entry", le32(1) + good + entry("more", 5, zlibOf("12345")), false, 0},
    };
    for (const Case& c : cases) {
        Sandbox box;
        // The target lies one level down, so an entry named ../evil would land in t, where the
        // listing below expects nothing but "in".
        const QString target = box.path("t/in");
        QDir().mkpath(target);
        Sandbox::writeFile(box.path("a.pm2"), c.bytes);
        QString error;
        EXPECT_EQ(extractArchive(box.path("a.pm2"), target, ProgressPort::none(), &error), c.ok) << c.what;
        // The error text must be filled exactly when the extraction fails and stay empty when it
        // succeeds.
        EXPECT_EQ(error.isEmpty(), c.ok) << c.what;
        EXPECT_EQ(entriesOf(target).size(), c.files) << c.what;
        EXPECT_EQ(entriesOf(box.path("t")), QStringList{"in"}) << c.what;
        EXPECT_FALSE(QFileInfo::exists(box.path("evil"))) << c.what;
        if (c.files == 1) {
            EXPECT_EQ(Sandbox::readFile(target + "/ok.txt"), hello) << c.what;
        }
    }
}

// Archives of earlier versions may hold a stream that inflates past the
// recorded size: the entry gets the recorded size and the next one still
// starts right after the stream.
TEST(Archive, AStreamLongerThanItsSizeGivesTheRecordedSize)
{
    Sandbox box;
    const QByteArray big = tableLike(200000, 7);
    // "long" records 5 bytes but inflates to 11, so the file gets "hello". For "cut" the reader
    // keeps 70000 of 200000 bytes and must still run through the rest of the stream, or it would
    // look for "next" in the wrong place.
    Sandbox::writeFile(box.path("a.pm2"), le32(3) + entry("long", 5, zlibOf("hello world")) +
                                              entry("cut", 70000, zlibOf(big)) + entry("next", 4, zlibOf("next")));
    QDir().mkpath(box.path("out"));
    QString error;
    ASSERT_TRUE(extractArchive(box.path("a.pm2"), box.path("out"), ProgressPort::none(), &error)) << error.toStdString();
    EXPECT_EQ(Sandbox::readFile(box.path("out/long")), "hello");
    EXPECT_EQ(Sandbox::readFile(box.path("out/cut")), big.left(70000));
    EXPECT_EQ(Sandbox::readFile(box.path("out/next")), "next");
}

TEST(Archive, EntriesFollowEachOtherHoweverTheReaderBuffers)
{
    // Streams end at every offset of the reader's blocks.
    Sandbox box;
    QByteArray bytes = le32(40);
    QList<QByteArray> contents;
    // The sizes run from 3000 to 162861 bytes in steps of 4099, each with its own seed, so the
    // streams differ in length and their ends are scattered. One byte lost or read twice at a
    // block border would spoil every following entry.
    for (int i = 0; i < 40; ++i) {
        contents << tableLike(3000 + i * 4099, quint32(i));
        bytes += entry("f" + QByteArray::number(i), contents.last().size(), zlibOf(contents.last()));
    }
    Sandbox::writeFile(box.path("a.pm2"), bytes);
    QDir().mkpath(box.path("out"));
    ASSERT_TRUE(extractArchive(box.path("a.pm2"), box.path("out"), ProgressPort::none()));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Sandbox::readFile(box.path("out/f") + QString::number(i)), contents[i]) << i;
}

TEST(Archive, AnEntryReplacesALinkInsteadOfWritingThroughIt)
{
    Sandbox box;
    Sandbox::writeFile(box.path("elsewhere.txt"), "untouched");
    QDir().mkpath(box.path("out"));
    // The link sits under the very name the entry will use. Opening that name for writing would
    // follow it and overwrite elsewhere.txt, so the entry has to replace the name itself.
    ASSERT_TRUE(QFile::link(box.path("elsewhere.txt"), box.path("out/ok.txt")));
    Sandbox::writeFile(box.path("a.pm2"), le32(1) + entry("ok.txt", 3, zlibOf("new")));
    ASSERT_TRUE(extractArchive(box.path("a.pm2"), box.path("out"), ProgressPort::none()));
    EXPECT_EQ(Sandbox::readFile(box.path("elsewhere.txt")), "untouched");
    EXPECT_FALSE(QFileInfo(box.path("out/ok.txt")).isSymLink());
    EXPECT_EQ(Sandbox::readFile(box.path("out/ok.txt")), "new");
}

// A damaged archive extracted over a folder that holds files: the folder
// keeps exactly what it held, nothing is half-replaced and nothing is left over.
TEST(Archive, AFailedExtractLeavesTheFolderAsItWas)
{
    Sandbox box;
    const QString folder = box.path("data");
    Sandbox::writeFile(folder + "/Cereri.dbf", "old requests");
    Sandbox::writeFile(folder + "/AUT.DBF", "old permits");
    QByteArray corrupt = zlibOf("new permits");
    corrupt[corrupt.size() - 1] = char(corrupt[corrupt.size() - 1] ^ 1);
    // The name differs from the folder's AUT.DBF in case only, so the extraction has to recognise
    // it as the same file instead of adding a second one.
    const QByteArray first = entry("Aut.dbf", 11, zlibOf("new permits"));
    // Each archive starts with a good entry and breaks later: a bad stream, the same name in other
    // case, or bytes after the end. The first entry would already have replaced AUT.DBF if files
    // were put in place before the whole archive was checked.
    const QByteArray archives[] = {
        le32(3) + first + entry("Cereri.dbf", 12, corrupt) + entry("Urb.dbf", 3, zlibOf("urb")),
        le32(2) + first + entry("aut.dbf", 3, zlibOf("dup")),
        le32(1) + first + "trailing",
    };
    for (const QByteArray& bytes : archives) {
        Sandbox::writeFile(box.path("a.pm2"), bytes);
        QString error;
        EXPECT_FALSE(extractArchive(box.path("a.pm2"), folder, ProgressPort::none(), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(entriesOf(folder), (QStringList{"AUT.DBF", "Cereri.dbf"})) << error.toStdString();
        EXPECT_EQ(Sandbox::readFile(folder + "/AUT.DBF"), "old permits");
        EXPECT_EQ(Sandbox::readFile(folder + "/Cereri.dbf"), "old requests");
    }
    // A complete one replaces each file under the name the folder gives it.
    Sandbox::writeFile(box.path("a.pm2"), le32(2) + first + entry("Urb.dbf", 3, zlibOf("urb")));
    ASSERT_TRUE(extractArchive(box.path("a.pm2"), folder, ProgressPort::none()));
    // AUT.DBF keeps the folder's spelling, and Cereri.dbf stays because an extract does not delete
    // files the archive lacks.
    EXPECT_EQ(entriesOf(folder), (QStringList{"AUT.DBF", "Cereri.dbf", "Urb.dbf"}));
    EXPECT_EQ(Sandbox::readFile(folder + "/AUT.DBF"), "new permits");
}

// What a restore would refuse never goes into an archive, so every backup restores.
TEST(Archive, TheWriterLeavesOutNamesTheReaderRefuses)
{
    Sandbox box;
    const QString folder = box.path("d");
    // The two spellings of Cereri.dbf need a file system that tells case apart. The other names
    // hold a line feed, a tab or a colon, each of which the reader refuses.
    for (const char* name : {"Cereri.dbf", "CERERI.DBF", "a\nb", "tab\there", "c:d", "ok.txt"})
        Sandbox::writeFile(folder + "/" + name, "x");
    writeArchive(box.path("b.pm2"), folder, ProgressPort::none());
    QStringList names;
    for (const ArchiveEntry& e : listArchive(box.path("b.pm2")))
        names << e.name;
    // One of the two spellings may go in, as the reader refuses names that are equal without case;
    // CERERI.DBF comes first by character code and is the one kept.
    EXPECT_EQ(names, (QStringList{"CERERI.DBF", "ok.txt"}));
    // The User flags describe the current user, who owns the file here, so this means read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(QFile::permissions(box.path("b.pm2")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}
