// The six RTF templates and the eleven blank forms that PRM2 carries.
#include "documents/BlankForms.h"
#include "platform/os/Failure.h"
#include "startup/Payloads.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Both ends are included: range("X", 2, 14) gives the thirteen names X2 to X14. A `from` above
// `to` gives an empty list. The stem is copied into each name, so it only has to live for the
// call.
QStringList range(const char* stem, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i);
    return out;
}

// Names are compared with their case, so BL1 here and Bl2 in the second list are two spellings to
// keep. Changing the case of one makes a template report both a missing and an unexpected
// placeholder.
QStringList firstAddress() { return {"tipdom1", "Judet1", "tipmun1", "Loc1", "Satul1", "CodPos1", "Strada1", "nr1", "BL1", "Sc1", "Et1", "Ap1", "tel1", "email1"}; }
QStringList secondAddress() { return {"Judet2", "tipmun2", "Loc2", "Satul2", "CodPos2", "Strada2", "nr2", "Bl2", "SC2", "Et2", "Ap2"}; }

struct Template {
    // Resource name handed to Payloads::data() with the type "Model"; it also starts the failure
    // messages.
    const char* kind;
    QStringList placeholders;   // as written, without brackets
};

std::vector<Template> templates()
{
    // 7 + 14 + 11 + 5 = 37 names. Their order is free, because the test turns the list into a set.
    const QStringList avizAC = QStringList{"DENJUDET", "DENPRIMARIE", "NrCere", "DataCere", "tipaut", "TipAut", "Subsemn"}
                               + firstAddress() + secondAddress() + QStringList{"Cartef", "ScopT", "PRIMAR", "Secretar", "ArhSef"};
    // Derived from the list above, so an edit there changes both expectations: one name is
    // respelled and three are dropped, which leaves 34 of the 37. NrCere has to stay in the first
    // list, since replace() needs a valid index.
    QStringList avizCU = avizAC;
    avizCU.replace(avizCU.indexOf("NrCere"), "NRCERE");
    for (const char* gone : {"tipaut", "TipAut", "Cartef"})
        avizCU.removeAll(QLatin1String(gone));
    // X1 and X15 are left out, so either of them in the template counts as unexpected. With XA1 to
    // XC3 there are 17 + 9 = 26 names. The temporary byte array behind constData() lives until
    // range() has returned.
    QStringList boxes = range("X", 2, 14) + range("X", 16, 19);
    for (const char* g : {"A", "B", "C"})
        boxes += range((QStringLiteral("X") + QLatin1String(g)).toLatin1().constData(), 1, 3);
    QStringList lines;
    for (const char* g : {"Aa", "Bb", "Cc"})
        lines += range(g, 1, 3);
    // Aut and Certf write out the first address instead of calling firstAddress(): Aut has no
    // email1, and Certf spells NR1, ET1, AP1 and Tel1 in its own way.
    return {
        {"Aut", QStringList{"DENJUDET", "DENPRIMARIE", "NrAut", "DataAut", "TIPAUT",  "Subsemn", "tipdom1",
                            "Judet1",   "tipmun1",     "Loc1",  "Satul1",  "CodPos1", "Strada1", "nr1",
                            "BL1",      "Sc1",         "Et1",   "Ap1",     "tel1",    "NRCERE",  "DataCere"} +
                    secondAddress() +
                    QStringList{"CarteF", "VALOARE", "NrPr", "DataPr", "Elab", "JudetP", "tipmunp", "LocP", "SatulP",
                                "codposp", "StradaP", "NRP", "SCP", "ETP", "APP", "Arhitect", "NrArhit", "Filiala"} +
                    range("LucScop", 1, 7) +
                    QStringList{"ScopT", "DURATA", "VALAB", "Groapa", "Taxa", "ChitNr", "ChitData", "Primar",
                                "Secretar", "ArhSef"}},
        {"Certf", QStringList{"DENJUDET", "DENPRIMARIE", "NrCert", "DataCert", "NRCERE",  "Subsemn", "tipdom1",
                              "Judet1",   "tipmun1",     "Loc1",   "Satul1",   "CodPos1", "Strada1", "NR1",
                              "BL1",      "Sc1",         "ET1",    "AP1",      "Tel1",    "email1",  "DATACERE",
                              "Judet2",   "tipmun2",     "Loc2",   "Satul2",   "CodPos2", "Strada2", "Nr2",
                              "Bl2",      "Sc2",         "ET2",    "AP2",      "Cartef",  "NrDU",    "DataDU",
                              "FazaDU",   "TipC",        "Cjl",    "NrHC",     "DataHC",  "ScopT"} +
                      range("LucScop", 1, 3) + range("RegJur", 1, 7) + range("RegEc", 1, 7) + range("RegTeh", 1, 7) +
                      boxes + lines +
                      QStringList{"APM", "Ee", "poatefi", "ptca", "VALAB", "Taxa", "ChitNr", "CHITDATA", "Primar",
                                  "Secretar", "ArhSef"}},
        {"AvizAC", avizAC},
        {"AvizCU", avizCU},
        {"PrelungireAC", QStringList{"DENPRIMARIE", "TIPAUT", "TipAut", "tipaut", "Subsemn", "CNP"} + firstAddress() +
                             QStringList{"NrAut", "DataAut"} + secondAddress() + QStringList{"Cartef", "ScopT"}},
        {"PrelungireCU", QStringList{"DENPRIMARIE", "Subsemn", "CNP"} + firstAddress() +
                             QStringList{"NrCert", "DataCert"} + secondAddress() + QStringList{"Cartef"}},
    };
}

// Returns the standard output, or an empty string when the program does not start, takes longer
// than 60 seconds or ends with a code other than 0. The reason is lost; callers notice the failure
// because their patterns find nothing in the empty text.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Collects the bracketed names of a template into a set and compares it with the expected set in
// both directions, so a missing and a surplus name are each reported by name. A placeholder used
// several times counts once.
TEST(ShippedTemplates, EachHoldsExactlyItsPlaceholdersWholeOnOneLineInWindows1250ForA4)
{
    // The name may hold neither brackets nor line breaks, so a placeholder broken over two lines
    // is not matched and is reported as missing.
    static const QRegularExpression placeholder(QStringLiteral("\\[([^\\[\\]\\r\\n]*)\\]"));
    for (const Template& t : templates()) {
        const QByteArray rtf = Payloads::data(QLatin1String(t.kind), QStringLiteral("Model"));
        // Latin-1 turns each byte into one character, so no byte is lost in decoding. The expected
        // names are plain ASCII and read the same in Windows-1250.
        const QString text = QString::fromLatin1(rtf);
        QSet<QString> found;
        for (auto m = placeholder.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            // A backslash, brace or space between the brackets is a sign that RTF formatting has
            // cut the name apart, so that a search for the plain name would miss it.
            EXPECT_FALSE(name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('{')) || name.contains(QLatin1Char(' ')))
                << t.kind << ": broken placeholder [" << qPrintable(name) << "]";
            if (name != QLatin1String("[X"))
                found.insert(name.startsWith(QLatin1Char('[')) ? name.mid(1) : name);
        }
        const QSet<QString> expected(t.placeholders.begin(), t.placeholders.end());
        EXPECT_EQ(QStringList(found.values()).size(), expected.size()) << t.kind;
        for (const QString& p : expected)
            EXPECT_TRUE(found.contains(p)) << t.kind << ": missing [" << qPrintable(p) << "]";
        for (const QString& p : found)
            EXPECT_TRUE(expected.contains(p)) << t.kind << ": unexpected [" << qPrintable(p) << "]";
        EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250")) << t.kind;
        // RTF measures in twips, 1440 to the inch: 11906 / 1440 x 25.4 is 210 mm and 16838 / 1440
        // x 25.4 is 297 mm.
        EXPECT_TRUE(rtf.contains("\\paperw11906\\paperh16838")) << t.kind << " is laid out for A4";
        EXPECT_EQ(rtf.count('{'), rtf.count('}')) << t.kind;
        EXPECT_TRUE(rtf.endsWith("}\r\n")) << t.kind;
        // What comes before the first \pard is taken as the header. The test stops if there is
        // none, because the check below would then have no header to search.
        const qsizetype pard = rtf.indexOf("\\pard");
        ASSERT_GT(pard, 0) << t.kind;
        EXPECT_FALSE(rtf.left(pard).contains('[')) << t.kind << ": a placeholder in the header is never replaced";
    }
}

// A form without a page count or a title ends the test at once, since the later checks read those
// matches; a wrong size or heading is recorded and the loop goes on.
TEST(ShippedForms, EachBlankFormIsAPdfWithItsTitle)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // Entry i - 1 belongs to form Mi, so the order matters. Forms 3 and 4 share a heading, and so
    // do 8 and 11; the count of distinct titles at the end is what shows that these pairs are
    // different documents.
    const char* const headings[] = {
        "pentru emiterea autorizației de construire / desființare", "pentru emiterea certificatului de urbanism",
        "SOLICITARE DE AVIZ", "SOLICITARE DE AVIZ", "AUTORIZAȚIE DE CONSTRUIRE", "CERTIFICAT DE URBANISM",
        "privind începerea execuției lucrărilor", "privind încheierea execuției lucrărilor",
        "pentru prelungirea valabilității autorizației de construire / desființare",
        "pentru prelungirea valabilității certificatului de urbanism", "privind încheierea execuției lucrărilor"};
    Sandbox box;
    QSet<QString> titles;
    for (int i = 1; i <= 11; ++i) {
        const QString file = documents::openBlankForm(box.program(), i);
        const QString info = run(pdfinfo, {file});
        // When run() fails, `info` is empty and has no match either, so the assertion below covers
        // both a failing pdfinfo and an unreadable form.
        const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        ASSERT_TRUE(pages.hasMatch()) << "M" << i << " does not open: " << qPrintable(info);
        EXPECT_GE(pages.captured(1).toInt(), 1);
        // pdfinfo writes the name of a paper size it recognises after the measurements, as in
        // "(A4)".
        EXPECT_TRUE(info.contains(QStringLiteral("A4"))) << "M" << i;
        const auto title = QRegularExpression(QStringLiteral("Title:\\s+(.+)\\n")).match(info);
        ASSERT_TRUE(title.hasMatch()) << "M" << i;
        titles.insert(title.captured(1).trimmed());
        // Ligatures (the "fi" of "desfiintare") read back as their letters.
        const QString text = run(pdftotext, {file, QStringLiteral("-")}).normalized(QString::NormalizationForm_KC).simplified();
        // simplified() has turned line breaks into single spaces, so a heading wrapped over two
        // lines still matches. Form KC also composes letters with their marks, so the headings
        // must be written with composed letters.
        EXPECT_TRUE(text.contains(QString::fromUtf8(headings[i - 1]))) << "M" << i << " does not show its heading";
    }
    EXPECT_EQ(titles.size(), 11) << "every form has a title of its own";
}

TEST(ShippedForms, OpenedFormsGetNamesThatNeverCollide)
{
    Sandbox box;
    Program& program = box.program();
    const QString temp = box.folders().tempFolder;
    // Ten copies of form 1 still held by a viewer (names that cannot be
    // deleted): the eleventh copy of form 1 and the first of form 11 differ.
    for (int n = 0; n < 10; ++n)
        ASSERT_TRUE(QDir(temp).mkpath(QStringLiteral("M1_%1.pdf/held").arg(n)));
    const QString eleventhOfOne = documents::openBlankForm(program, 1);
    const QString firstOfEleven = documents::openBlankForm(program, 11);
    // The underscore keeps the names apart: without it, copy 10 of form 1 and copy 0 of form 11
    // would both be M110.pdf.
    EXPECT_EQ(QFileInfo(eleventhOfOne).fileName(), "M1_10.pdf");
    EXPECT_EQ(QFileInfo(firstOfEleven).fileName(), "M11_0.pdf");
    // This compares strings, so the sandbox has to give its temp folder as an absolute path
    // without a trailing slash.
    EXPECT_EQ(QFileInfo(firstOfEleven).absolutePath(), temp);
    // Checked before form 11 is opened again below: at this point the shell must have received
    // exactly the two returned paths, in call order.
    EXPECT_EQ(box.shell.opened, (QStringList{eleventhOfOne, firstOfEleven}));
    EXPECT_EQ(Sandbox::readFile(eleventhOfOne), Payloads::data(QStringLiteral("M1"), QStringLiteral("MODEL")));
    EXPECT_EQ(Sandbox::readFile(firstOfEleven), Payloads::data(QStringLiteral("M11"), QStringLiteral("MODEL")));
    // The same form again while the first may still be shown: a name of its own.
    EXPECT_EQ(QFileInfo(documents::openBlankForm(program, 11)).fileName(), "M11_1.pdf");
    // Read once more after the third opening, to show that M11_1.pdf was written beside the first
    // copy and not over it.
    EXPECT_EQ(Sandbox::readFile(firstOfEleven), Payloads::data(QStringLiteral("M11"), QStringLiteral("MODEL")));
    // The forms are numbered 1 to 11, so 12 is the first number past the end.
    EXPECT_THROW(documents::openBlankForm(program, 12), os::Failure);
}
