// "Listeaza" of the registry: the documents of the request under the cursor.
#include "registry/RegistryFixture.h"

#include "admin/TownHallSettings.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "startup/Payloads.h"

#include "support/XlsInterop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// A file that cannot be opened reads as empty, so the contains() checks on it fail.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A certificate template as LibreOffice writes one: a page header and
// footer, a numbered first paragraph, a footnote and a table. The fonts
// declare no Central European code page.
const char* const kOfficeTemplate = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/></text:list-style>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin="2cm"/>
   <style:header-style/><style:footer-style/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p>ANTETUL PRIMARIEI DE PROBA</text:p></style:header>
   <style:footer><text:p>SUBSOLUL PAGINII DE PROBA</text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:list text:style-name="L1"><text:list-item><text:p>CERTIFICAT DE URBANISM Nr. [NrCert] din [DataCert]</text:p></text:list-item></text:list>
  <text:p>Solicitant: [Subsemn]<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation>
   <text:note-body><text:p>Nota documentului</text:p></text:note-body></text:note></text:p>
  <table:table table:name="T1"><table:table-column table:number-columns-repeated="2"/>
   <table:table-row><table:table-cell><text:p>str. [Strada2]</text:p></table:table-cell>
   <table:table-cell><text:p>Carte funciara [Cartef]</text:p></table:table-cell></table:table-row></table:table>
  <text:p>Judetul [DENJUDET], [DENPRIMARIE], intocmit de [Intocmit].</text:p>
 </office:text></office:body>
</office:document>
)XML";

// Sets up what the issued documents draw on: the town hall's details, the installed files and a
// current user. The tests then trigger the menu actions and look at the file handed to the shell,
// its text and the line written to the log.
class DocumentMenu : public RegistryTest {
public:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The town is stored as "Sebes", while the documents are expected to show it in capitals.
        writeTownHall(s.program().settings(), {QStringLiteral("Ion Pop"), QStringLiteral("Ana Rus"), QStringLiteral("Dan Marin"),
                                               0, QStringLiteral("Sebes")});
        // The settings were written behind the object's back, so it has to read them again before
        // the form uses it.
        townHall.load();
        Payloads::writeInstalledFiles(s.program());
        s.program().currentUser = QStringLiteral("ELENA");
    }
    // Returns the ACTIUNE of each log row in the order the query gives them, or an empty list for
    // an empty log. Callers count or filter the texts, so other entries in the log do not disturb
    // them.
    QStringList logActions()
    {
        db::Query q;
        q.sql << QStringLiteral("SELECT ACTIUNE FROM ") + quotedTable(tableFile(s.program(), QStringLiteral("Log")));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("ACTIUNE")).asString();
        return out;
    }
};

} // namespace

// Issues two documents for the same request. The certificate is kept under the request's id in the
// data folder, the other one goes to a file whose name starts with "List", and each opens in the
// shell and leaves a log line.
TEST_F(DocumentMenu, TheCertificateOfTheCurrentRequestIsIssuedKeptAndLogged)
{
    addRequests({{1, 10, QDate(2026, 3, 1), QStringLiteral("Autorizatie de construire"), "POPESCU ION", "Strada Mare", "CF 1",
                  "ELENA", "", ""},
                 {2, 11, QDate(2026, 3, 2), QStringLiteral("Certificat de urbanism"), "IONESCU ANA", "str. Morii", "CF 200/1",
                  "ELENA", "", ""}});
    addCertificates({{2, "77", QDate(2026, 3, 10)}});
    inRegistry([this] {
        // The cursor starts on the last request, which is the one with a certificate, so no row is
        // clicked.
        ASSERT_EQ(currentId(), 2);
        auto* list = control<QPushButton>("ListBut");
        QMenu* menu = list->menu();
        ASSERT_NE(menu, nullptr);
        // Actions are looked up by object name, which stays the same when the visible text is
        // reworded.
        QAction* act = menu->findChild<QAction*>(QStringLiteral("ListCert"));
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->text(), QStringLiteral("Certificat de Urbanism"));
        // trigger() runs the action's handler without opening the menu.
        act->trigger();
        menu->findChild<QAction*>(QStringLiteral("ListAviz"))->trigger();
    });
    // Named after the id, 2, and not after the request number, 11, or the certificate number, 77.
    const QString kept = s.program().folders().dataInUse + QStringLiteral("/2.rtf");
    ASSERT_TRUE(QFileInfo::exists(kept));
    const QByteArray rtf = readAll(kept);
    EXPECT_TRUE(rtf.contains("CERTIFICAT DE URBANISM"));
    EXPECT_TRUE(rtf.contains("IONESCU ANA"));
    EXPECT_TRUE(rtf.contains("PRIM\\'c3RIA SEBES")) << "the town hall of the administration dialog, in capitals";
    EXPECT_TRUE(rtf.contains("JUDE\\'deUL ALBA"));
    // The paths are recorded in the order of the two triggers, the certificate first.
    ASSERT_EQ(s.shell.opened.size(), 2);
    EXPECT_EQ(s.shell.opened[0], kept);
    EXPECT_TRUE(QFileInfo(s.shell.opened[1]).fileName().startsWith(QStringLiteral("List")));
    EXPECT_TRUE(readAll(s.shell.opened[1]).contains("SOLICITARE DE AVIZ"));
    // The logged text carries the request's type and applicant, not the document chosen in the
    // menu, so both documents leave the same line and the count is 2.
    EXPECT_EQ(logActions().count(QStringLiteral("Listare Certificat de urbanism - IONESCU ANA")), 2);
}

// Uses a request that is no certificate, in a row other than the starting one, to show that the
// slip depends on neither.
TEST_F(DocumentMenu, TheRegistrationSlipOfAnyRowNamesTheOfficeAndThePage)
{
    townHall.saveStatusPageAddress(QStringLiteral("https://stare.primaria-sebes.ro/"));
    addRequests({{1, 10, QDate(2026, 3, 1), QStringLiteral("Autorizatie de construire"), "POPESCU ION", "Strada Mare", "CF 1",
                  "ELENA", "", ""},
                 {2, 11, QDate(2026, 3, 2), QStringLiteral("Certificat de urbanism"), "IONESCU ANA", "str. Morii", "CF 200/1",
                  "ELENA", "", ""}});
    inRegistry([this] {
        clickRow(0);
        ASSERT_EQ(currentId(), 1);
        QAction* slip = control<QPushButton>("ListBut")->menu()->findChild<QAction*>(QStringLiteral("ListDovada"));
        ASSERT_NE(slip, nullptr);
        EXPECT_EQ(slip->text(), QStringLiteral("Dovada inregistrare"));
        slip->trigger();
    });
    ASSERT_EQ(s.shell.opened.size(), 1);
    EXPECT_TRUE(QFileInfo(s.shell.opened[0]).fileName().startsWith(QStringLiteral("Dovada")));
    EXPECT_EQ(logActions().count(QStringLiteral("Listare Dovada inregistrare - POPESCU ION")), 1);
    // The checks above need no outside tool, so they run before the skip; only the printed text
    // depends on pdftotext.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    QProcess text;
    // "-" as the output name makes pdftotext write to standard output, where the test reads it.
    text.start(QStringLiteral("pdftotext"), {s.shell.opened[0], QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The slip shows the request number 10, not the id 1, and the date 2026-03-01 as 01.03.2026.
    // Here the headings are expected without diacritics, unlike in the RTF certificate.
    for (const char* shown : {"PRIMARIA SEBES", "JUDETUL ALBA", "Cererea nr. 10 din 01.03.2026", "POPESCU ION",
                              "https://stare.primaria-sebes.ro"})
        EXPECT_TRUE(printed.contains(QLatin1String(shown))) << shown << " not in:\n" << printed.toStdString();
}

TEST_F(DocumentMenu, AnEmptyListIssuesNothing)
{
    // No request was added, so there is no current row. The methods are called directly, without
    // going through the menu.
    inRegistry([this] {
        registry.issueDocument(0);
        registry.issueSlip();
    });
    EXPECT_TRUE(s.shell.opened.isEmpty());
    // Filtered by "Listare", so log entries of another kind would not fail the test.
    EXPECT_TRUE(logActions().filter(QStringLiteral("Listare")).isEmpty());
}

// Takes a template through the whole round: flat ODT to RTF by LibreOffice, values filled in by
// the registry, the result to PDF and then to plain text. Checking the rendered page and not the
// RTF source shows that the values and the surrounding layout can really be read.
TEST_F(DocumentMenu, ACertificateFromATemplateSavedByLibreOfficeKeepsItsHeaderAndShowsEveryValue)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    const QString work = s.path(QStringLiteral("office"));
    QDir().mkpath(work);
    Sandbox::writeFile(work + QStringLiteral("/ModelCertif.fodt"), kOfficeTemplate);
    const QString saved = xlsinterop::soffice(work + QStringLiteral("/ModelCertif.fodt"), QStringLiteral("rtf"), work);
    ASSERT_FALSE(saved.isEmpty());
    const QString model = s.program().folders().dataInUse + QStringLiteral("/ModelCertif.rtf");
    // QFile::copy() refuses to overwrite, so a template already in place must go first.
    QFile::remove(model);
    ASSERT_TRUE(QFile::copy(saved, model));

    addRequests({{3, 12, QDate(2026, 3, 2), QStringLiteral("Certificat de urbanism"), "\u015ETEFAN \u0102NDREI",
                  "Str. Br\u0103ilei", "CF 200/1", "ELENA", "", ""}});
    addCertificates({{3, "77", QDate(2026, 3, 10)}});
    inRegistry([this] {
        ASSERT_EQ(currentId(), 3);
        control<QPushButton>("ListBut")->menu()->findChild<QAction*>(QStringLiteral("ListCert"))->trigger();
    });
    // A message here would mean that issuing ran into trouble, so its text is printed with the
    // failure.
    EXPECT_TRUE(s.messages.messages.isEmpty()) << s.messages.lastText().toStdString();
    const QString kept = s.program().folders().dataInUse + QStringLiteral("/3.rtf");
    ASSERT_TRUE(QFileInfo::exists(kept));

    const QString pdf = xlsinterop::soffice(kept, QStringLiteral("pdf"), work);
    ASSERT_FALSE(pdf.isEmpty());
    QProcess text;
    // -layout keeps the text placed as on the page, so the cells of a table row stay on one line.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    // simplified() turns each run of spaces and line breaks into one space, so the padding added
    // by -layout cannot split an expected phrase.
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString& shown :
         {QStringLiteral("ANTETUL PRIMARIEI DE PROBA"), QStringLiteral("SUBSOLUL PAGINII DE PROBA"),
          QStringLiteral("CERTIFICAT DE URBANISM Nr. 77 din 10.03.2026"),
          QStringLiteral("Solicitant: \u015ETEFAN \u0102NDREI"), QStringLiteral("Nota documentului"),
          QStringLiteral("str. Br\u0103ilei"), QStringLiteral("Carte funciara CF 200/1"),
          QStringLiteral("Judetul ALBA, SEBES, intocmit de ELENA.")})
        EXPECT_TRUE(page.contains(shown)) << shown.toStdString() << "\n in: " << page.toStdString();
}
