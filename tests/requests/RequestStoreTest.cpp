/*
 * Exercises the request store from outside: a request in form values is added, loaded, changed and
 * deleted, and the result is read back through the store and by plain SQL on the Cereri, Aut, Urb,
 * Regim and Log tables. The StoreTest cases start from a fresh sandbox with its tables created and
 * ELENA as current user, and steps hand state on through the disk or a loaded Request. Beyond the
 * plain round trip they cover id allocation from the shared counter, the operator rule, saves that
 * cross, and undoing a failed save. The last case runs one script on a data folder and on a
 * PostgreSQL server and compares the two transcripts.
 */
#include "requests/RequestStore.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/os/Failure.h"
#include "requests/RegimeText.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace requests;

namespace {

// Order is mayor, secretary, architect: add stamps them into PRIMAR, SECRETAR and ARHSEF.
const Officials kOfficials{"Ion Primarul", "Ana Secretara", "Dan Arhitectul"};

// Values are picked to be altered by saving, so that a test sees the conversion and not just a
// copy: 15.7 is stored as 15, 1234.56789 as 1234.57. The applicant is a parameter because the log
// line ends with it.
Request typedRequest(const QString& applicant = "POPESCU ION")
{
    Request r;
    // VALAB 12.9 is cut to 12, not rounded to 13, while TAXA 7.00004 is rounded to two decimals
    // and shows as 7. CHITNR loses its quotes and each run of blanks becomes one, so it reads back
    // as " 12 34" with the leading blank kept.
    r.cereri = {{"NRCERE", 15.7},
                {"DATACERE", QDate(2026, 3, 2)},
                {"TIPCERE", "Certificat de urbanism"},
                {"STATUT", "in lucru"},
                {"SUBSEMN", applicant},
                {"CNP", "1800101010017"},
                {"JUDET1", "Alba"},
                {"STRADA1", "Strada Mare"},
                {"VALOARE", 1234.56789},
                {"VALAB", 12.9},
                {"TAXA", 7.00004},
                {"CHITNR", "  \"12\"  34 "},
                {"CHITDATA", QDate(2026, 3, 1)},
                {"SCOPT", "CONSTRUIRE LOCUINTA"}};
    // The same text and number rules are met in a second table: NRPR comes back as P 7, OBS as "a
    // b" and ILNR 3.9 as 3.
    r.aut = {{"NRPR", "P \"7\""}, {"DURATA", 12.0}, {"ILNR", 3.9}, {"ELAB", "SC PROIECT SRL"}, {"OBS", "a  b"},
             {"NRAUT", "15"}, {"DATAAUT", QDate(2026, 4, 1)}};
    // Booleans are stored in two ways: the X columns as an X or a blank, POATEFI and AVIZM as DA
    // or NU. E carries a line break that has to survive the save.
    r.urb = {{"NRCERT", 88.0}, {"X2", true}, {"X3", false}, {"X19", true}, {"E", "taxa 1\r\ntaxa 2"},
             {"POATEFI", true}, {"AVIZM", false}, {"FAZADU", "PUZ"}, {"TIPC", "local"}};
    // REGJUR is 130 characters long to test that a long text is put together again on load. REGEC
    // is left out on purpose, to see how an absent text reads back.
    r.regime = {{"LUCSCOP", "Construire locuinta P+1"}, {"REGJUR", QString("j").repeated(130)}, {"REGTEH", "tehnic"}};
    return r;
}

// Reads the stored row past the store's own conversions, with each value as text under its
// upper-case column name. Without a row the map is empty, so a lookup gives an empty string, the
// same as for an empty column.
QVariantMap rawRow(Sandbox& s, const char* table, qint64 id)
{
    db::Query q;
    q.sql << "SELECT * FROM " + quotedTable(tableFile(s.program(), table)) << "WHERE IDCERERE=?";
    q.params = {id};
    q.open();
    QVariantMap row;
    if (q.eof())
        return row;
    // Upper-casing the keys lets the tests look columns up by one spelling, however the engine
    // reports them.
    for (const QString& f : q.fieldNames())
        row.insert(f.toUpper(), q.fieldByName(f).asString());
    return row;
}

// Counts the rows that one request has in a table. Regim keeps its texts as numbered lines, so a
// single request can have several rows there.
int count(Sandbox& s, const char* table, qint64 id)
{
    db::Query q;
    q.sql << "SELECT IDCERERE FROM " + quotedTable(tableFile(s.program(), table)) << "WHERE IDCERERE=?";
    q.params = {id};
    q.open();
    return q.recordCount();
}

// Sorted by IDLOG, so last() on the result is the newest entry.
QStringList logActions(Sandbox& s)
{
    db::Query q;
    q.sql << "SELECT ACTIUNE FROM " + quotedTable(tableFile(s.program(), "Log")) << "ORDER BY IDLOG";
    q.open();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.fieldByName("ACTIUNE").asString();
    return out;
}

// GoogleTest builds a new fixture object for each test, so the sandbox, its counter and its tables
// start empty every time.
struct StoreTest : ::testing::Test {
    Sandbox s;
    void SetUp() override
    {
        // The tables must exist before the first add, which only inserts rows.
        createMissingTables(s.program());
        // add records this name in UTZ, and the operator rule later compares the current user with
        // it.
        s.program().currentUser = "ELENA";
    }
    // A new store per call: a test that saves and then loads cannot be satisfied by something
    // remembered in the store object.
    RequestStore store() { return RequestStore(s.program()); }
};

} // namespace

TEST_F(StoreTest, AddWritesEveryTableInItsValueForms)
{
    // The callback reports progress; a full add of this request calls it seven times.
    int steps = 0;
    const qint64 id = store().add(typedRequest(), kOfficials, [&] { ++steps; });
    // With empty tables and no counter yet, numbering starts at 1.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(steps, 7);

    // Compared as stored text, since load would turn the columns back into form values and hide
    // how they were written.
    const QVariantMap c = rawRow(s, "Cereri", id);
    struct Expect {
        const char* column;
        QString value;
    };
    const Expect cereri[] = {
        {"IDCERERE", "1"},          {"NRCERE", "15"},        {"DATACERE", "02.03.2026"}, {"VALOARE", "1234.57"},
        {"VALAB", "12"},            {"TAXA", "7"},           {"CHITNR", " 12 34"},         {"CHITDATA", "01.03.2026"},
        {"PRIMAR", "Ion Primarul"}, {"SECRETAR", "Ana Secretara"}, {"ARHSEF", "Dan Arhitectul"}, {"UTZ", "ELENA"},
        {"FISIER", ""},             {"SUBSEMN", "POPESCU ION"}, {"TIPCERE", "Certificat de urbanism"},
    };
    for (const Expect& e : cereri)
        EXPECT_EQ(c.value(e.column).toString(), e.value) << e.column;
    const QVariantMap a = rawRow(s, "Aut", id);
    EXPECT_EQ(a.value("NRPR").toString(), "P 7");
    EXPECT_EQ(a.value("OBS").toString(), "a b");
    EXPECT_EQ(a.value("ILNR").toString(), "3");
    EXPECT_EQ(a.value("NRAUT").toString(), "15");
    const QVariantMap u = rawRow(s, "Urb", id);
    EXPECT_EQ(u.value("X2").toString(), "X");
    EXPECT_EQ(u.value("X3").toString(), "") << "a clear box is a single blank, read back without it";
    EXPECT_EQ(u.value("POATEFI").toString(), "DA");
    EXPECT_EQ(u.value("AVIZM").toString(), "NU");
    EXPECT_EQ(u.value("E").toString(), "taxa 1\r\ntaxa 2");
    // The whole list is compared, so an add has to leave exactly one entry, made of the action,
    // TIPCERE and SUBSEMN.
    EXPECT_EQ(logActions(s), QStringList{"Adaugare Certificat de urbanism - POPESCU ION"});
}

// The counterpart of the raw check above: dates, numbers and boxes must come back as the types the
// form works with, already in their stored precision.
TEST_F(StoreTest, LoadGivesTheRequestBackInFormValues)
{
    const qint64 id = store().add(typedRequest(), kOfficials);
    const auto r = store().load(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, id);
    EXPECT_TRUE(r->hasAut);
    EXPECT_TRUE(r->hasUrb);
    EXPECT_EQ(r->cereri.value("NRCERE").toLongLong(), 15);
    EXPECT_EQ(r->cereri.value("DATACERE").toDate(), QDate(2026, 3, 2));
    // The two-decimal value is expected, not the typed 1234.56789, as the rounding took place on
    // saving.
    EXPECT_DOUBLE_EQ(r->cereri.value("VALOARE").toDouble(), 1234.57);
    EXPECT_EQ(r->cereri.value("UTZ").toString(), "ELENA");
    EXPECT_EQ(r->urb.value("X2").toBool(), true);
    EXPECT_EQ(r->urb.value("X3").toBool(), false);
    EXPECT_EQ(r->urb.value("POATEFI").toBool(), true);
    EXPECT_EQ(r->regime.value("REGJUR"), QString("j").repeated(130));
    // A text that was never typed compares equal to an empty one.
    EXPECT_EQ(r->regime.value("REGEC"), "");
    EXPECT_FALSE(r->loadedDigest.isEmpty());
    // An id without a row gives an empty optional and no exception, so callers have to test the
    // result before using it.
    EXPECT_FALSE(store().load(id + 1));
}

// Only a capital X counts as a ticked box. The value is planted by SQL because the store itself
// writes "X" or a blank.
TEST_F(StoreTest, LowerCaseXReadsBackClear)
{
    const qint64 id = store().add(typedRequest(), kOfficials);
    db::Query q;
    q.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Urb")) << "SET X4=\"x\" WHERE IDCERERE=?";
    q.params = {id};
    q.exec();
    EXPECT_FALSE(store().load(id)->urb.value("X4").toBool());
}

// An id is the counter's value if that is free, otherwise the next free one above it. With 1 to 3
// taken, counter 10 gives 10, while counter 2 passes over 2 and 3 and gives 4.
TEST_F(StoreTest, IdStaysUniqueWhateverTheCounterSays)
{
    struct Case {
        const char* name;
        QString counter;  // what the settings file holds before the add ("" missing)
        qint64 expected;
    };
    // The table already holds IDCERERE 1..3 when each case runs.
    const Case cases[] = {
        {"counter ahead", "10", 10},
        {"counter restored from an old copy", "2", 4},
        {"settings file replaced (missing key)", "", 4},
        {"counter 0", "0", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own sandbox, because the expected ids rest on exactly three rows
        // being there.
        Sandbox t;
        createMissingTables(t.program());
        RequestStore st(t.program());
        for (int i = 0; i < 3; ++i)
            st.add(typedRequest(), kOfficials);
        // The adds have moved the counter to 4. Removing the file clears that, so the case's own
        // value, or its absence, is what the next add finds.
        QFile::remove(t.program().settings().sharedFile());
        if (!c.counter.isEmpty())
            t.program().settings().writeSetting("INDEX", "IDCERERE", c.counter);
        EXPECT_EQ(st.add(typedRequest(), kOfficials), c.expected);
        // The add also repairs a stale counter: after handing out 4 it stands at 5, whatever it
        // held before.
        EXPECT_EQ(t.program().settings().peekCounter("IDCERERE"), QString::number(c.expected + 1));
    }
}

// Tests the rule by itself, with no request stored. An empty optional means allowed, otherwise it
// holds the message for the user; ADMIN passes for any owner, even an empty one, and names are
// compared with case, so elena is not ELENA.
TEST_F(StoreTest, OperatorRule)
{
    struct Case {
        Action action;
        const char* user;
        const char* utz;
        std::optional<QString> refusal;
    };
    const Case cases[] = {
        {Action::Change, "ELENA", "ELENA", std::nullopt},
        {Action::Change, "ADMIN", "ELENA", std::nullopt},
        {Action::Change, "MARIUS", "ELENA", QString("Nu puteti modifica lucrarea lui ELENA!")},
        {Action::Change, "elena", "ELENA", QString("Nu puteti modifica lucrarea lui ELENA!")},
        {Action::Delete, "MARIUS", "ELENA", QString("Nu puteti sterge lucrarea lui ELENA!")},
        {Action::Delete, "ADMIN", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operatorRefusal(c.action, c.user, c.utz), c.refusal) << c.user << " " << c.utz;
}

// A change rewrites the form columns and the officials but not UTZ or IDCERERE, so a request stays
// with the operator who added it even when ADMIN saves it.
TEST_F(StoreTest, ChangeKeepsOperatorAndIdAndStampsCurrentOfficials)
{
    const qint64 id = store().add(typedRequest(), kOfficials);
    // The extension is in capitals here and in small letters in the delete test; the document has
    // to be found either way.
    Sandbox::writeFile(s.program().folders().dataInUse + "/" + QString::number(id) + ".RTF", "{\\rtf1 vechi}");
    auto r = *store().load(id);
    r.cereri["STATUT"] = "aprobata";
    r.cereri["UTZ"] = "HACKER";   // not a column a change writes
    // One text is emptied, one is new and LUCSCOP is left alone, so lines of an old text must not
    // stay behind and an untouched text must not get lost.
    r.regime["REGJUR"] = "";
    r.regime["REGEC"] = "nou";
    // ADMIN may change ELENA's request, and being another user shows that UTZ is not overwritten
    // with the one who saves.
    s.program().currentUser = "ADMIN";
    const SaveResult res = store().change(r, {"Alt Primar", "Alta Secretara", "Alt Arhitect"});
    ASSERT_TRUE(res.done()) << res.message.toStdString();
    const QVariantMap c = rawRow(s, "Cereri", id);
    EXPECT_EQ(c.value("STATUT").toString(), "aprobata");
    EXPECT_EQ(c.value("UTZ").toString(), "ELENA");
    EXPECT_EQ(c.value("IDCERERE").toString(), QString::number(id));
    EXPECT_EQ(c.value("PRIMAR").toString(), "Alt Primar");
    EXPECT_EQ(c.value("ARHSEF").toString(), "Alt Arhitect");
    EXPECT_FALSE(QDir(s.program().folders().dataInUse).exists(QString::number(id) + ".RTF")) << "the kept document goes";
    const auto back = store().load(id);
    EXPECT_EQ(back->regime.value("REGJUR"), "");
    EXPECT_EQ(back->regime.value("REGEC"), "nou");
    EXPECT_EQ(back->regime.value("LUCSCOP"), "Construire locuinta P+1");
    EXPECT_EQ(logActions(s).last(), "Modificare Certificat de urbanism - POPESCU ION");
}

// remove is given only an id, so the owner named in its refusal has to come from the stored row.
TEST_F(StoreTest, ChangeAndDeleteFollowTheOperatorOnDisk)
{
    const qint64 id = store().add(typedRequest(), kOfficials);
    auto r = *store().load(id);
    r.cereri["SUBSEMN"] = "ALTUL";
    s.program().currentUser = "MARIUS";
    const SaveResult changed = store().change(r, kOfficials);
    EXPECT_EQ(changed.outcome, SaveResult::Outcome::NotAllowed);
    EXPECT_EQ(changed.message, "Nu puteti modifica lucrarea lui ELENA!");
    // An empty scans folder is enough here, as the refusal comes before any file is touched.
    const SaveResult removed = store().remove(id, QString());
    EXPECT_EQ(removed.outcome, SaveResult::Outcome::NotAllowed);
    EXPECT_EQ(removed.message, "Nu puteti sterge lucrarea lui ELENA!");
    EXPECT_EQ(rawRow(s, "Cereri", id).value("SUBSEMN").toString(), "POPESCU ION");
    // The one entry is that of the add.
    EXPECT_EQ(logActions(s).size(), 1) << "a refusal writes nothing";
}

// Two copies of one load stand for two workstations. The second save has to be answered with a
// question rather than silently replace the first.
TEST_F(StoreTest, ChangeOfARequestSavedElsewhereMeanwhileAsks)
{
    // The copy keeps the loadedDigest of this moment, which no longer fits the stored request once
    // the other copy is saved.
    const qint64 id = store().add(typedRequest(), kOfficials);
    const Request mine = *store().load(id);
    // Another workstation saves the request first.
    {
        Request theirs = mine;
        theirs.cereri["CARTEF"] = "CF 999";
        s.program().currentUser = "ELENA";
        ASSERT_TRUE(store().change(theirs, kOfficials).done());
    }
    Request edited = mine;
    edited.cereri["CARTEF"] = "CF 111";
    const SaveResult asked = store().change(edited, kOfficials);
    ASSERT_EQ(asked.outcome, SaveResult::Outcome::ChangedMeanwhile);
    EXPECT_TRUE(asked.message.startsWith("Cererea a fost modificata intre timp de ")) << asked.message.toStdString();
    EXPECT_TRUE(asked.message.contains(" - ELENA")) << "names who saved it: " << asked.message.toStdString();
    // Asking writes nothing: the first save's value is still there.
    EXPECT_EQ(rawRow(s, "Cereri", id).value("CARTEF").toString(), "CF 999");
    // The third argument is the user's yes: the same stale copy is now written, and CF 111
    // replaces CF 999.
    ASSERT_TRUE(store().change(edited, kOfficials, true).done());
    EXPECT_EQ(rawRow(s, "Cereri", id).value("CARTEF").toString(), "CF 111");
}

// Two requests are stored so that the delete can be seen to take only the rows of its own id.
TEST_F(StoreTest, DeleteRemovesAllFourTablesAndTheFiles)
{
    const QString scans = s.root() + "/scanari";
    QDir().mkpath(scans);
    const qint64 keep = store().add(typedRequest("ALTUL"), kOfficials);
    const qint64 id = store().add(typedRequest(), kOfficials);
    db::Query q;
    // add leaves FISIER empty, so the attachment name is put in by SQL. The request is the second
    // one added, hence 2.pdf.
    q.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Cereri")) << "SET FISIER=? WHERE IDCERERE=?";
    q.params = {"2.pdf", id};
    q.exec();
    Sandbox::writeFile(scans + "/2.pdf", "scan");
    Sandbox::writeFile(s.program().folders().dataInUse + "/" + QString::number(id) + ".rtf", "{\\rtf1}");

    ASSERT_TRUE(store().remove(id, scans).done());
    for (const char* t : {"Cereri", "Aut", "Urb", "Regim"}) {
        EXPECT_EQ(count(s, t, id), 0) << t;
        // More than zero rather than one, because the kept request has several rows in Regim.
        EXPECT_GT(count(s, t, keep), 0) << t;
    }
    EXPECT_FALSE(QFile::exists(scans + "/2.pdf"));
    EXPECT_FALSE(QFile::exists(s.program().folders().dataInUse + "/" + QString::number(id) + ".rtf"));
    EXPECT_EQ(logActions(s).last(), "Stergere Certificat de urbanism - POPESCU ION");
    // A second delete finds no row and says Gone, which is an answer and not a failure.
    EXPECT_EQ(store().remove(id, scans).outcome, SaveResult::Outcome::Gone);
}

// The scans folder as the town hall shows it: "-" (none stored), " -   "
// (before the first load) and empty (cleared) name no folder.
TEST_F(StoreTest, TheAttachmentGoesOnlyFromAScansFolderInUse)
{
    // Folder and scan really exist in all five rounds, so a file that stays was left because of
    // the folder text passed to remove and not because it could not be found.
    const QString scans = s.root() + "/scanari";
    QDir().mkpath(scans);
    // Blanks around a real path are ignored, so the padded one still deletes; the dash with or
    // without blanks does not.
    const struct {
        QString folder;
        bool deleted;
    } cases[] = {{scans, true}, {" " + scans + " ", true}, {"-", false}, {" -   ", false}, {"", false}};
    for (const auto& c : cases) {
        const qint64 id = store().add(typedRequest(), kOfficials);
        // Named after the id, which differs in each round, so a scan left by one round is not
        // taken for that of the next.
        const QString name = QString::number(id) + ".pdf";
        db::Query q;
        q.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Cereri")) << "SET FISIER=? WHERE IDCERERE=?";
        q.params = {name, id};
        q.exec();
        Sandbox::writeFile(scans + "/" + name, "scan");
        // The request itself is deleted in every round, even when no folder is named and the scan
        // stays.
        ASSERT_TRUE(store().remove(id, c.folder).done()) << c.folder.toStdString();
        EXPECT_EQ(QFile::exists(scans + "/" + name), !c.deleted) << c.folder.toStdString();
    }
}

// Joined to the scans folder, the stored name would lead one level up, to precious.txt beside it.
// The delete must succeed and leave that file alone.
TEST_F(StoreTest, AttachmentNameCannotReachOutsideTheScansFolder)
{
    const QString scans = s.root() + "/scanari";
    QDir().mkpath(scans);
    Sandbox::writeFile(s.root() + "/precious.txt", "keep");
    const qint64 id = store().add(typedRequest(), kOfficials);
    db::Query q;
    q.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Cereri")) << "SET FISIER=? WHERE IDCERERE=?";
    q.params = {"../precious.txt", id};
    q.exec();
    ASSERT_TRUE(store().remove(id, scans).done());
    EXPECT_TRUE(QFile::exists(s.root() + "/precious.txt"));
}

// NRCERE is typed by the user and may repeat; IDCERERE alone tells requests apart.
TEST_F(StoreTest, TwoRequestsWithTheSameNumberKeepDistinctIds)
{
    const qint64 a = store().add(typedRequest(), kOfficials);
    const qint64 b = store().add(typedRequest(), kOfficials);
    EXPECT_NE(a, b);
    EXPECT_EQ(store().load(a)->cereri.value("NRCERE"), store().load(b)->cereri.value("NRCERE"));
}

// A save is all or nothing over the four request tables, the log and the kept document.
TEST_F(StoreTest, AFailureHalfwayLeavesTheFolderAsItWas)
{
    const qint64 kept = store().add(typedRequest(), kOfficials);
    Sandbox::writeFile(s.program().folders().dataInUse + "/" + QString::number(kept) + ".rtf", "{\\rtf1}");
    // Takes the raw bytes of the five table files and the document, so a row that was written and
    // then only marked as removed would also show as a difference.
    auto tables = [&] {
        QMap<QString, QByteArray> out;
        for (const char* t : {"Cereri", "Aut", "Urb", "Regim", "Log"})
            out.insert(t, Sandbox::readFile(tableFile(s.program(), t)));
        out.insert("rtf", Sandbox::readFile(s.program().folders().dataInUse + "/" + QString::number(kept) + ".rtf"));
        return out;
    };
    const auto before = tables();
    // A duration too wide for its field fails the AUT row, after the log
    // entry, the CERERI row and the first text were written.
    Request bad = typedRequest();
    bad.aut["DURATA"] = 1e12;
    EXPECT_THROW(store().add(bad, kOfficials), os::Failure);
    EXPECT_EQ(tables(), before);
    // Loaded afresh so that the change is not stopped by the question about a meanwhile save and
    // gets as far as the failing row.
    Request changed = *store().load(kept);
    changed.cereri["SUBSEMN"] = "ALTUL";
    changed.aut["DURATA"] = 1e12;
    EXPECT_THROW(store().change(changed, kOfficials), os::Failure);
    EXPECT_EQ(tables(), before) << "the document is back, the rows untouched";
}

// Ids have ten digits at most, so they need 64 bits. Once the largest is used the counter stands
// at 10000000000, one digit too long, and adds must stop cleanly yet work again after the counter
// is lowered.
TEST_F(StoreTest, AnIdAtTheTopOfTheFieldDoesNotEndLaterAdds)
{
    // The lambdas read the file anew on each call, so the checks see what is stored at that
    // moment.
    const Settings& settings = s.program().settings();
    auto counter = [&] { return settings.readSetting("INDEX", "IDCERERE"); };
    auto rows = [&] { return Sandbox::readFile(tableFile(s.program(), "Cereri")); };
    ASSERT_EQ(store().add(typedRequest(), kOfficials), 1);

    // A counter set near the top by any workstation.
    settings.writeSetting("INDEX", "IDCERERE", "9999999998");
    EXPECT_EQ(store().add(typedRequest(), kOfficials), 9'999'999'998LL);
    // This is 9999999999, the last id that fits.
    EXPECT_EQ(store().add(typedRequest(), kOfficials), kLargestRequestId);
    EXPECT_EQ(counter(), "10000000000");

    // Nothing above the counter fits: said, with the fix, and nothing written or raised.
    for (const char* at : {"10000000000", "9999999998"}) {
        SCOPED_TRACE(at);
        settings.writeSetting("INDEX", "IDCERERE", at);
        const QByteArray before = rows();
        try {
            store().add(typedRequest(), kOfficials);
            // Reached only if add did not throw; it marks the test failed and lets the remaining
            // checks run.
            ADD_FAILURE() << "added";
        } catch (const os::Failure& e) {
            EXPECT_TRUE(e.message().contains("10 caractere")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("INDEX")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(settings.sharedFile())));
        }
        // The search must not leave its attempts in the counter: it still holds the value set for
        // this round.
        EXPECT_EQ(counter(), at);
        EXPECT_EQ(rows(), before);
    }

    // The fix: a lower counter; the smallest free ids above it are taken,
    // and start-up keeps it rather than point it past the field again.
    settings.writeSetting("INDEX", "IDCERERE", "1");
    // One past the largest stored id would be 10000000000, so the reset has to leave the 1 in
    // place.
    resetRequestCounter(s.program());
    EXPECT_EQ(counter(), "1");
    // 1 is taken by the first request, so 2 and then 3 are given out and the counter ends at 4.
    // The two ids at the top do not matter to this search.
    EXPECT_EQ(store().add(typedRequest(), kOfficials), 2);
    EXPECT_EQ(store().add(typedRequest(), kOfficials), 3);
    EXPECT_EQ(counter(), "4");

    // A failed add leaves the counter where it was.
    Request bad = typedRequest();
    bad.aut["DURATA"] = 1e12;
    // An id had to be chosen before the AUT row could fail, yet 4 is still the next one to be
    // given.
    EXPECT_THROW(store().add(bad, kOfficials), os::Failure);
    EXPECT_EQ(counter(), "4");
}

// The same work on a data folder and on the test's PostgreSQL server: adds,
// a change, a change saved elsewhere meanwhile, a delete and two failures
// halfway leave the same rows in every table, the same requests read back
// and the same answers.
TEST(StoreOnBothBackends, TheSameWorkLeavesTheSameRows)
{
    PRM_REQUIRE_PG(pg);
    // A database of its own keeps ids and rows from other tests out, as the expected ids start at
    // 1.
    const QString address = pg->freshDatabase("store");
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    // Does the whole script on one program and returns a transcript: the ids and outcomes as they
    // occur, then digests, then every table row. Anything that differs by nature between the two
    // runs has to be kept out of it.
    auto run = [](Program& program) {
        QStringList out;
        createMissingTables(program);
        program.currentUser = "ELENA";
        RequestStore store(program);
        for (const char* name : {"POPESCU ION", "IONESCU", "ZAMFIR"})
            out << QString::number(store.add(typedRequest(name), kOfficials));
        // Dereferenced unchecked, which relies on the ids 1 to 3 just handed out.
        Request two = *store.load(2);
        two.cereri["CARTEF"] = "CF 12";
        // 360 characters, so the text needs several Regim lines and their order is compared too.
        two.regime["REGEC"] = QString("economic ").repeated(40);
        out << QString::number(int(store.change(two, kOfficials).outcome));
        const Request mine = *store.load(3);
        Request theirs = mine;
        theirs.cereri["STATUT"] = "aprobata";
        out << QString::number(int(store.change(theirs, kOfficials).outcome));
        Request edited = mine;
        edited.aut["NRPR"] = "P 9";
        const SaveResult asked = store.change(edited, kOfficials);
        // Only the message up to its first bracket is kept; what follows takes no part in the
        // comparison.
        out << QString::number(int(asked.outcome)) << asked.message.section('(', 0, 0);
        Sandbox::writeFile(program.folders().dataInUse + "/3.rtf", "{\\rtf1 trei}");
        // A fresh load, so this change fails on the wide DURATA and not on the earlier save of
        // request 3.
        Request bad = *store.load(3);
        bad.aut["DURATA"] = 1e12;
        try {
            store.change(bad, kOfficials);
            out << "changed";
        } catch (const os::Failure&) {
            // The document's content goes into the transcript, which proves that the failed change
            // put it back.
            out << "failed" << QString::fromLatin1(Sandbox::readFile(program.folders().dataInUse + "/3.rtf"));
        }
        try {
            store.add(bad, kOfficials);
            out << "added";
        } catch (const os::Failure&) {
            out << "failed";
        }
        out << QString::number(int(store.remove(1, QString()).outcome));
        out << QString::number(int(store.change(two, kOfficials).outcome));   // saved meanwhile: by itself
        // The failed add used up no id, so this request gets 4.
        out << QString::number(store.add(typedRequest("NOU"), kOfficials));
        // Runs one past the last id: 1 was deleted and 5 was not given out, so both give none,
        // while 2, 3 and 4 give digests.
        for (qint64 id = 1; id <= 5; ++id) {
            const auto r = store.load(id);
            out << (r ? QString::fromLatin1(r->loadedDigest.toHex()) : QStringLiteral("none"));
        }
        for (const char* t : {"Cereri", "Aut", "Urb", "Regim", "Log"}) {
            // Bound to this program's engine, since the folder and the server run each have their
            // own.
            db::Query q(program.engine());
            q.sql << "SELECT * FROM " + quotedTable(tableFile(program, t))
                  << (QString(t) == "Log" ? "ORDER BY IDLOG" : QString(t) == "Regim" ? "ORDER BY IDCERERE, DENUM, NRLINIE" : "ORDER BY IDCERERE");
            q.open();
            for (; !q.eof(); q.next()) {
                QStringList cells;
                // A failed group gives its IDLOG back on the server only: the
                // settings file's counter is not part of the group.
                for (const QString& f : q.fieldNames())
                    if (f.toUpper() != "IDLOG")
                        cells << f.toUpper() + "=" + q.fieldByName(f).asString();
                out << QString(t) + ": " + cells.join('|');
            }
        }
        return out;
    };
    // Separate sandboxes, so that documents and settings of one run cannot show up in the other.
    Sandbox folder, server;
    const QStringList onFolder = run(folder.program());
    // Must come before run, whose first step creates the tables: they then go to the server, while
    // documents still go to the folder given here.
    server.program().engine().connectServer(address, server.program().folders().dataInUse);
    const QStringList onServer = run(server.program());
    // Joined into one string so that a mismatch is printed line by line.
    EXPECT_EQ(onServer.join('\n').toStdString(), onFolder.join('\n').toStdString());
    // Equal transcripts could both be wrong, so the start is also held to fixed values: ids 1 to
    // 3, two changes written (0), then one that asks (2).
    EXPECT_EQ(onFolder.mid(0, 6), (QStringList{"1", "2", "3", "0", "0", "2"}));
    EXPECT_TRUE(onFolder.contains("{\\rtf1 trei}")) << "the document is back after the failed change";
    EXPECT_FALSE(QFile::exists(server.program().folders().dataInUse + "/Cereri.dbf")) << "no table in the folder";
    db::Query ids(server.program().engine());
    ids.sql << "SELECT MIN(IDLOG) AS A, MAX(IDLOG) AS B, COUNT(DISTINCT IDLOG) AS N FROM " +
                   quotedTable(tableFile(server.program(), "Log"));
    ids.open();
    // Seven entries: three adds, two changes, one delete and the last add. Smallest 1, largest 7
    // and seven distinct values mean no gap, so the failed saves took no number on the server.
    EXPECT_EQ(ids.fieldByName("A").asString() + " " + ids.fieldByName("B").asString() + " " + ids.fieldByName("N").asString(), "1 7 7");
}
