// Issuing a request's documents from the shipped templates in a data folder.
#include "DocumentFixture.h"

#include "database/Schema.h"
#include "documents/DocumentIssuer.h"
#include "documents/DocumentPairs.h"
#include "documents/PdfCopy.h"
#include "platform/dbengine/Query.h"
#include "platform/os/Failure.h"
#include "platform/os/MessagePort.h"
#include "requests/RequestStore.h"
#include "startup/Payloads.h"
#include "support/RegimeLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace documents;

namespace {

// The town hall's name ends in the comma-below ș (U+0219), which the certificate test follows into
// the document.
const IssueContext kContext{QStringLiteral("Alba"), QStringLiteral("Sebe\u0219"), QStringLiteral("CLARA")};

// A file that is missing or cannot be opened reads as empty, so a check for content fails on it
// instead of crashing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The code page keeps only the cedilla forms of the Romanian letters.
QString asPrinted(QString s)
{
    // Ș (U+0218) becomes Ş (U+015E), and likewise for ș, Ț and ț. Needed wherever an expected text
    // is compared with one that has been stored in a table.
    return s.replace(QChar(0x0218), QChar(0x015E)).replace(QChar(0x0219), QChar(0x015F))
        .replace(QChar(0x021A), QChar(0x0162)).replace(QChar(0x021B), QChar(0x0163));
}

// Two letters at least, so the "[X]" and "[ ]" of a finished check box are not taken for a
// placeholder that was left unfilled.
const QRegularExpression kPlaceholder(QStringLiteral("\\[([A-Za-z]{2,}[0-9]*)\\]"));

// A row's texts as the table holds them, read apart from the program's own reading.
QMap<QString, QString> storedRow(const Program& program, const QString& table, int id)
{
    db::Query q;
    q.sql << QStringLiteral("SELECT * FROM ") + quotedTable(tableFile(program, table))
          << QStringLiteral("WHERE IDCERERE=") + QString::number(id);
    q.open();
    q.first();
    QMap<QString, QString> row;
    // The names are put in capitals because expectedValue looks them up by the placeholder's name
    // in capitals.
    for (const QString& name : q.fieldNames())
        row.insert(name.toUpper(), q.fieldByName(name).asString());
    return row;
}

// Returns the logged actions in the order the table yields them; the query sets none, so callers
// with several entries should count and not compare positions.
QStringList logActions(const Program& program)
{
    db::Query q;
    q.sql << QStringLiteral("SELECT ACTIUNE FROM ") + quotedTable(tableFile(program, QStringLiteral("Log")));
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(QStringLiteral("ACTIUNE")).asString();
    return out;
}

// What a placeholder of a template must show in the document; empty when
// the value is a check mark or a filler that says nothing about the request.
QString expectedValue(const QString& name, const RequestData& data, const QMap<QString, QString>& cereri,
                      const QMap<QString, QString>& detail, int type)
{
    // The capitals are for the lookups only. The name as the template writes it is still needed at
    // the end, where its case decides the case of the value.
    const QString n = name.toUpper();
    const QString small = defaultSmallFiller();
    QString v;
    if (n == QLatin1String("DENJUDET"))
        v = kContext.county;
    else if (n == QLatin1String("DENPRIMARIE"))
        v = kContext.townHall;
    else if (n == QLatin1String("TIPAUT"))
        v = type == 0 ? QStringLiteral("CONSTRUIRE") : QStringLiteral("DESFIINTARE");
    else if (n == QLatin1String("POATEFI"))
        v = QStringLiteral("poate fi utilizat");
    else if (n == QLatin1String("PTCA"))
        v = QStringLiteral("pentru");
    else if (n == QLatin1String("EE"))
        v = detail.value(QStringLiteral("E"));
    else if (n.startsWith(QLatin1Char('X')) && n.size() <= 3)
        return QString();
    else if (static const QRegularExpression slot(QStringLiteral("^(REGJUR|REGEC|REGTEH|LUCSCOP)([0-9]+)$"));
             slot.match(n).hasMatch()) {
        // REGTEH2 stands for the second segment of the REGTEH text, here "CUT maxim 1,2", without
        // the blank that follows the semicolon.
        const auto m = slot.match(n);
        const QStringList segments = data.regime.value(m.captured(1)).split(QLatin1Char(';'));
        const int k = m.captured(2).toInt();
        // A slot beyond the last segment holds a filler, which the caller skips: REGJUR has two
        // segments, so REGJUR3 is not checked.
        if (k > segments.size())
            return QString();
        v = segments[k - 1].trimmed();
    } else if (cereri.contains(n))
        v = cereri.value(n);
    else if (detail.contains(n))
        v = detail.value(n);
    else
        return QStringLiteral("<no value for %1>").arg(name);
    // A field left empty is printed as the small filler. A name found in no row has already
    // returned a "<no value for ...>" text, which no document contains, so the test fails and
    // names the placeholder.
    if (v.isEmpty())
        v = small;
    // The templates write "str." and "arhitect" before these: the prefix the
    // clerk typed into the field is not printed a second time.
    if (n.startsWith(QLatin1String("STRADA")) && v.startsWith(QLatin1String("Str. ")))
        v = QStringLiteral("str. ") + v.mid(5);
    // Both prefixes are five characters long with their blank: "arh. Pavel Toma" becomes "arhitect
    // Pavel Toma".
    if (n == QLatin1String("ARHITECT") && v.startsWith(QLatin1String("arh. ")))
        v = QStringLiteral("arhitect ") + v.mid(5);
    // The size counts the two brackets, so the rule starts at names of three characters. DENJUDET
    // written in capitals expects "ALBA", written as DenJudet it expects "Alba", and a two-letter
    // name such as EE leaves the value's case alone.
    if (name.size() + 2 > 4 && name == name.toUpper())
        v = v.toUpper();
    return v;
}

} // namespace

// Issues three kinds of document for each of the three request types, has LibreOffice turn all
// nine into text, and looks in each text for the value of every placeholder its template holds.
TEST(DocumentIssuer, EveryTemplateFilledForEveryTypeShowsEveryValueInLibreOffice)
{
    DocumentFixture f;
    FakeShell& shell = f.box.shell;
    struct Issued { int type; DocumentKind kind; QString file; };
    QList<Issued> issued;
    for (int type = 0; type < 3; ++type) {
        // The ids are 1 to 3, as the issuer refuses id 0.
        f.addRequest(type + 1, DocumentFixture::fullRequest(type));
        for (DocumentKind kind : {DocumentKind::Act, DocumentKind::CouncilNotice, DocumentKind::Extension}) {
            DocumentIssuer issuer(f.program);
            const QString file = issuer.issue(kind, type + 1, kContext);
            ASSERT_FALSE(file.isEmpty());
            // Temporary documents of one name would be reused; keep each one.
            const QString kept = f.box.path(QStringLiteral("doc%1-%2.rtf").arg(type).arg(int(kind)));
            ASSERT_TRUE(QFile::copy(file, kept));
            issued.append({type, kind, kept});
        }
    }
    EXPECT_EQ(shell.opened.size(), 9);
    // The first document is the act of request 1, kept in the data folder under the request's id.
    // The second is a council notice, which goes to the temporary folder.
    EXPECT_EQ(QFileInfo(shell.opened[0]).fileName(), "1.rtf");
    EXPECT_EQ(QFileInfo(shell.opened[0]).absolutePath(), f.box.folders().dataInUse);
    EXPECT_TRUE(shell.opened[1].startsWith(f.box.folders().tempFolder + QStringLiteral("/List")));

    QStringList files;
    for (const Issued& d : issued) {
        const QByteArray rtf = readAll(d.file);
        EXPECT_EQ(braceBalance(rtf), 0) << qPrintable(d.file);
        EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250")) << qPrintable(d.file);
        files << d.file;
    }
    QTemporaryDir out;
    // The results share one folder and take the base name of their source, doc0-1.rtf giving
    // doc0-1.txt, which is why the kept copies need different names. The checks above this line
    // hold without LibreOffice.
    if (!convertWithOffice(files, QStringLiteral("txt:Text (encoded):UTF8"), out.path()))
        GTEST_SKIP() << "LibreOffice is not installed";

    for (const Issued& d : issued) {
        // Blanks are compared as runs: the text export widens them.
        const QString text =
            QString::fromUtf8(readAll(out.filePath(QFileInfo(d.file).completeBaseName() + QStringLiteral(".txt")))).simplified();
        ASSERT_FALSE(text.isEmpty()) << qPrintable(d.file);
        const RequestData data = DocumentFixture::fullRequest(d.type);
        const auto cereri = storedRow(f.program, QStringLiteral("Cereri"), d.type + 1);
        const auto detail =
            storedRow(f.program, d.type == 2 ? QStringLiteral("Urb") : QStringLiteral("Aut"), d.type + 1);
        // The first index picks permit or certificate, the second is the DocumentKind's number, so
        // the names must stay in the order of that enum. Both permit types share the first row.
        const char* kinds[2][3] = {{"Aut", "AvizAC", "PrelungireAC"}, {"Certf", "AvizCU", "PrelungireCU"}};
        // The placeholders are taken from the template inside the program, since the issued
        // document no longer has them. Their names are plain ASCII, so reading the bytes as
        // Latin-1 does not alter them.
        const QString source = QString::fromLatin1(
            Payloads::data(QLatin1String(kinds[d.type == 2][int(d.kind)]), QStringLiteral("Model")));
        int checked = 0;
        for (auto m = kPlaceholder.globalMatch(source); m.hasNext();) {
            const QString name = m.next().captured(1);
            const QString expected = expectedValue(name, data, cereri, detail, d.type);
            if (expected.isEmpty())
                continue;
            // This shows that the value is somewhere in the document, not that it stands in the
            // right place.
            EXPECT_TRUE(text.contains(expected.simplified())) << qPrintable(d.file) << " [" << qPrintable(name) << "] = \""
                                                 << qPrintable(expected) << "\"";
            ++checked;
        }
        // Guards against a test that passes without checking: a template read as empty would leave
        // the loop above with nothing to do.
        EXPECT_GT(checked, 10) << qPrintable(d.file);
        EXPECT_FALSE(text.contains(QStringLiteral("Str. Str.")) || text.contains(QStringLiteral("arhitect arh.")))
            << qPrintable(d.file);
        const auto left = kPlaceholder.match(text);
        EXPECT_FALSE(left.hasMatch()) << qPrintable(d.file) << " still holds " << qPrintable(left.captured());
    }
}

// Follows one kept certificate through four issues: made, reopened after an edit, made anew after
// its removal, and made anew after being cut short.
TEST(DocumentIssuer, TheKeptCertificateIsReopenedUnchangedUntilItIsRemoved)
{
    DocumentFixture f;
    f.addRequest(7, DocumentFixture::fullRequest(2));
    DocumentIssuer issuer(f.program);
    const QString first = issuer.issue(DocumentKind::Act, 7, kContext);
    EXPECT_EQ(first, f.dataFile(QStringLiteral("7.rtf")));
    const QByteArray original = readAll(first);
    // RTF writes the letter as its decimal code and one substitute byte for older readers: 350 is
    // U+015E, and aa is the same letter in code page 1250. The comma-below Ș of the request became
    // this form in the table.
    EXPECT_TRUE(original.contains("POPESCU \\uc1\\u350\\'aaTEFAN"));

    // The clerk edits the document; the template and the settings change.
    QByteArray edited = original;
    // The text goes in before the last brace, so the file still ends like a whole document, unlike
    // the one cut in half further down.
    edited.insert(edited.lastIndexOf('}'), "{edited}");
    Sandbox::writeFile(first, edited);
    // With the template gone and the filler changed, a document made anew could not go unnoticed:
    // it would bring a message about the template or lose the edit.
    QFile::remove(f.dataFile(QStringLiteral("ModelCertif.rtf")));
    f.program.settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("SPATIUMIC"), QStringLiteral("__"));

    EXPECT_EQ(issuer.issue(DocumentKind::Act, 7, kContext), first);
    EXPECT_EQ(readAll(first), edited);
    EXPECT_TRUE(f.box.messages.messages.isEmpty()) << "a kept document needs no template";
    EXPECT_EQ(f.box.shell.opened, (QStringList{first, first}));

    // A changed request loses its kept document: the next print makes a new one.
    Payloads::writeInstalledFiles(f.program);
    QFile::remove(first);
    issuer.issue(DocumentKind::Act, 7, kContext);
    EXPECT_NE(readAll(first), original);
    EXPECT_TRUE(readAll(first).contains("__")) << "the new document uses the current settings";

    // A kept document cut short (a full disk, a kill) is made anew, never reopened half.
    const QByteArray whole = readAll(first);
    // Half the file has lost its closing brace. Request, template and settings are unchanged since
    // the last issue, so the new document must equal the whole one byte for byte.
    Sandbox::writeFile(first, whole.left(whole.size() / 2));
    issuer.issue(DocumentKind::Act, 7, kContext);
    EXPECT_EQ(readAll(first), whole);
    // The pattern catches any file whose name starts with the id, so a leftover with another
    // ending would be listed too.
    EXPECT_EQ(QDir(f.box.folders().dataInUse).entryList({QStringLiteral("7*")}, QDir::Files), QStringList{"7.rtf"})
        << "no temporary file left beside it";
    // One entry for each of the four calls to issue, the reopening included. The Ș is compared in
    // the form the table keeps.
    EXPECT_EQ(
        logActions(f.program).count(asPrinted(QStringLiteral("Listare Certificat de urbanism - POPESCU \u0218TEFAN"))),
        4);
}

TEST(DocumentIssuer, FillersComeBackAndFillEmptyFieldsAndUnusedRegimeSlots)
{
    DocumentFixture f;
    RequestData d = DocumentFixture::fullRequest(0);
    d.cereri[QStringLiteral("CHITNR")] = QString();
    d.cereri[QStringLiteral("SATUL1")] = QString();
    // Eight segments for seven slots, so the last slot has to take two.
    d.regime[QStringLiteral("LUCSCOP")] = QStringLiteral("s1;s2;s3;s4;s5;s6;s7;s8");
    f.addRequest(3, d);
    const Settings& s = f.program.settings();
    // An emptied filler setting must not print as nothing: issuing writes the default back, which
    // the two checks after it read from the settings.
    s.writeSetting(QStringLiteral("CONST"), QStringLiteral("SPATIUMIC"), QString());

    const QString file = DocumentIssuer(f.program).issue(DocumentKind::Act, 3, kContext);
    EXPECT_EQ(s.readSetting(QStringLiteral("CONST"), QStringLiteral("SPATIUMIC")), defaultSmallFiller());
    EXPECT_EQ(s.readSetting(QStringLiteral("CONST"), QStringLiteral("SPATIUMARE")), defaultLargeFiller());
    EXPECT_EQ(defaultLargeFiller().size(), 162);
    const QByteArray rtf = readAll(file);
    const QByteArray small = defaultSmallFiller().toLatin1();
    // The request still has a receipt date. Without a receipt number the date is not printed
    // either, and both places show the filler.
    EXPECT_TRUE(rtf.contains("chitan\\'feei nr. " + small + " din " + small)) << "no receipt: number and date filled";
    EXPECT_TRUE(rtf.contains("satul/sectorul " + small));
    // The first six slots hold one segment each, with its semicolon and a paragraph end.
    for (int k = 1; k <= 6; ++k)
        EXPECT_TRUE(rtf.contains("\\li567\\fi-283 s" + QByteArray::number(k) + ";\\par")) << k;
    EXPECT_TRUE(rtf.contains("s7;\\par s8\\par")) << "slot 7 holds the last two segments, a paragraph between";
    EXPECT_EQ(braceBalance(rtf), 0);
}

TEST(DocumentIssuer, RegimeTextsPrintInLineOrderWhateverTheOrderOnDisk)
{
    DocumentFixture f;
    QStringList words;
    // Joined by blanks the 70 words make 550 characters, which addRequest stores as five lines,
    // the last one of 70 characters.
    for (int i = 1; i <= 70; ++i)
        words << QStringLiteral("teren%1").arg(i);
    RequestData d = DocumentFixture::fullRequest(2);
    d.regime[QStringLiteral("REGJUR")] = words.join(QLatin1Char(' '));   // four lines, no ";": all in slot 1
    d.regime[QStringLiteral("REGTEH")] = words.mid(0, 40).join(QStringLiteral("; "));
    f.addRequest(6, d);
    // Must come after addRequest, as it reorders the rows already stored. From here on only
    // NRLINIE tells the order of the lines.
    shuffleRegimeLines(f.program);

    const QByteArray rtf = readAll(DocumentIssuer(f.program).issue(DocumentKind::Act, 6, kContext));
    // The whole text is searched in one piece, so a line out of place, or a gap where a word was
    // cut between two lines, makes this fail.
    EXPECT_TRUE(rtf.contains(words.join(QLatin1Char(' ')).toLatin1()));
    EXPECT_TRUE(rtf.contains(" teren6;"));
    // Slots 1 to 6 hold teren1 to teren6, so teren7 to teren40 are left for slot 7. The blank
    // added after \par only ends that control word; the segment's own blank follows it, so two
    // blanks are expected there.
    const QString rest = words.mid(6, 34).join(QStringLiteral("; "));   // slot 7, a paragraph after each ";"
    EXPECT_TRUE(rtf.contains(QString(rest).replace(QLatin1Char(';'), QStringLiteral(";\\par ")).toLatin1()));
}

// Changes three fields of a full certificate request and reads the raw RTF, where check boxes,
// escapes and blanks can be compared exactly.
TEST(DocumentIssuer, CertificateRulesReachTheDocument)
{
    DocumentFixture f;
    RequestData d = DocumentFixture::fullRequest(2);
    d.urb[QStringLiteral("POATEFI")] = QString();
    d.urb[QStringLiteral("APM")] = QString();
    d.urb[QStringLiteral("AA2")] = QStringLiteral("aviz {special}");
    f.addRequest(4, d);
    const QByteArray rtf = readAll(DocumentIssuer(f.program).issue(DocumentKind::Act, 4, kContext));
    // POATEFI is empty here, and the certificate must still say "poate fi utilizat".
    EXPECT_TRUE(rtf.contains("poate fi utilizat \\'een scopul declarat pentru:"));
    // With APM empty the expected text is a dot, 181 blanks and a dot, not the small filler.
    EXPECT_TRUE(rtf.contains("\\ql " + (QLatin1Char('.') + QString(181, QLatin1Char(' ')) + QLatin1Char('.')).toLatin1()));
    EXPECT_TRUE(rtf.contains("[X] D.T.A.C.")) << "check box ticked";
    EXPECT_TRUE(rtf.contains("[ ] D.T.O.E.")) << "check box not ticked";
    EXPECT_TRUE(rtf.contains("[X] aviz drumuri"));
    EXPECT_TRUE(rtf.contains("[X] aviz (special)")) << "braces of a value never open a group";
    EXPECT_TRUE(rtf.contains("[ ] " + defaultSmallFiller().toLatin1())) << "an empty approval line is not ticked";
    // The name comes from kContext and not through a table, so its letter keeps the comma-below
    // form: 536 is U+0218. A stored value would show 350 instead. The byte aa after it is the
    // substitute from code page 1250, which has only the cedilla form.
    EXPECT_TRUE(rtf.contains("PRIM\\'c3RIA SEBE\\uc1\\u536\\'aa")) << "the town hall in capitals, with its letters";
    EXPECT_EQ(braceBalance(rtf), 0);
}

// The user gets one message and no document, and the call returns an empty name instead of
// throwing. A request type that is none of the three known ones does throw, as the last step
// shows.
TEST(DocumentIssuer, AMissingTemplateIsReportedAndNothingIsWritten)
{
    DocumentFixture f;
    f.addRequest(9, DocumentFixture::fullRequest(1));
    const QString tmpl = f.dataFile(QStringLiteral("ModelAut.rtf"));
    QFile::remove(tmpl);
    EXPECT_TRUE(DocumentIssuer(f.program).issue(DocumentKind::Act, 9, kContext).isEmpty());
    ASSERT_EQ(f.box.messages.messages.size(), 1);
    const RecordedMessage& m = f.box.messages.messages.first();
    EXPECT_EQ(m.title, "Listare");
    // The carriage return at the start is part of the message and is compared with it.
    EXPECT_EQ(m.text, QStringLiteral("\rNu exista fisierul ") + tmpl + QStringLiteral(" !"));
    EXPECT_EQ(m.kind, msg::Error);
    EXPECT_EQ(m.buttons, msg::OK);
    EXPECT_FALSE(QFileInfo::exists(f.dataFile(QStringLiteral("9.rtf"))));
    EXPECT_TRUE(f.box.shell.opened.isEmpty());
    // The attempt is in the log although no document came of it.
    EXPECT_EQ(logActions(f.program), QStringList{asPrinted(QStringLiteral("Listare Autorizatie de desfiintare - POPESCU \u0218TEFAN"))});

    db::Query retype;
    // Changes the type in the stored row, since the issuer gets only the id and has to find the
    // type itself.
    retype.sql << QStringLiteral("UPDATE ") + quotedTable(tableFile(f.program, QStringLiteral("Cereri")))
               << QStringLiteral("SET TIPCERE=? WHERE IDCERERE=9");
    retype.params = {QStringLiteral("Aviz")};
    retype.exec();
    EXPECT_THROW(DocumentIssuer(f.program).issue(DocumentKind::CouncilNotice, 9, kContext), os::Failure);
}

// The registry's list may still show a request another workstation deleted.
TEST(DocumentIssuer, ARequestNoLongerThereIsReportedAndNothingIsIssued)
{
    DocumentFixture f;
    f.addRequest(5, DocumentFixture::fullRequest(2));
    // Id 6 was never stored and id 0 can never be one. Each has its own message, so the exception
    // is caught and read rather than merely expected.
    for (const qint64 id : {qint64(6), qint64(0)}) {
        try {
            DocumentIssuer(f.program).issue(DocumentKind::Act, id, kContext);
            ADD_FAILURE() << id << " issued";
        } catch (const os::Failure& e) {
            EXPECT_EQ(e.message(), id ? QString::fromLatin1(requests::kRequestGoneText)
                                      : QStringLiteral("Cererea nu are un numar intern valid (IDCERERE \"0\")."));
        }
    }
    EXPECT_TRUE(f.box.shell.opened.isEmpty());
    EXPECT_TRUE(logActions(f.program).isEmpty()) << "no listing is logged";
    EXPECT_FALSE(QFileInfo::exists(f.dataFile(QStringLiteral("6.rtf"))));
}

// A stand-in for LibreOffice first on the PATH: the fake shell runs nothing,
// the test plays the conversion.
class FakeOffice {
public:
    // Writes an executable named soffice into a folder of its own and puts that folder before the
    // rest of the PATH, so the tests run the same with or without LibreOffice installed.
    FakeOffice() : path_(qgetenv("PATH"))
    {
        const QString program = dir_.filePath(QStringLiteral("soffice"));
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        // The program does nothing but fail, so it could not produce a PDF by itself if something
        // did run it.
        f.write("#!/bin/sh\nexit 1\n");
        f.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old PATH stays behind the new folder, so other programs are still found.
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_);
    }
    // The PATH is restored before the members are destroyed, so it never names a folder that is
    // already gone.
    ~FakeOffice() { qputenv("PATH", path_); }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

TEST(DocumentIssuer, APdfCopyIsConvertedPrivatelyAndPutBesideTheDocumentOnlyWhenTheWorkstationWantsOne)
{
    // Declared before the fixture, so the PATH is set before the fixture exists and is restored
    // only after the fixture is gone.
    const FakeOffice office;
    DocumentFixture f;
    f.addRequest(2, DocumentFixture::fullRequest(0));
    DocumentIssuer issuer(f.program);
    issuer.issue(DocumentKind::CouncilNotice, 2, kContext);
    EXPECT_TRUE(f.box.shell.started.isEmpty()) << "off by default";

    setPdfCopyEnabled(f.program, true);
    const QString file = issuer.issue(DocumentKind::Act, 2, kContext);
    ASSERT_EQ(f.box.shell.started.size(), 1);
    // A reference into the shell's list: issuing another document here could move the entries and
    // leave it dangling.
    const FakeShell::Start& s = f.box.shell.started.first();
    EXPECT_EQ(s.program, officeProgram());
    // A folder of its own under the temporary folder, with a copy of the document.
    const QString work = s.workingFolder;
    EXPECT_TRUE(work.startsWith(f.box.folders().tempFolder + QStringLiteral("/pdf-"))) << work.toStdString();
    // The first argument holds the profile's path and is checked separately, by its beginning
    // only.
    EXPECT_EQ(s.arguments.mid(1), (QStringList{"--headless", "--convert-to", "pdf", "--outdir", work,
                                               work + QStringLiteral("/document.rtf")}));
    EXPECT_TRUE(s.arguments.first().startsWith(QStringLiteral("-env:UserInstallation=file://")));
    EXPECT_EQ(readAll(work + QStringLiteral("/document.rtf")), readAll(file));

    // The conversion ends: its PDF is put beside the document, the folder goes.
    QFile pdf(work + QStringLiteral("/document.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4 copy");
    pdf.close();
    ASSERT_EQ(f.box.shell.finishers.size(), 1);
    // Calling the stored function stands for the end of the conversion. Only then may the PDF
    // appear beside the document and the working folder go.
    f.box.shell.finishers.first()(true);
    const QString target = f.box.folders().dataInUse + QStringLiteral("/2.pdf");
    EXPECT_EQ(readAll(target), QByteArray("%PDF-1.4 copy"));
    EXPECT_FALSE(QFileInfo::exists(work));
}

// Puts a symbolic link where the kept document or its PDF belongs: before issuing, and for the PDF
// also during the conversion. In every case the file the link points to must stay as it was.
TEST(DocumentIssuer, LinksWhereADocumentOrItsPdfGoesAreRefusedAndTheirTargetsLeftAlone)
{
    const FakeOffice office;
    DocumentFixture f;
    f.addRequest(2, DocumentFixture::fullRequest(0));
    f.addRequest(3, DocumentFixture::fullRequest(2));
    setPdfCopyEnabled(f.program, true);
    QTemporaryDir elsewhere;
    const QString keys = elsewhere.filePath(QStringLiteral("authorized_keys"));
    QFile k(keys);
    ASSERT_TRUE(k.open(QIODevice::WriteOnly));
    k.write("ssh-ed25519 AAAA\n");
    k.close();
    const QString data = f.box.folders().dataInUse;
    DocumentIssuer issuer(f.program);

    // The kept document planted as a link, to a file or to nothing.
    for (const QString& to : {keys, elsewhere.filePath(QStringLiteral("none"))}) {
        // Removes the link of the round before, not the file it points to.
        QFile::remove(data + QStringLiteral("/2.rtf"));
        ASSERT_TRUE(QFile::link(to, data + QStringLiteral("/2.rtf")));
        EXPECT_THROW(issuer.issue(DocumentKind::Act, 2, kContext), os::Failure);
    }
    EXPECT_EQ(readAll(keys), QByteArray("ssh-ed25519 AAAA\n"));
    // Writing through a link to a missing file would create that file, so its absence shows that
    // nothing was written.
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("none"))));
    EXPECT_TRUE(f.box.shell.opened.isEmpty());
    EXPECT_TRUE(f.box.shell.started.isEmpty());

    // The PDF's place planted before the document is issued: said, and nothing converted.
    ASSERT_TRUE(QFile::link(keys, data + QStringLiteral("/3.pdf")));
    // A link in the PDF's place brings a message and no exception, unlike one in the document's
    // own place.
    issuer.issue(DocumentKind::Act, 3, kContext);
    ASSERT_FALSE(f.box.messages.messages.isEmpty());
    EXPECT_EQ(f.box.messages.messages.last().title, QStringLiteral("Copie PDF"));
    EXPECT_TRUE(f.box.shell.started.isEmpty());

    // ... or while it is converted: the link stays as it was, the PDF is dropped.
    QFile::remove(data + QStringLiteral("/3.pdf"));
    issuer.issue(DocumentKind::Act, 3, kContext);
    // Exactly one, so the issue before this one started no conversion.
    ASSERT_EQ(f.box.shell.finishers.size(), 1);
    // The link appears between the start and the end of the conversion, so a check made only at
    // the start would miss it.
    ASSERT_TRUE(QFile::link(keys, data + QStringLiteral("/3.pdf")));
    const QString work = f.box.shell.started.first().workingFolder;
    QFile pdf(work + QStringLiteral("/document.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF");
    pdf.close();
    f.box.shell.finishers.first()(true);
    EXPECT_EQ(readAll(keys), QByteArray("ssh-ed25519 AAAA\n"));
    // Renaming the PDF over the link would leave the target's bytes alone and still replace the
    // link, so both the bytes and the link are checked.
    EXPECT_EQ(QFileInfo(data + QStringLiteral("/3.pdf")).symLinkTarget(), keys);
    EXPECT_FALSE(QFileInfo::exists(work));
}

// Each case gives an RTF text and what must be left of it. The group with the field's instruction
// is emptied when the instruction names a field that takes in a file; the braces around it stay,
// so the nesting is unchanged.
TEST(DocumentIssuer, FieldsThatTakeInAFileAreDroppedFromThePdfCopyAndOtherFieldsKept)
{
    struct Case {
        const char* what;
        QByteArray rtf;
        QByteArray expected;
    };
    // The text a field showed last. It stays in the output even when the instruction is dropped.
    const QByteArray result = "{\\fldrslt old}";
    const std::vector<Case> cases = {
        {"a picture of the workstation", "{\\field{\\*\\fldinst { INCLUDEPICTURE \"/local/file.png\" }}" + result + "}",
         "{\\field{}" + result + "}"},
        {"a text, in lower case", "{\\field{\\*\\fldinst includetext \"/etc/passwd\"}" + result + "}",
         "{\\field{}" + result + "}"},
        {"cut into groups and escapes", "{\\field{\\*\\fldinst {\\b IN}{CLUDE}\\'50\\u73?CTURE x}" + result + "}",
         "{\\field{}" + result + "}"},
        {"a \\uN with a stand-in letter", "{\\field{\\*\\fldinst \\u73 INCLUDEPICTURE x}" + result + "}",
         "{\\field{}" + result + "}"},
        {"a \\uN whose stand-in makes the name", "{\\field{\\*\\fldinst \\u88 INCLUDEPICTURE x}" + result + "}",
         "{\\field{}" + result + "}"},
        {"nested in another field's instruction",
         "{\\field{\\*\\fldinst IF 1 = 1 \"{\\field{\\*\\fldinst LINK Excel x}}\"}" + result + "}",
         "{\\field{\\*\\fldinst IF 1 = 1 \"{\\field{}}\"}" + result + "}"},
        {"left open at the end", "{\\rtf1 a{\\*\\fldinst DDEAUTO x", "{\\rtf1 a{}"},
        {"a page number stays", "{\\field{\\*\\fldinst PAGE}" + result + "}",
         "{\\field{\\*\\fldinst PAGE}" + result + "}"},
        {"the word in body text stays", "{\\rtf1 INCLUDEPICTURE \\{x\\}}", "{\\rtf1 INCLUDEPICTURE \\{x\\}}"},
        {"braces inside binary data do not count", "{\\field{\\*\\fldinst PAGE \\bin2 }{}" + result + "}",
         "{\\field{\\*\\fldinst PAGE \\bin2 }{}" + result + "}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutFileFields(c.rtf), c.expected) << c.what;
}

// Checks with the real LibreOffice what the cases above check on text: a picture named by a field
// gets into the PDF of the plain document and not into that of the filtered one.
TEST(DocumentIssuer, APictureOfTheWorkstationNamedByATemplateDoesNotReachThePdf)
{
    const QString office = officeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("local.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QByteArray rtf = "{\\rtf1\\ansi{\\field{\\*\\fldinst { INCLUDEPICTURE \"" + QFile::encodeName(picture) +
                           "\" }}{\\fldrslt x}}\\par Text\\par}\r\n";
    // The same document converted as it is, and as the PDF copy converts it.
    const auto pdfOf = [&](const QByteArray& bytes, const QString& name) {
        // Each conversion has its own folder because both write a document.pdf. The profile is
        // shared, which works as the first run has ended before the second starts.
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/document.rtf"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QProcess p;
        p.start(office, pdfCopyArguments(f.fileName(), folder, dir.filePath(QStringLiteral("profile"))));
        EXPECT_TRUE(p.waitForFinished(300000));
        return readAll(folder + QStringLiteral("/document.pdf"));
    };
    const QByteArray asIs = pdfOf(rtf, QStringLiteral("as-is"));
    const QByteArray copy = pdfOf(withoutFileFields(rtf), QStringLiteral("copy"));
    // A conversion that produced no file reads as empty, and an empty copy would pass the last
    // check without proving anything.
    ASSERT_TRUE(asIs.startsWith("%PDF") && copy.startsWith("%PDF"));
    // The control: a PDF names its pictures with /Image. If the plain document had none either,
    // its absence from the copy would say nothing about the filter.
    EXPECT_TRUE(asIs.contains("/Image")) << "the field does take the picture in";
    EXPECT_FALSE(copy.contains("/Image"));
}
