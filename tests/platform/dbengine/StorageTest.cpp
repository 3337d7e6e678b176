// The dBASE files themselves: layout, bad files, index flag, pack, restructure.
#include "sql/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/os/Failure.h"
#include "platform/dbengine/Table.h"
#include "storage/TableFile.h"
#include "support/Sandbox.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QString quoted(const QString& p) { return QLatin1Char('"') + p + QLatin1Char('"'); }

// One field of a table as texts, in the order in which the engine returns the rows, with NULL as
// an empty text. The tests use it to see what other statements left in the file.
QStringList column(const QString& table, const QString& field)
{
    const auto rs = db::runSelect("SELECT " + field + " FROM " + quoted(table), {});
    QStringList out;
    for (int r = 0; r < rs->rowCount(); ++r)
        out << db::valueToText(rs->value(r, 0));
    return out;
}

// Makes the table that most tests here start from and returns its bytes: two rows, the second with
// letters beyond ASCII and a blank date. Tests that need a damaged file change these bytes and
// write them back.
QByteArray smallTable(Sandbox& box, const QString& name)
{
    const QString p = box.path(name);
    db::runStatement("CREATE TABLE " + quoted(p) + " (ID DECIMAL(4,0), NUME CHAR(10), ZI DATE)", {});
    db::runStatement("INSERT INTO " + quoted(p) + " VALUES (1, \"Ana\", \"01.02.2020\"), (2, ?, NULL)", {QString::fromUtf8("Ştefan ţ")});
    return Sandbox::readFile(p);
}

TEST(Storage, WritesTheDbaseLayout)
{
    Sandbox box;
    const QByteArray f = smallTable(box, "T.dbf");
    // 32 bytes of file header, 32 for each of three fields and one terminator give 129. A record
    // is one deletion mark plus the widths, 23 bytes, so the file has 129 + 2 * 23 + 1 = 176 bytes
    // with its end marker.
    const int headerLength = 32 + 3 * 32 + 1;
    const int recordLength = 1 + 4 + 10 + 8;
    ASSERT_EQ(f.size(), headerLength + 2 * recordLength + 1);
    EXPECT_EQ(quint8(f[0]), 0x03);
    EXPECT_EQ(quint8(f[4]), 2);   // record count
    // Both lengths are stored in two bytes, the lower one first.
    EXPECT_EQ(quint8(f[8]) | (quint8(f[9]) << 8), headerLength);
    EXPECT_EQ(quint8(f[10]) | (quint8(f[11]) << 8), recordLength);
    EXPECT_EQ(quint8(f[28]), 0);
    EXPECT_EQ(quint8(f[29]), 0xC8);   // Windows-1250
    EXPECT_EQ(f.mid(32, 2), "ID");
    // The field descriptions begin at byte 32 and take 32 bytes each, so ID, NUME and ZI start at
    // 32, 64 and 96. The type is at offset 11 and the width at offset 16.
    EXPECT_EQ(f[32 + 11], 'N');
    EXPECT_EQ(f[64 + 11], 'C');
    EXPECT_EQ(quint8(f[64 + 16]), 10);
    EXPECT_EQ(f[96 + 11], 'D');
    EXPECT_EQ(f[headerLength - 1], '\x0D');
    // A blank deletion mark, the number right-aligned in four places, the text filled with blanks
    // to ten, and the date as yyyyMMdd without separators.
    EXPECT_EQ(f.mid(headerLength, recordLength), QByteArray("    1Ana       20200201"));
    // The 5 skips the deletion mark and the four places of ID. In Windows-1250 each letter takes
    // one byte, so the eight letters and blanks of the name leave two bytes of filling.
    EXPECT_EQ(f.mid(headerLength + recordLength + 5, 10), QByteArray("\xAA" "tefan \xFE  "));
    EXPECT_EQ(f.right(1), "\x1A");
    EXPECT_EQ(column(box.path("T.dbf"), "NUME"), (QStringList{"Ana", QString::fromUtf8("Ştefan ţ")}));
}

TEST(Storage, FindsTablesWithoutRegardToLetterCase)
{
    Sandbox box;
    smallTable(box, "CERERI.DBF");
    EXPECT_EQ(column(box.path("cereri.dbf"), "ID"), (QStringList{"1", "2"}));
    // The name is found without its extension as well.
    EXPECT_EQ(column(box.path("Cereri"), "ID"), (QStringList{"1", "2"}));
    EXPECT_EQ(db::runStatement("DELETE FROM " + quoted(box.path("Cereri.dbf")) + " WHERE ID=1", {}), 1);
    EXPECT_EQ(column(box.path("CERERI.DBF"), "ID"), (QStringList{"2"}));
}

TEST(Storage, BadFilesFailWithTheirNameAndAreNotChanged)
{
    Sandbox box;
    const QByteArray good = smallTable(box, "good.dbf");
    // Overwrites bytes at an offset without changing the length, so that a case differs from the
    // good file in one header value only.
    auto patched = [&](int at, QByteArray bytes) { QByteArray b = good; b.replace(at, bytes.size(), bytes); return b; };
    struct Case { const char* what; QByteArray bytes; };
    // Each case breaks one rule of the layout. The count of 9 would need 9 * 23 = 207 bytes of
    // records where there are 46, the header length becomes 32767 in a file of 176 bytes, and a
    // record length of 5 is less than the 23 the fields need.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"short", good.left(20)},
        {"truncated records", good.left(good.size() - 10)},
        {"count beyond the end", patched(4, QByteArray("\x09\x00\x00\x00", 4))},
        {"header longer than file", patched(8, QByteArray("\xFF\x7F", 2))},
        {"no terminator", [&] { QByteArray b = good; b[32 + 3 * 32] = 'X'; return b; }()},
        {"width 0", patched(64 + 16, QByteArray(1, '\0'))},
        {"width 255", patched(64 + 16, QByteArray(1, '\xFF'))},
        {"record length too small", patched(10, QByteArray("\x05\x00", 2))},
    };
    for (const Case& c : cases) {
        const QString p = box.path(QStringLiteral("bad_%1.dbf").arg(QString::fromLatin1(c.what).replace(' ', '_')));
        Sandbox::writeFile(p, c.bytes);
        try {
            db::runSelect("SELECT * FROM " + quoted(p), {});
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const os::Failure& e) {
            // The file names begin with "bad_", so finding it in the message shows that the
            // message names the file.
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad_"))) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_THROW(db::runStatement("INSERT INTO " + quoted(p) + " (ID) VALUES (3)", {}), os::Failure) << c.what;
        // Neither the read nor the refused INSERT may have touched a byte.
        EXPECT_EQ(Sandbox::readFile(p), c.bytes) << c.what;
    }
}

TEST(Storage, ATableWithAProductionIndexIsReadAsIsAndDetachedBeforeItsFirstWrite)
{
    Sandbox box;
    QByteArray f = smallTable(box, "Aut.dbf");
    // Byte 28 of the header says that an index file belongs to the table. The index file is
    // written in capitals on purpose: it has to be found although the table is "Aut.dbf".
    f[28] = 1;
    Sandbox::writeFile(box.path("Aut.dbf"), f);
    Sandbox::writeFile(box.path("AUT.MDX"), "index");
    EXPECT_EQ(column(box.path("Aut.dbf"), "ID"), (QStringList{"1", "2"}));
    EXPECT_TRUE(QFile::exists(box.path("AUT.MDX")));
    EXPECT_EQ(quint8(Sandbox::readFile(box.path("Aut.dbf"))[28]), 1);
    // The first write clears the flag and removes the index file, which would no longer match the
    // rows.
    db::runStatement("UPDATE " + quoted(box.path("Aut.dbf")) + " SET ID=5 WHERE ID=2", {});
    EXPECT_EQ(quint8(Sandbox::readFile(box.path("Aut.dbf"))[28]), 0);
    EXPECT_FALSE(QFile::exists(box.path("AUT.MDX")));
    EXPECT_EQ(column(box.path("Aut.dbf"), "ID"), (QStringList{"1", "5"}));

    // detachIndex on a table without an index file only clears the flag.
    f[28] = 1;
    Sandbox::writeFile(box.path("Urb.dbf"), f);
    db::detachIndex(box.path("Urb.dbf"));
    EXPECT_EQ(quint8(Sandbox::readFile(box.path("Urb.dbf"))[28]), 0);
    db::detachIndex(box.path("missing.dbf"));   // nothing to do, no error
}

TEST(Storage, PackRemovesDeletedRowsOnly)
{
    Sandbox box;
    const QString p = box.path("Log.dbf");
    db::runStatement("CREATE TABLE " + quoted(p) + " (IDLOG DECIMAL(10,0))", {});
    for (int i = 1; i <= 10; ++i)
        db::runStatement("INSERT INTO " + quoted(p) + " VALUES (?)", {i});
    EXPECT_EQ(db::runStatement("DELETE FROM " + quoted(p) + " WHERE IDLOG<4 OR IDLOG=7", {}), 4);
    // Taken after the DELETE, which only marks the rows. The later difference of 4 * 11 bytes, one
    // mark and ten digits per row, is thus the work of packTable alone.
    const qint64 before = QFile(p).size();
    db::packTable(p);
    EXPECT_EQ(column(p, "IDLOG"), (QStringList{"4", "5", "6", "8", "9", "10"}));
    EXPECT_EQ(QFile(p).size(), before - 4 * 11);
    EXPECT_EQ(quint8(Sandbox::readFile(p)[4]), 6);
}

// Without deleted rows a table comes out exactly as a rewrite would leave
// it: a clean file is kept (only its date renewed), anything stale goes.
TEST(Storage, PackWithoutDeletedRowsGivesTheRewrittenFile)
{
    // spoil changes the bytes of a good table before it is packed; sameFile says whether the file
    // may be kept in place or has to be replaced by a new one.
    struct Case { const char* name; std::function<void(QByteArray&)> spoil; bool sameFile; };
    const Case cases[] = {
        {"clean", [](QByteArray&) {}, true},
        {"old date", [](QByteArray& f) { f[1] = char(99); f[2] = 1; f[3] = 1; }, true},
        {"index flag", [](QByteArray& f) { f[28] = 1; }, false},
        {"reserved byte", [](QByteArray& f) { f[30] = 7; }, false},
        {"bytes after the end", [](QByteArray& f) { f += "junk"; }, false},
        {"no end marker", [](QByteArray& f) { f.chop(1); }, false},
    };
    for (const Case& c : cases) {
        Sandbox box;
        const QByteArray clean = smallTable(box, "Regim.dbf");
        const QString p = box.path("Regim.dbf");
        QByteArray f = clean;
        c.spoil(f);
        Sandbox::writeFile(p, f);
        Sandbox::writeFile(box.path("REGIM.MDX"), "index");
        struct stat before, after;
        ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &before), 0);
        db::packTable(p);
        ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &after), 0);
        EXPECT_EQ(Sandbox::readFile(p), clean) << c.name;
        // The inode number tells the two ways apart: it stays when the file is changed in place
        // and differs when a new file takes over the name.
        EXPECT_EQ(before.st_ino == after.st_ino, c.sameFile) << c.name;
        // The index file goes only together with a set flag. With the flag clear it is left where
        // it is, even though its name fits the table.
        EXPECT_EQ(QFile::exists(box.path("REGIM.MDX")), f[28] == 0) << c.name;
    }
}

TEST(Storage, RestructureChangesOneFieldKeepingTheValues)
{
    Sandbox box;
    const QString p = box.path("Aut.dbf");
    db::runStatement("CREATE TABLE " + quoted(p) + " (IDCERERE DECIMAL(10,0), NRAUT DECIMAL(10,0), BB1 CHAR(32), V DECIMAL(8,2))", {});
    db::runStatement("INSERT INTO " + quoted(p) + " VALUES (1, 15, \"aviz\", 2.5), (2, NULL, NULL, NULL)", {});
    auto fields = db::fieldDescriptions(p);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[1].name, "NRAUT");
    EXPECT_EQ(fields[1].type, 'N');
    EXPECT_EQ(fields[1].width, 10);
    db::FieldInfo nraut = fields[1];
    nraut.type = 'C';
    nraut.width = 16;
    // Each call changes one field and leaves the others alone, so the descriptions read at the
    // start still serve for the next call. The number 15 becomes the text "15".
    db::restructureField(p, "NRAUT", nraut);
    db::FieldInfo bb1 = fields[2];
    bb1.width = 250;
    // The field is found without regard to the case of its name.
    db::restructureField(p, "bb1", bb1);
    db::FieldInfo v = fields[3];
    v.type = 'C';
    v.width = 10;
    // A number turned into text keeps its decimals: 2.5 in a field with two decimals reads "2.50".
    db::restructureField(p, "V", v);
    fields = db::fieldDescriptions(p);
    EXPECT_EQ(fields[1].type, 'C');
    EXPECT_EQ(fields[1].width, 16);
    EXPECT_EQ(fields[2].width, 250);
    EXPECT_EQ(column(p, "NRAUT"), (QStringList{"15", ""}));
    EXPECT_EQ(column(p, "BB1"), (QStringList{"aviz", ""}));
    EXPECT_EQ(column(p, "V"), (QStringList{"2.50", ""}));
    EXPECT_EQ(column(p, "IDCERERE"), (QStringList{"1", "2"}));
    // A narrower number field that cannot hold a value changes nothing.
    const QByteArray before = Sandbox::readFile(p);
    db::FieldInfo id = fields[0];
    id.type = 'N';
    id.width = 1;
    // 12 needs two digits and cannot go into a width of 1. The snapshot is taken after this
    // change, so that it shows whether the refused calls altered anything.
    db::runStatement("UPDATE " + quoted(p) + " SET IDCERERE=12 WHERE IDCERERE=2", {});
    const QByteArray updated = Sandbox::readFile(p);
    EXPECT_THROW(db::restructureField(p, "IDCERERE", id), os::Failure);
    EXPECT_EQ(Sandbox::readFile(p), updated);
    // Nor is a text cut to a narrower width.
    db::FieldInfo narrow = db::fieldDescriptions(p)[2];
    // "aviz" has four letters, so a width of 3 would lose one.
    narrow.width = 3;
    EXPECT_THROW(db::restructureField(p, "BB1", narrow), os::Failure);
    EXPECT_EQ(Sandbox::readFile(p), updated);
    Q_UNUSED(before);
}

TEST(Storage, TableObjectAppendsAndEditsRows)
{
    Sandbox box;
    const QString p = box.path("RapCU.dbf");
    db::runStatement("CREATE TABLE " + quoted(p) + " (NRA DECIMAL(10,0), DATAA DATE, NR CHAR(25))", {});
    {
        db::Table t(p);
        t.open();
        for (int i = 1; i <= 3; ++i) {
            t.append();
            t.setField("NRA", i);
            t.setField("DATAA", QDate(2020, 1, i));
            t.post();
        }
        EXPECT_EQ(t.recordCount(), 3);
        t.close();
        // The argument asks for exclusive use, which lasts until t goes out of scope; the
        // statement further down runs while it is held.
        t.open(true);
        for (t.first(); !t.eof(); t.next()) {
            // A row is opened for change with edit, or added with append, before its fields are
            // set, and post ends the change.
            t.edit();
            t.setField("NR", t.fieldByName("NRA").asString() + "/" + t.fieldByName("DATAA").asString());
            t.post();
        }
        // Held exclusively: another statement waits a few seconds, then fails naming the table.
        try {
            db::runStatement("UPDATE " + quoted(p) + " SET NRA=0", {});
            ADD_FAILURE() << "wrote into a table held exclusively";
        } catch (const os::Failure& e) {
            EXPECT_TRUE(e.message().contains("RapCU.dbf")) << e.message().toStdString();
        }
    }
    // Read outside the block, when the table is no longer held; the refused UPDATE must not have
    // set NRA or spoiled these texts.
    EXPECT_EQ(column(p, "NR"), (QStringList{"1/01.01.2020", "2/02.01.2020", "3/03.01.2020"}));
}

// Whoever can write a shared data folder can plant the names of the engine's
// passing files as links; no write of another session goes through them.
TEST(Storage, PlantedLinksAreNeverWrittenThrough)
{
    Sandbox box;
    smallTable(box, "T.dbf");
    const QString victim = box.path("victim");
    Sandbox::writeFile(victim, "private");
    ::chmod(QFile::encodeName(victim).constData(), 0600);
    // Puts a link to the victim under the given name. An existing file of that name is removed
    // first, because a link cannot be made over it.
    const auto plant = [&](const QString& name) {
        QFile::remove(box.path(name));
        ASSERT_TRUE(QFile::link(victim, box.path(name)));
    };
    plant(".T.dbf.redo");
    // The name of the passing file contains the process id, so the test has to use its own.
    plant(QStringLiteral(".T.dbf.%1.tmp").arg(::getpid()));
    // A change in place, a deletion, a pack and a new field: four kinds of write, run one after
    // another with the links planted only before the first.
    db::runStatement("UPDATE " + quoted(box.path("T.dbf")) + " SET NUME=\"Nou\" WHERE ID=1", {});
    db::runStatement("DELETE FROM " + quoted(box.path("T.dbf")) + " WHERE ID=2", {});
    db::packTable(box.path("T.dbf"));
    db::runStatement("ALTER TABLE " + quoted(box.path("T.dbf")) + " ADD X CHAR(3)", {});
    EXPECT_EQ(column(box.path("T.dbf"), "NUME"), QStringList{"Nou"});
    EXPECT_EQ(Sandbox::readFile(victim), "private");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
    // The permissions must be unchanged too, since a write through the link could alter them
    // without changing the content.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Planted names of passing files are removed (the links, never their
    // targets), and the engine leaves nothing of its own.
    EXPECT_EQ(QDir(box.root()).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"T.dbf", "victim"}));
}

// A table whose path was made a link while it was held is not replaced:
// neither the link nor what it points to changes.
TEST(Storage, ATableTurnedIntoALinkIsNotReplaced)
{
    Sandbox box;
    smallTable(box, "T.dbf");
    const QString victim = box.path("victim.dbf");
    smallTable(box, "victim.dbf");
    const QByteArray victimBytes = Sandbox::readFile(victim);
    // Opened before the swap, so the object holds the real table while its path comes to name
    // something else.
    db::TableFile file(box.path("T.dbf"), db::TableFile::Mode::Write);
    ASSERT_TRUE(QFile::link(victim, box.path("link")));
    // rename replaces the name in one step, so T.dbf turns into the link without a moment in which
    // it is absent.
    ASSERT_EQ(::rename(QFile::encodeName(box.path("link")).constData(), QFile::encodeName(box.path("T.dbf")).constData()), 0);
    auto data = file.readAll();
    // The data comes from the file still held, but putting a new file at the path has to be
    // refused, as the path no longer names that file.
    EXPECT_THROW(file.replaceWith(data->header, data->base, data->count()), os::Failure);
    EXPECT_TRUE(QFileInfo(box.path("T.dbf")).isSymLink());
    EXPECT_EQ(Sandbox::readFile(victim), victimBytes);
}

// Layouts that no reader accepts are refused before anything is written.
TEST(Storage, CreateAndAlterRefuseLayoutsNoReaderAccepts)
{
    Sandbox box;
    // Builds a list such as "F0 CHAR(1), F1 CHAR(1)" with n fields of one type.
    const auto fields = [](int n, const QString& type) {
        QStringList f;
        for (int i = 0; i < n; ++i)
            f << QStringLiteral("F%1 %2").arg(i).arg(type);
        return f.join(", ");
    };
    struct Case { const char* what; QString defs; bool ok; };
    // The sizes follow from the layout: 300 * 254 + 1 = 76,201 and 32 + 2047 * 32 + 1 = 65,537,
    // both beyond the 65,535 that two bytes can hold. 255 fields of 254 give 64,771 and still fit.
    // In the last case the names differ only in case and count as one.
    const Case cases[] = {
        {"record of 76,201 bytes", fields(300, "CHAR(254)"), false},
        {"header of 65,537 bytes", fields(2047, "CHAR(1)"), false},
        {"256 fields", fields(256, "CHAR(1)"), false},
        {"255 fields", fields(255, "CHAR(1)"), true},
        {"record of 64,771 bytes", fields(255, "CHAR(254)"), true},
        {"one name twice", "A CHAR(1), a CHAR(2)", false},
    };
    for (const Case& c : cases) {
        // The position in the array gives the file name, so C3.dbf and C4.dbf are the two accepted
        // layouts. Adding a case before them changes the name used further down.
        const QString t = box.path(QStringLiteral("C%1.dbf").arg(&c - cases));
        if (c.ok) {
            EXPECT_NO_THROW(db::runStatement("CREATE TABLE " + quoted(t) + " (" + c.defs + ")", {})) << c.what;
            EXPECT_NO_THROW(db::runSelect("SELECT * FROM " + quoted(t), {})) << c.what;
        } else {
            EXPECT_THROW(db::runStatement("CREATE TABLE " + quoted(t) + " (" + c.defs + ")", {}), os::Failure)
                << c.what;
            EXPECT_FALSE(QFile::exists(t)) << c.what;
        }
    }
    // Only the accepted tables exist; a refused statement leaves no file behind, not even a hidden
    // one.
    EXPECT_EQ(QDir(box.root()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    const QString full = box.path("C3.dbf");
    const QByteArray before = Sandbox::readFile(full);
    // C3.dbf already has 255 fields, so one more is too many. The next call would give F1 the name
    // of the existing F2. Both must fail without changing the file.
    EXPECT_THROW(db::runStatement("ALTER TABLE " + quoted(full) + " ADD G CHAR(1)", {}), os::Failure);
    EXPECT_THROW(db::restructureField(full, "F1", {"F2", 'C', 0, 1, 0}), os::Failure);
    EXPECT_EQ(Sandbox::readFile(full), before);
}

} // namespace
