/*
 * Checks the period reports from stored request to printed sheet: requests are put into a sandbox,
 * PeriodReport fills the Excel template, and the saved workbook is read back as texts such as
 * "C12=12/05.03.2017" and compared. The fixture's requests are shared by most cases, which add
 * their own where they need ties, odd numbers or long texts. Failures are judged by what they
 * leave behind: messages, log entries, temporary tables and opened files. Two tests run the same
 * work on a data folder and on a PostgreSQL server and demand equal results, one of them for the
 * history list.
 */
#include "reports/PeriodReport.h"

#include "ReportFolder.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/os/MessagePort.h"
#include "platform/os/ProgressPort.h"
#include "platform/xls/Workbook.h"
#include "reports/TemplateExporter.h"
#include "reports/HistoryFilter.h"
#include "database/ChangeLog.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"
#include "support/XlsInterop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Addresses of the fixture requests as the report must print them. kFull has all ten parts; the
// other two have no village and nothing after the street number, so they show that missing parts
// leave no prefix behind.
const QString kFull = QStringLiteral("jud.ALBA comuna Ciugud satul Drambar str.Morii nr.3A bl.B2 sc.1 et.4 ap.12");
const QString kSparse = QStringLiteral("jud.ALBA municipiul Sebes str.Lalelelor nr.7");
const QString kHome = QStringLiteral("jud.SIBIU orasul Cisnadie str.Mare nr.10");

// The exporter and the report are built along with the fixture, before SetUp prepares the folder,
// so what SetUp puts there is not yet available to their constructors.
struct PeriodReportFixture : ::testing::Test {
    Sandbox box;
    TemplateExporter exporter{box.program()};
    PeriodReport report{box.program(), ProgressPort::none(), exporter, reportfolder::townHall()};

    void SetUp() override
    {
        reportfolder::prepare(box.program());
        reportfolder::addFixtureRequests(box.program());
    }
    // Leaves purpose and applicant empty, which means no filter. Both end days belong to the
    // period.
    static PeriodReportRequest march(const char* scope, ReportOrder order = ReportOrder::ByDate)
    {
        PeriodReportRequest r;
        r.scope = QLatin1String(scope);
        r.from = QDate(2017, 3, 1);
        r.to = QDate(2017, 3, 31);
        r.order = order;
        return r;
    }
    // Tables still lying in the temporary folder. produce() gathers the acts in a table there and
    // must remove it whether it succeeds, refuses or throws, so tests expect this list to be empty
    // afterwards.
    QStringList tempTables()
    {
        return QDir(box.program().folders().tempFolder).entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files);
    }
    // Reads the log table itself and gives one string per entry, so contains() on the result asks
    // for an exact entry and not for a part of one.
    QStringList logActions()
    {
        db::Query q;
        q.sql << QStringLiteral("SELECT ACTIUNE FROM ") + quotedTable(tableFile(box.program(), QStringLiteral("Log")));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("ACTIUNE")).asString();
        return out;
    }
};

// The cells of one sheet row, "C12=12/05.03.2017 D12=...".
QString row(const QStringList& cells, int r)
{
    QStringList out;
    // The equals sign ends the row number: for row 1 the pattern takes "A1=" but not "A11=". Only
    // columns A to Z are matched.
    const QRegularExpression ref(QStringLiteral("^[A-Z]%1=").arg(r));
    for (const QString& c : cells)
        if (ref.match(c).hasMatch())
            out << c;
    return out.join(QLatin1Char(' '));
}

// Column C of the data rows from `first` on: the numbers as printed.
QStringList numbers(const QStringList& cells, int first)
{
    QStringList out;
    // A "#" marks a numeric cell, and data rows carry their running number in column A, as in
    // "A11=#1". The walk therefore stops at the blank row after the data and never reaches the
    // signature line.
    for (int r = first; !row(cells, r).isEmpty() && row(cells, r).contains(QStringLiteral("A%1=#").arg(r)); ++r)
        for (const QString& c : cells)
            if (c.startsWith(QStringLiteral("C%1=").arg(r)))
                out << c.mid(c.indexOf(QLatin1Char('=')) + 1);
    // Cuts after the first equals sign: "C11=7/01.03.2017" gives "7/01.03.2017".
    return out;
}

} // namespace

TEST_F(PeriodReportFixture, PermitReportRowsCellByCell)
{
    const QString file = report.produce(march("AC"));
    // With no path given, the report goes into the program folder under the name for index 0.
    ASSERT_EQ(file, TemplateExporter::reportName(box.program().folders().programFolder, 0));
    EXPECT_EQ(box.shell.opened, QStringList{file});
    EXPECT_TRUE(box.messages.messages.isEmpty());

    const QStringList cells = xlsinterop::cells(file);
    EXPECT_EQ(row(cells, 1), QStringLiteral("A1=PRIMARIA C1=Sebes"));
    EXPECT_EQ(row(cells, 2), QStringLiteral("A2=JUDETUL C2=ALBA"));
    EXPECT_EQ(row(cells, 6), QStringLiteral("A6=in perioada 01.03.2017 - 31.03.2017"));
    // Ordered by date; the town hall on every row; no value gives an empty cell.
    EXPECT_EQ(row(cells, 11), QStringLiteral("A11=#1 B11=Sebes C11=7/01.03.2017 D11=POPESCU ION E11=%1 F11=extindere G11=%1 "
                                             "H11=#2000 I11=aprobata").arg(kHome));
    EXPECT_EQ(row(cells, 12), QStringLiteral("A12=#2 B12=Sebes C12=12/05.03.2017 D12=POPESCU ION E12=%1 F12=construire casa "
                                             "G12=%2 H12=#150000.5 I12=in lucru J12=arh. RADU").arg(kHome, kFull));
    // This permit has no value, so there is no H cell at all; a zero would have read "H13=#0".
    EXPECT_EQ(row(cells, 13), QStringLiteral("A13=#3 B13=Sebes C13=3/20.03.2017 D13=IONESCU ANA E13=%1 F13=extindere G13=%1 "
                                             "I13=aprobata").arg(kSparse));
    // Neither the undated permit, the demolition permit, the April permit
    // nor the certificates; the pattern row is gone.
    EXPECT_EQ(row(cells, 14), QString());
    // The signature line is pushed down by the inserted rows and keeps one blank row above it:
    // three permits fill rows 11 to 13, so it lands on 15. The single certificate of the next test
    // fills row 10 and puts it on 12.
    EXPECT_EQ(row(cells, 15), QStringLiteral("F15=DIRECTOR,"));

    EXPECT_TRUE(logActions().contains(QStringLiteral("Generare Raport AC")));
    EXPECT_TRUE(tempTables().isEmpty());

    // LibreOffice reads the same rows.
    const QStringList lo = reportfolder::libreOfficeRows(file, 11, box.path(QStringLiteral("lo")));
    // Must stop the test here when rows are missing, because the lines below index up to lo[2].
    ASSERT_GE(lo.size(), 3);
    // Amounts come back in their displayed format, quoted because of the thousands comma. The
    // comma at the end stands for the empty column J. The std::string form lets a failed
    // comparison print readable text.
    EXPECT_EQ(lo[0].toStdString(), QStringLiteral("1,Sebes,7/01.03.2017,POPESCU ION,%1,extindere,%1,\"2,000.00\",aprobata,").arg(kHome).toStdString());
    EXPECT_EQ(lo[1].toStdString(), QStringLiteral("2,Sebes,12/05.03.2017,POPESCU ION,%1,construire casa,%2,\"150,000.50\",in lucru,arh. RADU")
                                       .arg(kHome, kFull).toStdString());
    EXPECT_EQ(lo[2].toStdString(), QStringLiteral("3,Sebes,3/20.03.2017,IONESCU ANA,%1,extindere,%1,,aprobata,").arg(kSparse).toStdString());
}

TEST_F(PeriodReportFixture, CertificateReportRowsCellByCell)
{
    const QString file = report.produce(march("CU"));
    const QStringList cells = xlsinterop::cells(file);
    EXPECT_EQ(row(cells, 5), QStringLiteral("A5=SITUATIA CERTIFICATELOR DE URBANISM EMISE"));
    // The fixture also has a permit numbered 12/05.03.2017, for another applicant; only the
    // certificate may appear here. The certificate data starts at row 10, one row higher than the
    // permits.
    EXPECT_EQ(row(cells, 10), QStringLiteral("A10=#1 B10=Sebes C10=12/05.03.2017 D10=MARIN ELENA E10=%1 F10=vanzare G10=%2")
                                  .arg(kHome, kFull));
    EXPECT_EQ(row(cells, 11), QString());
    EXPECT_EQ(row(cells, 12), QStringLiteral("F12=DIRECTOR,"));
    EXPECT_TRUE(logActions().contains(QStringLiteral("Generare Raport CU")));
    const QStringList lo = reportfolder::libreOfficeRows(file, 10, box.path(QStringLiteral("lo")));
    ASSERT_FALSE(lo.isEmpty());
    EXPECT_EQ(lo[0].toStdString(), QStringLiteral("1,Sebes,12/05.03.2017,MARIN ELENA,%1,vanzare,%2,").arg(kHome, kFull).toStdString());
}

TEST_F(PeriodReportFixture, OrderPeriodAndFiltersChooseTheRows)
{
    struct Case {
        const char* name;
        const char* scope;
        QDate from, to;
        QString scopt, subsemn;
        ReportOrder order;
        QStringList expected;
    };
    const QDate first(2017, 3, 1), last(2017, 3, 31), fifth(2017, 3, 5);
    // By number the order is 3, 7, 12, which is numeric: as text, 12 would come first. The one-day
    // cases show that both ends are included, and "both" that the two filters must hold together.
    const Case cases[] = {
        {"by number", "AC", first, last, {}, {}, ReportOrder::ByNumber, {"3/20.03.2017", "7/01.03.2017", "12/05.03.2017"}},
        {"by date", "AC", first, last, {}, {}, ReportOrder::ByDate, {"7/01.03.2017", "12/05.03.2017", "3/20.03.2017"}},
        {"one day", "AC", fifth, fifth, {}, {}, ReportOrder::ByDate, {"12/05.03.2017"}},
        {"one day, certificates", "CU", fifth, fifth, {}, {}, ReportOrder::ByDate, {"12/05.03.2017"}},
        {"purpose", "AC", first, last, QStringLiteral("extindere"), {}, ReportOrder::ByDate, {"7/01.03.2017", "3/20.03.2017"}},
        {"applicant", "AC", first, last, {}, QStringLiteral("POPESCU ION"), ReportOrder::ByNumber, {"7/01.03.2017", "12/05.03.2017"}},
        {"both", "AC", first, last, QStringLiteral("extindere"), QStringLiteral("POPESCU ION"), ReportOrder::ByDate, {"7/01.03.2017"}},
        // A quote in a chosen text is a value, never a piece of the statement.
        {"quoted purpose", "AC", first, last, QStringLiteral("x\" OR B.SCOPT<>\"x"), {}, ReportOrder::ByDate, {}},
        {"quoted applicant", "AC", first, last, {}, QStringLiteral("\" OR \"1\"=\"1"), ReportOrder::ByDate, {}},
        {"nothing in the period", "AC", QDate(2016, 1, 1), QDate(2016, 12, 31), {}, {}, ReportOrder::ByDate, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the March request and replaces the period and filters, so one report object
        // serves the cases one after another and must carry nothing over between them.
        PeriodReportRequest r = march(c.scope, c.order);
        r.from = c.from;
        r.to = c.to;
        r.scopt = c.scopt;
        r.subsemn = c.subsemn;
        const QString file = report.produce(r);
        // A period without acts, or a filter that matches none, still gives a file: the headings
        // and the period line are written and only the data rows are missing.
        ASSERT_FALSE(file.isEmpty());
        const QStringList cells = xlsinterop::cells(file);
        // The first data row depends on the template: 11 for permits, 10 for certificates.
        EXPECT_EQ(numbers(cells, QLatin1String(c.scope) == QLatin1String("AC") ? 11 : 10), c.expected);
        EXPECT_TRUE(cells.contains(QStringLiteral("A6=in perioada %1 - %2")
                                       .arg(c.from.toString(QStringLiteral("dd.MM.yyyy")), c.to.toString(QStringLiteral("dd.MM.yyyy")))));
    }
    EXPECT_TRUE(tempTables().isEmpty());
}

TEST_F(PeriodReportFixture, OnlyNumberedActsAreReportedAndLetteredNumbersKeepTheirText)
{
    // The entry form dates every request on its day and leaves the number 0
    // or blank until the act is issued.
    const QString ac = QStringLiteral("Autorizatie de construire");
    const QString cu = QStringLiteral("Certificat de urbanism");
    // Permit numbers are text and certificate numbers numeric, so "not yet issued" has four forms
    // to cover: "0" and an empty text for permits, 0 and null for certificates.
    struct Added {
        int id;
        QString type, nraut;
        QVariant nrcert;
        QDate date;
    };
    const QDate tenth(2017, 3, 10);
    // Requests 20, 21, 25 and 26 carry a date but no number and must stay out of the report; 22,
    // 23, 24 and 27 must appear.
    const Added added[] = {
        {20, ac, QStringLiteral("0"), {}, tenth},
        {21, ac, QString(), {}, tenth},
        {22, ac, QStringLiteral("12/B"), {}, tenth},
        {23, ac, QStringLiteral("12/A"), {}, QDate(2017, 3, 11)},
        {24, ac, QStringLiteral("A5"), {}, tenth},
        {25, cu, QString(), 0, tenth},
        {26, cu, QString(), {}, tenth},
        {27, cu, QString(), 100, tenth},
    };
    for (const Added& a : added) {
        // A new request each turn, so no number or date carries over from the one before. Only the
        // date that belongs to the type is set.
        reportfolder::Request r;
        r.id = a.id;
        r.type = a.type;
        r.subsemn = QStringLiteral("NOU %1").arg(a.id);
        r.nraut = a.nraut;
        r.nrcert = a.nrcert;
        (a.type == ac ? r.dataaut : r.datacert) = a.date;
        reportfolder::add(box.program(), r);
    }
    struct Case {
        const char* scope;
        ReportOrder order;
        QStringList expected;
    };
    // Numbers sort by their leading digits and then by the rest: 12, 12/A, 12/B, even though 12/A
    // is dated a day after 12/B. A5 has no leading digits and comes first. On 10.03 it also
    // precedes 12/B, since equal dates fall back to the number. For certificates, 12 before 100
    // shows a numeric order.
    const Case cases[] = {
        {"AC",
         ReportOrder::ByNumber,
         {"A5/10.03.2017", "3/20.03.2017", "7/01.03.2017", "12/05.03.2017", "12/A/11.03.2017", "12/B/10.03.2017"}},
        {"AC",
         ReportOrder::ByDate,
         {"7/01.03.2017", "12/05.03.2017", "A5/10.03.2017", "12/B/10.03.2017", "12/A/11.03.2017", "3/20.03.2017"}},
        {"CU", ReportOrder::ByNumber, {"12/05.03.2017", "100/10.03.2017"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        const QStringList cells = xlsinterop::cells(report.produce(march(c.scope, c.order)));
        EXPECT_EQ(numbers(cells, QLatin1String(c.scope) == QLatin1String("AC") ? 11 : 10), c.expected);
    }
}

// Equal numbers follow their dates and equal dates their numbers, whatever
// order the rows lie in on disk: each later row here would come out first.
TEST_F(PeriodReportFixture, TiesAreBrokenByTheOtherKey)
{
    const QString ac = QStringLiteral("Autorizatie de construire");
    // One request object is changed and added three times, so a field that is not set again keeps
    // its value: request 12 still has the type and the number 7 of request 11.
    reportfolder::Request r;
    r.id = 11; r.type = ac; r.subsemn = QStringLiteral("TARZIU"); r.nraut = QStringLiteral("7"); r.dataaut = QDate(2017, 3, 25);
    reportfolder::add(box.program(), r);
    r.id = 12; r.subsemn = QStringLiteral("DEVREME"); r.dataaut = QDate(2017, 3, 2);
    reportfolder::add(box.program(), r);
    r.id = 13; r.subsemn = QStringLiteral("ACEEASI ZI"); r.nraut = QStringLiteral("2"); r.dataaut = QDate(2017, 3, 5);
    reportfolder::add(box.program(), r);
    // With the fixture's 7/01.03.2017 there are three permits numbered 7, to be put in date order.
    // On 05.03 there are two, 2 and 12, to be put in number order.
    const struct {
        ReportOrder order;
        QStringList expected;
    } cases[] = {
        {ReportOrder::ByNumber,
         {"2/05.03.2017", "3/20.03.2017", "7/01.03.2017", "7/02.03.2017", "7/25.03.2017", "12/05.03.2017"}},
        {ReportOrder::ByDate,
         {"7/01.03.2017", "7/02.03.2017", "2/05.03.2017", "12/05.03.2017", "3/20.03.2017", "7/25.03.2017"}},
    };
    for (const auto& c : cases) {
        const QString file = report.produce(march("AC", c.order));
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(numbers(xlsinterop::cells(file), 11), c.expected) << (c.order == ReportOrder::ByDate ? "by date" : "by number");
    }
}

TEST_F(PeriodReportFixture, TemplateThatCannotBeReadIsToldBeforeAnythingIsBuilt)
{
    // Taken from the report itself, so the test damages exactly the file that produce() will open.
    const QString tpl = report.templatePath(QStringLiteral("AC"));
    struct Case { const char* name; QByteArray content; bool present; const char* says; };
    const Case cases[] = {
        {"missing", {}, false, "Lipseste modelul de raport "},
        {"damaged", QByteArray("nu este un registru de calcul").repeated(40), true, "Modelul de raport "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The template is removed in both cases; the damaged one is then written anew as plain
        // text that is no workbook.
        QFile::remove(tpl);
        if (c.present)
            Sandbox::writeFile(tpl, c.content);
        box.messages.messages.clear();
        EXPECT_TRUE(report.produce(march("AC")).isEmpty());
        ASSERT_EQ(box.messages.messages.size(), 1);
        EXPECT_EQ(box.messages.messages[0].title, QStringLiteral("Raport"));
        // The path must follow the wording directly, so the clerk learns which file to restore.
        EXPECT_TRUE(box.messages.messages[0].text.startsWith(QLatin1String(c.says) + tpl)) << box.messages.lastText().toStdString();
        EXPECT_EQ(box.messages.messages[0].kind, msg::Error);
    }
    // The template is checked first, so a refusal leaves no log entry, no temporary table and no
    // report file.
    EXPECT_FALSE(logActions().contains(QStringLiteral("Generare Raport AC")));
    EXPECT_TRUE(tempTables().isEmpty());
    EXPECT_TRUE(box.shell.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(TemplateExporter::reportName(box.program().folders().programFolder, 0)));
}

TEST_F(PeriodReportFixture, EngineFailureLeavesNoTemporaryTable)
{
    // Takes away a table the report reads, so the failure comes from the engine and not from a
    // check made beforehand.
    ASSERT_TRUE(QFile::remove(tableFile(box.program(), QStringLiteral("Aut"))));
    // An engine failure is passed on to the caller as an exception, unlike a bad template, which
    // is told in a message and gives an empty name. The temporary table must be gone even when the
    // function is left this way.
    EXPECT_THROW(report.produce(march("AC")), os::Failure);
    EXPECT_TRUE(tempTables().isEmpty());
    EXPECT_TRUE(box.shell.opened.isEmpty());
}

TEST_F(PeriodReportFixture, NoFreeTemporaryNameIsToldAndNothingIsWritten)
{
    // Folder permissions do not stop root, so the names would be freed and the case could not
    // arise.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes any file";
    const QString temp = box.program().folders().tempFolder;
    // Takes the thousand names RapAC0 to RapAC999. Removing write permission from the folder then
    // keeps these files from being deleted, as deleting needs write access to the folder and not
    // to the file.
    for (int n = 0; n <= 999; ++n)
        Sandbox::writeFile(temp + QStringLiteral("/RapAC%1.dbf").arg(n), "x");
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::ExeOwner);
    const QString file = report.produce(march("AC"));
    // Given back before the checks, so that the folder can be cleaned up even if one of them ends
    // the test.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(file.isEmpty());
    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_EQ(box.messages.messages[0].title, QStringLiteral("Raport"));
    EXPECT_EQ(box.messages.messages[0].text,
              QStringLiteral("Nu pot scrie in ") + box.program().folders().programFolder + QLatin1Char('!'));
    EXPECT_FALSE(logActions().contains(QStringLiteral("Generare Raport AC")));
}

TEST(ReportAddress, TenPartsWithPrefixesAndBlanksLeftOut)
{
    // The order of the parts is fixed: county, kind of place, place, village, street, number, and
    // four more ending with "ap.". The kind and the place get no prefix of their own.
    struct Case { QStringList parts; QString expected; };
    // Parts are trimmed, and one that is only blanks is dropped with its prefix: " ALBA " and " 5"
    // give "jud.ALBA" and "ap.5". A typed prefix counts only as a word of its own, so "Sat
    // Rachita" stays as it is while "Satu Mare" becomes "satul Satu Mare" and "nrx" becomes
    // "nr.nrx".
    const Case cases[] = {
        {{"ALBA", "comuna", "X", "", "Y", "3", "", "", "", ""}, "jud.ALBA comuna X str.Y nr.3"},
        {{"ALBA", "comuna", "Ciugud", "Drambar", "Morii", "3A", "B2", "1", "4", "12"},
         "jud.ALBA comuna Ciugud satul Drambar str.Morii nr.3A bl.B2 sc.1 et.4 ap.12"},
        {{" ALBA ", "", "Sebes", " ", "  Mare", "", "", "", "", " 5"}, "jud.ALBA Sebes str.Mare ap.5"},
        {{"", "", "", "", "", "", "", "", "", ""}, ""},
        {{"", "", "", "", "", "", "", "", "", "2"}, "ap.2"},
        // A prefix the clerk typed is not written twice, whatever its case and diacritics.
        {{"Jud. Alba", "", "Sebes", "Sat Rachita", "Str. Horea", "NR. 5", "bloc A", "Sc.1", "etaj 2", "Ap. 3"},
         "Jud. Alba Sebes Sat Rachita Str. Horea NR. 5 bloc A Sc.1 etaj 2 Ap. 3"},
        {{"Jude\u021Bul Alba", "", "", "Satu Mare", "Stradela Morii", "nrx", "", "", "", ""},
         "Jude\u021Bul Alba satul Satu Mare str.Stradela Morii nr.nrx"},
        {{"", "", "", "", "STRADA Mare", "", "", "", "", ""}, "STRADA Mare"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composeAddress(c.parts), c.expected) << c.parts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reportNumber(QStringLiteral("12"), QDate(2017, 3, 5)), QStringLiteral("12/05.03.2017"));
}

TEST_F(PeriodReportFixture, RowsGrowWithTheirWrappedTextsAndNothingOverprintsInLibreOffice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // One permit with long texts for applicant, purpose and both addresses, so that several
    // columns wrap in the same row.
    reportfolder::Request r;
    r.id = 40;
    r.type = QStringLiteral("Autorizatie de construire");
    r.subsemn = QStringLiteral("SOCIETATEA COMERCIALA DE CONSTRUCTII SI AMENAJARI TERITORIALE TRANSILVANIA SRL");
    r.scopt = QStringLiteral(
        "construire locuinta unifamiliala P+1E+M, anexe gospodaresti, imprejmuire si racorduri la utilitati");
    r.works = QStringList{"ALBA", "comuna", "Ciugud", "Drambar", "Strada Lunga a Morii de Apa de langa Biserica",
                          "123A", "B2",     "1",      "4",       "12"};
    r.domicile = r.works;
    // The number and the March date are needed for the permit to be reported at all; without them
    // the test would print a sheet that lacks the long row.
    r.nraut = QStringLiteral("15");
    r.dataaut = QDate(2017, 3, 15);
    reportfolder::add(box.program(), r);
    const QString pdf =
        xlsinterop::soffice(report.produce(march("AC")), QStringLiteral("pdf"), box.path(QStringLiteral("lo")));
    ASSERT_FALSE(pdf.isEmpty());

    // Every word LibreOffice printed, with its box: no two may cover each other.
    QProcess p;
    // With -bbox pdftotext writes each word with the corners of its box, and the final "-" sends
    // the result to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString page = QString::fromUtf8(p.readAllStandardOutput());
    // The groups are left, top, right, bottom and the word itself; the text group stops at the
    // next tag.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    struct Box {
        double x0, y0, x1, y1;
        QString text;
    };
    std::vector<Box> boxes;
    for (auto m = word.globalMatch(page); m.hasNext();) {
        const auto w = m.next();
        boxes.push_back({w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                         w.captured(4).toDouble(), w.captured(5)});
    }
    // If the pattern matched nothing, the pair check below would pass without comparing anything.
    ASSERT_GT(boxes.size(), 100u);
    // Words are joined with blanks in the order printed, so a phrase can be found even where it
    // wraps over two lines.
    const QString printed = [&] {
        QString all;
        for (const Box& b : boxes)
            all += b.text + QLatin1Char(' ');
        return all;
    }();
    // These words end the applicant's name and lie deep in the address, so they would be missing
    // if the row were too low and its text cut off.
    EXPECT_TRUE(printed.contains(QStringLiteral("TRANSILVANIA SRL")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Biserica nr.123A")));
    // Each pair is compared once, as j starts after i.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            // The shared width and height of two boxes, negative when they lie apart: spans 10 to
            // 20 and 18 to 30 share 20 - 18 = 2, while 10 to 20 and 25 to 30 give -5.
            const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
            const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            // Lines of one cell touch by their leading; text printed over
            // other text covers half its height.
            const double lineHeight = std::min(a.y1 - a.y0, b.y1 - b.y0);
            // Both directions must overlap for a fault. Of two words 10 high, a shared height of 3
            // is accepted and one of 6 is not; a shared width up to 0.5 is taken as mere touching.
            EXPECT_FALSE(w > 0.5 && h > lineHeight / 2)
                << "\"" << a.text.toStdString() << "\" overprints \"" << b.text.toStdString() << "\"";
        }
}

// The same reports from an office on the test's PostgreSQL server: the acts
// are read there and gathered into the local report table, so every cell of
// both sheets is what the data folder gives.
TEST(PeriodReportOnAServer, EveryCellAsFromTheDataFolder)
{
    PRM_REQUIRE_PG(pg);
    // The two server tests ask for databases under different names, so the requests here and the
    // log entries there do not mix.
    const QString address = pg->freshDatabase(QStringLiteral("reports"));
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    Sandbox folder, server;
    // Connected before the loop below fills both sandboxes, so that the second one's tables are
    // created on the server.
    server.program().engine().connectServer(address, server.program().folders().dataInUse);
    for (Sandbox* box : {&folder, &server}) {
        reportfolder::prepare(box->program());
        reportfolder::addFixtureRequests(box->program());
    }
    // Shows that the server's sandbox put no tables in its data folder; otherwise the comparison
    // below would set one folder against another.
    EXPECT_TRUE(QDir(server.program().folders().dataInUse).entryList({QStringLiteral("*.dbf")}, QDir::Files).isEmpty());
    for (const char* scope : {"AC", "CU"}) {
        for (ReportOrder order : {ReportOrder::ByDate, ReportOrder::ByNumber}) {
            SCOPED_TRACE(scope);
            PeriodReportRequest r;
            r.scope = QLatin1String(scope);
            // The whole year, so acts outside March, such as the April permit, are compared too.
            r.from = QDate(2017, 1, 1);
            r.to = QDate(2017, 12, 31);
            r.order = order;
            QStringList sheets;
            // The order of this loop fixes the meaning of the list: sheets[0] is from the folder
            // and sheets[1] from the server.
            for (Sandbox* box : {&folder, &server}) {
                TemplateExporter exporter{box->program()};
                PeriodReport report{box->program(), ProgressPort::none(), exporter, reportfolder::townHall()};
                // The same path is written again for each scope and order, so the cells are read
                // before the next report replaces them.
                const QString file = report.produce(r, box->path(QStringLiteral("out.xls")));
                ASSERT_FALSE(file.isEmpty());
                sheets << xlsinterop::cells(file).join(QLatin1Char('\n'));
            }
            EXPECT_EQ(sheets[1].toStdString(), sheets[0].toStdString());
            // Two empty reports would be equal too; a slash, as in "12/05.03.2017", shows that
            // acts were printed.
            EXPECT_TRUE(sheets[0].contains(QStringLiteral("/"))) << "the period has acts";
        }
    }
}

// The history viewer's narrowing on both backends: the same entries, newest
// first, for a text in any case, a period, and both.
TEST(HistoryOnAServer, TheSameEntriesAsFromTheDataFolder)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase(QStringLiteral("history"));
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    Sandbox folder, server;
    server.program().engine().connectServer(address, server.program().folders().dataInUse);
    // Chosen for the filters below: a name in two spellings, and a text with % and _, which are
    // wildcards in an SQL LIKE.
    const char* const actions[] = {"Adaugare Certificat de urbanism - POPESCU ION", "Pornire program",
                                   "Modificare Autorizatie de construire - Popescu Ana", "Stergere Certificat de urbanism - 50%_X",
                                   "Modificare Setari."};
    for (Sandbox* box : {&folder, &server}) {
        createMissingTables(box->program());
        // "elena" is in none of the action texts, so the filter with that word can find entries
        // only through the user who made them.
        box->program().currentUser = QStringLiteral("ELENA");
        for (int day = 0; day < 3; ++day) {
            // The clock stands still for the five entries of a day, so their order cannot come
            // from the time alone and must still agree on both backends.
            box->clock.at = QDateTime(QDate(2026, 3, 10).addDays(day), QTime(9, 0));
            for (const char* a : actions)
                writeLog(box->program(), QLatin1String(a));
        }
    }
    // In turn: no narrowing, a text in another case, a text with wildcard characters, a text
    // within a single day, and a period with a start but no end.
    const history::HistoryFilter filters[] = {
        {},
        {QStringLiteral("popescu"), {}, {}},
        {QStringLiteral("50%_"), {}, {}},
        {QStringLiteral("elena"), QDate(2026, 3, 11), QDate(2026, 3, 11)},
        {QString(), QDate(2026, 3, 12), {}},
    };
    for (const history::HistoryFilter& f : filters) {
        SCOPED_TRACE(f.text.toStdString());
        QStringList seen[2];
        int i = 0;
        for (Sandbox* box : {&folder, &server}) {
            const history::HistoryStatement st = history::filteredHistory(box->program(), f);
            // The query is bound to the engine of its own sandbox, so the same loop reads the
            // folder first and the server second.
            db::Query q(box->program().engine());
            q.sql = st.sql;
            q.params = st.params;
            // The values travel apart from the statement and must be set together with it, before
            // the query is opened.
            q.open();
            for (; !q.eof(); q.next())
                seen[i] << q.fieldByName(QStringLiteral("IDLOG")).asString() + QLatin1Char(' ') +
                               q.fieldByName(QStringLiteral("DATAL")).asString() + QLatin1Char(' ') +
                               q.fieldByName(QStringLiteral("ACTIUNE")).asString();
            ++i;
        }
        // Entries are compared as lists, so a different order fails as well as a different entry;
        // the number in front tells apart entries with the same text.
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_FALSE(seen[0].isEmpty());
    }
}

// A period whose acts the sheet cannot hold is refused as the acts are
// gathered, before any is written: the clerk is told how many there are and
// how many fit, and no report or temporary table is left. The March permit
// report has three acts; the template is filled down to leave room for
// three, then for two.
TEST_F(PeriodReportFixture, AReportTheSheetCannotHoldIsRefusedBeforeItIsWritten)
{
    const QString templateFile = report.templatePath(QStringLiteral("AC"));
    // Read once and kept in memory, because the loop saves over the template file; each case then
    // starts from a copy of the original.
    const xls::Workbook shipped = xls::Workbook::open(templateFile);
    const struct {
        int lastUsedRow;
        bool written;
    } cases[] = {{xls::Sheet::kMaxRows - 3, true}, {xls::Sheet::kMaxRows - 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastUsedRow);
        xls::Workbook filled = shipped;
        // One text far down is enough to make that row used. The acts push it further, so the room
        // is kMaxRows minus its row: 3 in the first case, exactly enough for the three acts, and 2
        // in the second.
        filled.sheet(0).setText(c.lastUsedRow, 1, QStringLiteral("jos"));
        filled.save(templateFile);
        box.messages.messages.clear();
        const QString out = box.path(QStringLiteral("out-%1.xls").arg(c.lastUsedRow));
        const QString file = report.produce(march("AC"), out);
        // Each case has a file name of its own, so the report written by the first cannot be taken
        // for one from the second.
        EXPECT_EQ(QFile::exists(out), c.written);
        EXPECT_TRUE(tempTables().isEmpty());
        if (c.written) {
            EXPECT_EQ(file, out);
            EXPECT_TRUE(box.messages.messages.isEmpty());
            EXPECT_EQ(numbers(xlsinterop::cells(out), 11), (QStringList{"7/01.03.2017", "12/05.03.2017", "3/20.03.2017"}));
            continue;
        }
        EXPECT_TRUE(file.isEmpty());
        ASSERT_EQ(box.messages.messages.size(), 1);
        const RecordedMessage& m = box.messages.messages.first();
        EXPECT_EQ(m.title, QStringLiteral("Raport"));
        EXPECT_EQ(m.kind, msg::Error);
        // The number of acts found and the number of rows that fit are both told, so the clerk can
        // see how far the period must be shortened.
        EXPECT_TRUE(m.text.contains(QStringLiteral("are 3 acte"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("loc pentru 2 randuri"))) << m.text.toStdString();
    }
}
