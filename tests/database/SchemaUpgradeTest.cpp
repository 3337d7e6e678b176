/*
 * Builds data folders in older table layouts, runs upgradeSchema on them and compares the result
 * with what the upgrade rules predict. fill writes those sample values for which a layout has a
 * field, expectedRows derives the wanted rows from the same samples and a set of probe letters,
 * and expectUpgradedFolder checks layout and rows together. The callback given to upgradeSchema
 * receives a running operation number; tests use it to count the work or to throw and so stop a
 * run midway. Further tests cover the document templates, the stored version and the progress
 * file.
 */
#include "database/DatabaseTestSupport.h"
#include "database/OldLayouts.h"
#include "database/Schema.h"
#include "database/SchemaUpgrade.h"
#include "database/TableLayout.h"
#include "platform/dbengine/Query.h"
#include "support/Sandbox.h"
#include "platform/os/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

namespace {

// LOG is not listed, so the helpers below neither fill it nor compare it.
const char* const kTables[] = {"CERERI", "AUT", "URB", "REGIM"};
const QString kToday = "15.03.2026";   // the sandbox clock

// What the fixtures hold, by table and field; a fixture writes the fields its
// layout has.
const QList<QVariantMap>& sampleRows(const QString& table)
{
    // Request ids must stay 1, 2 and so on in list order, because expectedRows uses the id as an
    // index into the CERERI rows. Some URB names, such as X1, X15, TITLU and D1, are not in the
    // current layout, and expectedRows leaves them out. The three LUCSCOP lines add up to 170
    // characters, more than one 120-character line can hold.
    static const QMap<QString, QList<QVariantMap>> rows = {
        {"CERERI",
         {{{"IDCERERE", 1}, {"NRCERE", 101}, {"TIPCERE", "Certificat de urbanism"}, {"SUBSEMN", "  Popescu \"Ion\": x"},
           {"STRADA1", "  Str. Mare"}, {"STRADA2", "Str. Mica"}, {"NR2", "12A"}, {"CARTEF", "CF 4455/Cluj"},
           {"CHITNR", 555}, {"DURATA", 7}, {"DATAI", "01.02.2003"}, {"TEMEI", "lege"}, {"DATACERE", "03.02.2003"}},
          {{"IDCERERE", 2}, {"NRCERE", 102}, {"TIPCERE", "Autorizatie de construire"}, {"SUBSEMN", "Ana"},
           {"STRADA1", "Lunga"}, {"NR2", "3"}, {"CHITNR", 9}, {"DURATA", 12}, {"VALOARE", 1234.5}}}},
        {"AUT", {{{"IDCERERE", 1}, {"NRPR", 77}, {"ELAB", "SC Proiect"}}, {{"IDCERERE", 2}, {"NRPR", 8}}}},
        {"URB",
         {{{"IDCERERE", 1}, {"X1", "X"}, {"X2", "X"}, {"TITLU", "titlu"}, {"D1", "d1"}, {"AA1", "aviz apa"},
           {"AA3", "aa3"}, {"BB1", "bb1 text"}, {"BB3", "bb3"}, {"CC3", "cc3"}, {"E", "chitanta"}},
          {{"IDCERERE", 2}, {"X15", "X"}, {"POATEFI", "DA"}}}},
        {"REGIM",
         {{{"IDCERERE", 1}, {"DENUM", "LUCSCOP"}, {"LINIE", QString(50, 'a')}},
          {{"IDCERERE", 1}, {"DENUM", "LUCSCOP"}, {"LINIE", QString(80, 'b')}},
          {{"IDCERERE", 1}, {"DENUM", "LUCSCOP"}, {"LINIE", QString(40, 'c')}},
          {{"IDCERERE", 1}, {"DENUM", "REGJUR"}, {"LINIE", ""}},
          {{"IDCERERE", 2}, {"DENUM", "REGEC"}, {"LINIE", "scurt"}},
          {{"IDCERERE", 1}, {"DENUM", "REGTEH"}, {"LINIE", "tehnic"}}}},
    };
    // The function returns a reference, so an unknown table needs an empty list that outlives the
    // call.
    static const QList<QVariantMap> none;
    const auto it = rows.find(table);
    return it == rows.end() ? none : *it;
}

// Splits each definition at its first blank: "NRPR DECIMAL(20,0)" gives the key NRPR and the value
// "DECIMAL(20,0)".
QMap<QString, QString> fieldTypes(const OldLayout& layout, const QString& table)
{
    QMap<QString, QString> types;
    for (const QString& d : layout.fields(table))
        types.insert(d.section(' ', 0, 0), d.section(' ', 1));
    return types;
}

// Writes the sample rows into a folder of `layout`. In the current REGIM
// layout the lines are numbered as they come.
void fill(const OldLayout& layout, const QString& folder)
{
    layout.create(folder);
    for (const char* t : kTables) {
        const QMap<QString, QString> types = fieldTypes(layout, t);
        int line = 0;
        for (const QVariantMap& sample : sampleRows(t)) {
            QVariantMap row;
            for (auto it = sample.begin(); it != sample.end(); ++it)
                if (types.contains(it.key()))
                    row.insert(it.key(), types[it.key()].startsWith("DECIMAL") ? QVariant(it.value().toDouble())
                                                                               : QVariant(it.value().toString()));
            if (types.contains("NRLINIE"))
                row.insert("NRLINIE", ++line);
            insertRow(tableIn(folder, t), row);
        }
    }
}

// Gives a sample the form in which it is compared with a stored value. Whole numbers lose their
// fraction, others get two decimals without closing zeros, so 1234.5 becomes "1234.50" and then
// "1234.5". Only trailing blanks are cut; leading ones stay, because their removal is an effect of
// probe J that the tests must be able to see.
QString text(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'f', 2).remove(QRegularExpression("0+$"));
    }
    QString s = v.toString();
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

// The rows every fixture ends with, by the rules of the upgrade, given which
// probes the fixture made true.
QList<QVariantMap> expectedRows(const QString& table, const std::set<char>& probes)
{
    // Names come from the current layout whatever the fixture looked like, since each upgraded
    // folder should end with those fields.
    const OldLayout current;
    QStringList names;
    for (const QString& d : current.fields(table))
        names << d.section(' ', 0, 0);
    const auto has = [&](char p) { return probes.count(p) > 0; };
    QList<QVariantMap> out;
    if (table == "REGIM") {
        // The LUCSCOP lines of request 1 are joined and cut again at 120: the first piece holds 50
        // a and 70 b, the second 10 b and 40 c. The empty REGJUR line yields no row, and numbering
        // starts at 1 for each request and heading. REGEC of request 2 stands before REGTEH of
        // request 1, so the rows are not in order of request id.
        if (has('I')) {
            const QString joined = QString(50, 'a') + QString(80, 'b') + QString(40, 'c');
            out << QVariantMap{{"IDCERERE", "1"}, {"DENUM", "LUCSCOP"}, {"NRLINIE", "1"}, {"LINIE", joined.left(120)}}
                << QVariantMap{{"IDCERERE", "1"}, {"DENUM", "LUCSCOP"}, {"NRLINIE", "2"}, {"LINIE", joined.mid(120)}}
                << QVariantMap{{"IDCERERE", "2"}, {"DENUM", "REGEC"}, {"NRLINIE", "1"}, {"LINIE", "scurt"}}
                << QVariantMap{{"IDCERERE", "1"}, {"DENUM", "REGTEH"}, {"NRLINIE", "1"}, {"LINIE", "tehnic"}};
            return out;
        }
    }
    int line = 0;
    for (const QVariantMap& sample : sampleRows(table)) {
        QVariantMap row;
        // A sampled field is expected to keep its value, and one without a sample to be blank.
        // This assumes that the fixture had the field; where an old layout lacked it, a probe rule
        // below must correct the row.
        for (const QString& n : names)
            row.insert(n, sample.contains(n) ? text(sample[n]) : QString());
        if (table == "REGIM")
            row["NRLINIE"] = QString::number(++line);
        const QString id = row["IDCERERE"].toString();
        // Finds the request a row belongs to by its id, which counts from 1. The AUT rules below
        // take values from it.
        const QVariantMap& request = sampleRows("CERERI")[id.toInt() - 1];
        if (table == "CERERI") {
            if (has('A'))
                row["VALAB"] = "12";
            // Only the outer blanks go: the quotes and the colon inside SUBSEMN stay as they are.
            if (has('J')) {
                row["SUBSEMN"] = row["SUBSEMN"].toString().trimmed();
                row["STRADA1"] = row["STRADA1"].toString().trimmed();
            }
        }
        if (table == "AUT") {
            // The duration is copied from the request with the same id, 7 for request 1 and 12 for
            // request 2, while the second value is one fixed text for all rows.
            if (has('E')) {
                row["DURATA"] = text(request["DURATA"]);
                row["GROAPA"] = "groapa de gunoi a orasului";
            }
            // The number comes from the request too: 101 and 102, not the row's own NRPR of 77 and
            // 8.
            if (has('P'))
                row["NRAUT"] = text(request["NRCERE"]);
            if (has('K'))
                row["DATAAUT"] = kToday;
            // These are expected as "0", not blank as other fields without a sample are.
            if (has('L'))
                for (const char* f : {"ILNR", "PVRNR", "TRNR", "TRVAL"})
                    row[f] = "0";
        }
        if (table == "URB") {
            if (has('K')) {
                row["NRCERT"] = "0";
                row["DATACERT"] = kToday;
            }
            if (has('L'))
                row["AVIZM"] = "DA";
            if (has('M'))
                row["X17"] = row["X18"] = row["X19"] = "X";
            if (has('P'))
                for (const char* f : {"AA1", "AA3", "BB1", "BB3", "CC3"})
                    row[f] = QString();   // the old layout had none of them
        }
        out << row;
    }
    return out;
}

// Fields that legitimately differ from a new folder after an upgrade.
void expectCurrentLayout(const QString& folder, const std::set<char>& probes)
{
    // Checks names first and then type and width. The names are compared as sets, so an upgraded
    // table may hold its fields in another order than a new one.
    const OldLayout current;
    for (const char* t : kTables) {
        const TableLayout got = TableLayout::read(tableIn(folder, t));
        std::set<QString> names;
        for (const auto& f : got.fields())
            names.insert(f.name);
        std::set<QString> want;
        for (const QString& d : current.fields(t))
            want.insert(d.section(' ', 0, 0));
        EXPECT_EQ(names, want) << t;
    }
    // A new folder made by createMissingTables supplies the wanted types and widths.
    Sandbox fresh;
    createMissingTables(fresh.program());
    for (const char* t : kTables) {
        const TableLayout want = TableLayout::read(tableIn(fresh.program().folders().dataInUse, t));
        const TableLayout got = TableLayout::read(tableIn(folder, t));
        for (const auto& f : want.fields()) {
            int width = f.width;
            char type = f.type;
            const QString where = QString(t) + "." + f.name;
            // After probe J these three fields end at width 64 and not at the width of a new
            // folder.
            if (probes.count('J') && QStringList({"URB.AA1", "URB.AA2", "URB.AA3"}).contains(where))
                width = 64;
            // Probe P alone leaves NRAUT as a ten-digit number. When H is true as well, as in the
            // earliest layout, the field must have the type and width of a new folder.
            if (probes.count('P') && !probes.count('H') && where == "AUT.NRAUT")
                type = 'N', width = 10;
            EXPECT_EQ(got.type(f.name), type) << where.toStdString();
            EXPECT_EQ(got.width(f.name), width) << where.toStdString();
        }
    }
}

// Maps each file directly in the folder to its full contents, so two snapshots are equal only if
// no file was added, removed, renamed or changed. Subfolders are not looked into.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        files.insert(f, Sandbox::readFile(folder + "/" + f));
    return files;
}

std::set<char> probesOf(const std::string& letters) { return {letters.begin(), letters.end()}; }

// Owns a sandbox whose data folder is filled in the given layout. The constructor does not run the
// upgrade: each test calls upgradeSchema itself, with or without a callback.
struct Upgraded {
    Sandbox sandbox;
    QString folder;
    explicit Upgraded(const OldLayout& layout)
    {
        folder = sandbox.program().folders().dataInUse;
        fill(layout, folder);
        // With this version stored no template refresh is due, so the operations counted by the
        // tests come from the tables alone.
        sandbox.program().settings().writeSetting("CONST", "VER3", "3.0021");
    }
};

void expectUpgradedFolder(const QString& folder, const std::set<char>& probes, const std::string& label)
{
    SCOPED_TRACE(label);
    expectCurrentLayout(folder, probes);
    for (const char* t : kTables) {
        const QList<QVariantMap> want = expectedRows(t, probes);
        const QList<QVariantMap> got = readRows(tableIn(folder, t));
        // A failed ASSERT leaves only this function, so the remaining tables are skipped but the
        // calling test goes on. It also keeps want[i] below within range.
        ASSERT_EQ(got.size(), want.size()) << t;
        for (int i = 0; i < got.size(); ++i)
            for (auto it = want[i].begin(); it != want[i].end(); ++it)
                EXPECT_EQ(got[i].value(it.key()).toString(), it.value().toString())
                    << t << " row " << i << " field " << it.key().toStdString();
    }
}

} // namespace

TEST(SchemaUpgrade, EachProbeBringsItsFolderUpToDateOnce)
{
    // The second column names the probes whose effects must show. Mostly that is the probe itself,
    // but the layouts for J and P make N true as well.
    const struct { char probe; const char* effective; } cases[] = {
        {'A', "A"}, {'B', "B"}, {'C', "C"}, {'D', "D"}, {'E', "E"}, {'F', "F"}, {'G', "G"}, {'H', "H"},
        {'I', "I"}, {'J', "JN"}, {'K', "K"}, {'L', "L"}, {'M', "M"}, {'N', "N"}, {'P', "PN"},
    };
    for (const auto& c : cases) {
        Upgraded u(OldLayout::forProbe(c.probe));
        upgradeSchema(u.sandbox.program());
        expectUpgradedFolder(u.folder, probesOf(c.effective), std::string("probe ") + c.probe);

        // A second run must find nothing to do: the callback is not called and no byte in the
        // folder changes.
        const auto before = snapshot(u.folder);
        int operations = 0;
        upgradeSchema(u.sandbox.program(), [&](int) { ++operations; });
        EXPECT_EQ(operations, 0) << c.probe;
        EXPECT_EQ(snapshot(u.folder), before) << c.probe;
    }
}

TEST(SchemaUpgrade, TheEarliestLayoutNeedsOneRun)
{
    Upgraded u(OldLayout::earliest());
    upgradeSchema(u.sandbox.program());
    // J is absent, so the leading blanks of SUBSEMN and STRADA1 are expected to survive and AA1 to
    // AA3 to have their normal width.
    const auto probes = probesOf("ABCDEFGHIKLMNP");
    expectUpgradedFolder(u.folder, probes, "earliest");

    const auto before = snapshot(u.folder);
    upgradeSchema(u.sandbox.program());
    EXPECT_EQ(snapshot(u.folder), before);
}

TEST(SchemaUpgrade, ACurrentFolderIsLeftAlone)
{
    Sandbox s;
    createMissingTables(s.program());
    s.program().settings().writeSetting("CONST", "VER3", "3.0021");
    // Taken after the version is written, so the snapshot is the state that upgradeSchema finds.
    const auto before = snapshot(s.program().folders().dataInUse);
    int operations = 0;
    upgradeSchema(s.program(), [&](int) { ++operations; });
    EXPECT_EQ(operations, 0);
    EXPECT_EQ(snapshot(s.program().folders().dataInUse), before);
}

TEST(SchemaUpgrade, StoredVersionDecidesWhichTemplatesAreRefreshed)
{
    // The two groups have different limits: a stored 3.0015 refreshes only the letters, while
    // 3.0010 refreshes the reports too.
    const QStringList reports = {"RaportAC.xls", "RaportCU.xls"};
    const QStringList letters = {"AvizConsiliuAC.rtf", "AvizConsiliuCU.rtf", "PrelungireAC.rtf", "PrelungireCU.rtf"};
    const struct { const char* stored; bool reportsRefreshed, lettersRefreshed; const char* after; } cases[] = {
        {"3.0015", false, true, "3.0021"},
        {"", true, true, "3.0021"},
        {"3.0010", true, true, "3.0021"},
        {"3", false, false, "3"},   // padded to 300000: newer than this program
        {"3.0021", false, false, "3.0021"},
        {"3.0030", false, false, "3.0030"},
    };
    for (const auto& c : cases) {
        Sandbox s;
        Program& p = s.program();
        createMissingTables(p);
        const QString data = p.folders().dataInUse;
        for (const QString& f : reports + letters)
            Sandbox::writeFile(data + "/" + f, "edited by the office");
        // An empty entry writes no setting at all, so that case covers a folder without a stored
        // version. The version is raised where it is lower and is not taken back: 3.0030 stays
        // 3.0030.
        if (*c.stored)
            p.settings().writeSetting("CONST", "VER3", c.stored);
        upgradeSchema(p);
        for (const QString& f : reports)
            EXPECT_EQ(Sandbox::readFile(data + "/" + f) != "edited by the office", c.reportsRefreshed) << c.stored << f.toStdString();
        for (const QString& f : letters)
            EXPECT_EQ(Sandbox::readFile(data + "/" + f) != "edited by the office", c.lettersRefreshed) << c.stored << f.toStdString();
        EXPECT_EQ(p.settings().readSetting("CONST", "VER3"), c.after) << c.stored;
    }
}

TEST(SchemaUpgrade, RegimeLinesAreRenumberedIn120CharacterPieces)
{
    Upgraded u(OldLayout::forProbe('I'));
    upgradeSchema(u.sandbox.program());
    const auto rows = readRows(tableIn(u.folder, "REGIM"));
    // Six sample lines become four: three are joined and cut into two, the empty one is dropped
    // and two short ones stay.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]["LINIE"].toString().size(), 120);
    EXPECT_EQ(rows[1]["NRLINIE"].toString(), "2");
    EXPECT_EQ(rows[1]["LINIE"].toString(), QString(10, 'b') + QString(40, 'c'));
    // Nothing of the rebuild is left in the data folder.
    EXPECT_EQ(QDir(u.folder).entryList({"*egim*", "*EGIM*"}, QDir::Files).size(), 1);
}

// The certificate template of the older layout lacks the three new document
// boxes: it is kept aside and the current one written in its place (also when
// an earlier retired copy is already there).
TEST(SchemaUpgrade, TheCertificateTemplateOfTheOldLayoutIsRetired)
{
    for (bool earlierCopy : {false, true}) {
        Upgraded u(OldLayout::forProbe('M'));
        // The template is written with unusual capitals, so the upgrade has to find it without
        // regard to case. The check below uses findNoCase for the same reason.
        Sandbox::writeFile(u.folder + "/modelcertif.RTF", "{\\rtf1 old}");
        if (earlierCopy)
            Sandbox::writeFile(u.folder + "/ModelCertif_Old.rtf", "{\\rtf1 older}");
        upgradeSchema(u.sandbox.program());
        // The retired copy must be the one just replaced, even if that overwrites an earlier
        // retired copy.
        EXPECT_EQ(Sandbox::readFile(u.folder + "/ModelCertif_Old.rtf"), "{\\rtf1 old}") << earlierCopy;
        EXPECT_NE(Sandbox::readFile(os::findNoCase(u.folder, "ModelCertif.rtf")), "{\\rtf1 old}") << earlierCopy;
    }
}

// A template that cannot be removed (held by another program) stays as it is
// and the start goes on: the version is still raised.
TEST(SchemaUpgrade, ATemplateThatCannotBeReplacedDoesNotStopTheUpgrade)
{
    Sandbox s;
    Program& p = s.program();
    createMissingTables(p);
    const QString data = p.folders().dataInUse;
    QFile::remove(data + "/PrelungireAC.rtf");
    // A folder that is not empty cannot be removed as a file, which imitates a template that is
    // held. The file has to go first, since a folder cannot be made where a file of that name
    // exists.
    QDir().mkpath(data + "/PrelungireAC.rtf/held");
    // From 3.0015 the letters are due for a refresh, so the run does come to the blocked name.
    p.settings().writeSetting("CONST", "VER3", "3.0015");
    EXPECT_NO_THROW(upgradeSchema(p));
    EXPECT_EQ(p.settings().readSetting("CONST", "VER3"), "3.0021");
    EXPECT_TRUE(QFileInfo(data + "/PrelungireAC.rtf").isDir());
}

TEST(SchemaUpgrade, AStopAfterAnyOperationLeavesReadableTablesAndTheNextRunFinishes)
{
    Upgraded reference(OldLayout::earliest());
    int total = 0;
    // Keeps the last number reported, which is the count of operations in an undisturbed run. That
    // run also gives the contents that every interrupted one must reach.
    upgradeSchema(reference.sandbox.program(), [&](int n) { total = n; });
    ASSERT_GT(total, 50);
    const auto want = readFolder(reference.folder);

    // A type of its own, so EXPECT_THROW accepts only the exception thrown by the callback and not
    // some failure inside the upgrade.
    struct Stop {};
    // Each round starts from a new old-layout folder and stops at operation k. The tables must be
    // readable at once, the next run must reach the reference contents, and a third run must have
    // nothing left to do.
    for (int k = 1; k < total; ++k) {
        SCOPED_TRACE(k);
        Upgraded u(OldLayout::earliest());
        EXPECT_THROW(upgradeSchema(u.sandbox.program(), [k](int n) { if (n == k) throw Stop{}; }), Stop);
        EXPECT_NO_THROW(readFolder(u.folder));
        upgradeSchema(u.sandbox.program());
        expectCurrentLayout(u.folder, probesOf("ABCDEFGHIKLMNP"));
        EXPECT_EQ(readFolder(u.folder), want);
        int again = 0;
        upgradeSchema(u.sandbox.program(), [&](int) { ++again; });
        EXPECT_EQ(again, 0);
        // Ends at the first k that fails, since each further round would build and upgrade another
        // whole folder.
        if (HasFailure())
            break;
    }
}

TEST(SchemaUpgrade, AStopDuringTheTemplateRefreshRefreshesThemAtTheNextRun)
{
    const QStringList templates = {"RaportAC.xls", "RaportCU.xls", "AvizConsiliuAC.rtf", "AvizConsiliuCU.rtf",
                                   "PrelungireAC.rtf", "PrelungireCU.rtf"};
    // No version is stored, so all six templates are due for a refresh.
    const auto editedFolder = [&](Sandbox& s) {
        createMissingTables(s.program());
        for (const QString& f : templates)
            Sandbox::writeFile(s.program().folders().dataInUse + "/" + f, "edited by the office");
    };
    int total = 0;
    {
        Sandbox s;
        editedFolder(s);
        upgradeSchema(s.program(), [&](int n) { total = n; });
    }
    EXPECT_EQ(total, 9);   // six deletions, two writes, the version

    struct Stop {};
    for (int k = 1; k < total; ++k) {
        SCOPED_TRACE(k);
        Sandbox s;
        editedFolder(s);
        EXPECT_THROW(upgradeSchema(s.program(), [k](int n) { if (n == k) throw Stop{}; }), Stop);
        // The version is the ninth and last operation, so a stop at 1 to 8 comes before it is
        // raised and this run still sees the refresh as due.
        upgradeSchema(s.program());
        for (const QString& f : templates)
            EXPECT_NE(Sandbox::readFile(s.program().folders().dataInUse + "/" + f), "edited by the office")
                << f.toStdString();
        EXPECT_EQ(s.program().settings().readSetting("CONST", "VER3"), "3.0021");
    }
}

TEST(SchemaUpgrade, NarrowerThanProbesOnMissingFieldsAreFalse)
{
    OldLayout layout;
    // A probe asking whether a field is narrower than some width must answer no when the field is
    // absent; otherwise the upgrade would try to widen a field that does not exist.
    layout.drop("CERERI", {"CARTEF", "NR2", "SUBSEMN", "CHITNR"}).drop("URB", {"AA1"});
    Upgraded u(layout);
    int operations = 0;
    upgradeSchema(u.sandbox.program(), [&](int) { ++operations; });
    EXPECT_EQ(operations, 0);
    // The absent field is not added either.
    EXPECT_FALSE(TableLayout::read(tableIn(u.folder, "CERERI")).has("CARTEF"));
}

TEST(SchemaUpgrade, AFieldChangeThatFailsLeavesItsFieldAndTheOthersStillChange)
{
    OldLayout layout = OldLayout::forProbe('H');
    // NRPR is made wide enough to hold a value that its new text type cannot take, so exactly this
    // change has to fail.
    layout.set("AUT", "NRPR", "DECIMAL(20,0)");
    Upgraded u(layout);
    db::Query q;
    // There is no WHERE, so both AUT rows get these values.
    q.sql << "UPDATE \"" + tableIn(u.folder, "AUT") + "\" SET NRPR=1000000000000000000, NRAUT=42";
    q.exec();

    upgradeSchema(u.sandbox.program());
    const TableLayout cereri = TableLayout::read(tableIn(u.folder, "CERERI"));
    const TableLayout aut = TableLayout::read(tableIn(u.folder, "AUT"));
    EXPECT_EQ(cereri.type("CHITNR"), 'C');
    EXPECT_EQ(aut.type("NRPR"), 'N');   // nineteen digits do not fit 16 characters
    // NRAUT is in the same table as the failed field and still changes, as does CHITNR in another
    // table.
    EXPECT_EQ(aut.type("NRAUT"), 'C');
    const auto rows = readRows(tableIn(u.folder, "AUT"));
    // The failed change must not cost the value: all nineteen digits are still there.
    EXPECT_EQ(rows[0]["NRPR"].toString(), "1000000000000000000");
    EXPECT_EQ(rows[0]["NRAUT"].toString(), "42");
    EXPECT_EQ(readRows(tableIn(u.folder, "CERERI"))[0]["CHITNR"].toString(), "555");
}

TEST(SchemaUpgrade, AProgressFileItDidNotWriteIsIgnored)
{
    // None of these texts may be taken as a place to resume from. Each round must still give the
    // full result of an upgrade from the start, and the file must be gone afterwards.
    for (const char* progress : {"7:999", "7:-3", "garbage", "", "0:0"}) {
        SCOPED_TRACE(progress);
        Upgraded u(OldLayout::forProbe('P'));
        Sandbox::writeFile(u.folder + "/Upgrade.pas", progress);
        upgradeSchema(u.sandbox.program());
        expectUpgradedFolder(u.folder, probesOf("PN"), progress);
        EXPECT_FALSE(QFileInfo::exists(u.folder + "/Upgrade.pas"));
    }
}
