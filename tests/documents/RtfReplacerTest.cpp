// The placeholder replacer on small templates: what reaches the output for
// each rule of the header, the body, the replacement and the final brace.
#include "documents/RtfReplacer.h"
#include "platform/os/Failure.h"
#include "support/Fakes.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using documents::RtfReplacer;

namespace {

// Runs the replacer on tiny templates in a temporary folder and compares the output byte for byte.
// The order of calls is start(), addPair() for each placeholder, writeBody() and finish();
// Fill::run goes through it once, while the tests of refusals make the calls themselves. start()
// drops earlier pairs, writeBody() uses up the current ones, and an earlier file at the
// destination stays as it was if finish() refuses the document. start() reports a refusal by
// returning false with a text in error(), while writeBody() and finish() throw os::Failure.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens with Truncate, so a second write replaces the first. ASSERT_TRUE returns from this helper
// only: the test goes on, with the failure recorded.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Members are destroyed in reverse order, so the replacer goes before its folder is removed. Each
// Fill has a folder of its own, which lets a test count the files in it.
struct Fill {
    QTemporaryDir dir;
    RtfReplacer rtf;
    Fill()
    {
        rtf.source = dir.filePath(QStringLiteral("t.rtf"));
        rtf.destination = dir.filePath(QStringLiteral("out.rtf"));
    }
    // Start, the pairs, WriteBody(copies), Finish; the output file.
    QByteArray run(const QByteArray& tmpl, const QList<std::pair<QString, QString>>& pairs, int copies = 1)
    {
        writeAll(rtf.source, tmpl);
        // A text that no expected document matches, so a refused template shows in the comparison.
        if (!rtf.start())
            return "start failed";
        for (const auto& [k, v] : pairs)
            rtf.addPair(k, v);
        rtf.writeBody(copies);
        rtf.finish();
        return readAll(rtf.destination);
    }
};

struct Case {
    const char* what;
    QByteArray tmpl;
    QList<std::pair<QString, QString>> pairs;
    int copies;
    QByteArray expected;
};

} // namespace

TEST(RtfReplacer, FillsTemplatesByTheRules)
{
    const QString sebes = QStringLiteral("Sebe\u0219 \u021Aara \u0218i \u021A");
    const std::vector<Case> cases = {
        {"header up to \\pard, the part before it trimmed on its own line, final brace once",
         "{\\rtf1\\ansi\n{\\fonttbl{\\f0 Arial;}}\n  \\viewkind4 \\pard Text\\par\n}\n",
         {},
         1,
         "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n\\viewkind4\r\n\\pard Text\\par\r\n}\r\n"},
        {"capitals for a long placeholder written in capitals, as stored otherwise",
         "{\\rtf1\n\\pard [TIPAUT] [TipAut] [tipaut]\\par\n}\n",
         {{"[TipAut]", "construire"}},
         1,
         "{\\rtf1\r\n\\pard CONSTRUIRE construire construire\\par\r\n}\r\n"},
        {"a placeholder of four characters or fewer keeps the value as stored",
         "{\\rtf1\n\\pard [X2] [EE]\\par\n}\n",
         {{"[x2]", "x"}, {"[Ee]", "ab"}},
         1,
         "{\\rtf1\r\n\\pard x ab\\par\r\n}\r\n"},
        {"braces of a value become parentheses",
         "{\\rtf1\n\\pard [Subsemn]\\par\n}\n",
         {{"[Subsemn]", "SC {Alfa} SRL}"}},
         1,
         "{\\rtf1\r\n\\pard SC (Alfa) SRL)\\par\r\n}\r\n"},
        {"an empty value gives ten dots whatever the case",
         "{\\rtf1\n\\pard [NRAUT] [NrAut]\\par\n}\n",
         {{"[NRAUT]", ""}},
         1,
         "{\\rtf1\r\n\\pard .......... ..........\\par\r\n}\r\n"},
        {"two occurrences on one line; a value holding a later placeholder is never searched again",
         "{\\rtf1\n\\pard [A1] [B1] [A1]\\par\n}\n",
         {{"[B1]", "[A1]"}, {"[A1]", "1"}},
         1,
         "{\\rtf1\r\n\\pard 1 [A1] 1\\par\r\n}\r\n"},
        {"values that name each other stay as typed, however long the chain",
         "{\\rtf1\n\\pard [S1]|[S2]|[S3]\\par\n}\n",
         {{"[S1]", "[S2][S2]"}, {"[S2]", "[S3][S3]"}, {"[S3]", "x"}},
         1,
         "{\\rtf1\r\n\\pard [S2][S2]|[S3][S3]|x\\par\r\n}\r\n"},
        {"the same placeholder twice: the first pair added wins",
         "{\\rtf1\n\\pard [A]\\par\n}\n",
         {{"[A]", "first"}, {"[a]", "second"}},
         1,
         "{\\rtf1\r\n\\pard first\\par\r\n}\r\n"},
        {"a value holding its own placeholder is inserted once",
         "{\\rtf1\n\\pard <[Loc1]> <[Loc1]>\\par\n}\n",
         {{"[Loc1]", "x[LOC1]y"}},
         1,
         "{\\rtf1\r\n\\pard <x[LOC1]y> <x[LOC1]y>\\par\r\n}\r\n"},
        {"a placeholder broken by a control word, a group or a line stays as written",
         "{\\rtf1\n\\pard [Jud{\\b et2}] [Jud\\b et2] [Jud\net2]\\par\n}\n",
         {{"[Judet2]", "Alba"}},
         1,
         "{\\rtf1\r\n\\pard [Jud{\\b et2}] [Jud\\b et2] [Jud\r\net2]\\par\r\n}\r\n"},
        {"a placeholder without a value stays",
         "{\\rtf1\n\\pard [Nimic]\\par\n}\n",
         {{"[Altceva]", "1"}},
         1,
         "{\\rtf1\r\n\\pard [Nimic]\\par\r\n}\r\n"},
        {"text after the document's closing brace is not copied; empty body lines are dropped",
         "{\\rtf1\r\n\\pard A\\par\r\n\r\n{\\b B}\\par}\r\nafter\r\n",
         {},
         1,
         "{\\rtf1\r\n\\pard A\\par\r\n{\\b B}\\par\r\n}\r\n"},
        {"two copies: the body twice with \\page between, header and final brace once",
         "{\\rtf1\n\\pard [Nr]\\par\n}\n",
         {{"[Nr]", "7"}},
         2,
         "{\\rtf1\r\n\\pard 7\\par\r\n\\page\r\n\\pard 7\\par\r\n}\r\n"},
        {"comma-below letters reach the code page as its cedilla letters; S and T cedilla escaped",
         "{\\rtf1\n\\pard [Loc1]\\par\n}\n",
         {{"[Loc1]", sebes}},
         1,
         "{\\rtf1\r\n\\pard Sebe\\uc1\\u537\\'ba \\uc1\\u538\\'deara \\uc1\\u536\\'aai \\uc1\\u538\\'de\\par\r\n}\r\n"},
        {"outside the code page: \\u with a question mark; beyond 32767 a negative \\u",
         "{\\rtf1\n\\pard [Loc1]\\par\n}\n",
         {{"[Loc1]", QStringLiteral("\u20AC\u0416\uFB01")}},
         1,
         "{\\rtf1\r\n\\pard \\uc1\\u8364\\'80\\uc1\\u1046?\\uc1\\u-1279?\\par\r\n}\r\n"},
        {"a line break typed in a value is a paragraph of the document",
         "{\\rtf1\n\\pard [E]\\par\n}\n",
         {{"[E]", "taxa 1\r\ntaxa 2\nend\r"}},
         1,
         "{\\rtf1\r\n\\pard taxa 1\\par taxa 2\\par end\\par \\par\r\n}\r\n"},
        {"capitals of a value turn the code page's small letters too, never a control word",
         "{\\rtf1\n\\pard [DENPRIMARIE] [REGJUR7]\\par\n}\n",
         {{"[DenPrimarie]", QStringLiteral("Bistri\u021Ba \u0219i Sebe\u0219")}, {"[RegJur7]", "a;\\par b\\\\c"}},
         1,
         "{\\rtf1\r\n\\pard BISTRI\\uc1\\u538\\'deA \\uc1\\u536\\'aaI SEBE\\uc1\\u536\\'aa A;\\par "
         "B\\\\C\\par\r\n}\r\n"},
        {"a document on one line: the brace that closes it is dropped, Finish writes it",
         "{\\rtf1 \\pard [X]\\par}",
         {{"[X]", "1"}},
         1,
         "{\\rtf1\r\n\\pard 1\\par\r\n}\r\n"},
        {"a template without its final brace: the body up to its end, closed by Finish",
         "{\\rtf1\n\\pard A\\par\n{\\b B}X",
         {},
         1,
         "{\\rtf1\r\n\\pard A\\par\r\n{\\b B}X\r\n}\r\n"},
        {"the page header and footer stay in the header, once; the body is the document's own first \\pard",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n\\sectd{\\header\\pard\\plain [DENPRIMARIE]\\par}\n"
         "{\\footer\\pard\\plain pag.\\par\n}{\\*\\ftnsep\\pard\\chftnsep\\par}\n\\pard\\plain [Subsemn]\\par\n}\n",
         {{"[Subsemn]", "Ion"}},
         2,
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\sectd{\\header\\pard\\plain [DENPRIMARIE]\\par}\r\n"
         "{\\footer\\pard\\plain pag.\\par\r\n}{\\*\\ftnsep\\pard\\chftnsep\\par}\r\n"
         "\\pard\\plain Ion\\par\r\n\\page\r\n\\pard\\plain Ion\\par\r\n}\r\n"},
        {"a numbered first paragraph: its \\listtext group is part of the body; escaped braces are text",
         "{\\rtf1\n{\\listtext\\pard\\plain 1.\\tab}\\pard\\plain\\ls1 [A] \\} \\{\\par\n}after\n",
         {{"[A]", "x"}},
         1,
         "{\\rtf1\r\n{\\listtext\\pard\\plain 1.\\tab}\r\n\\pard\\plain\\ls1 x \\} \\{\\par\r\n}\r\n"},
    };
    for (const Case& c : cases) {
        Fill f;
        EXPECT_EQ(f.run(c.tmpl, c.pairs, c.copies), c.expected) << c.what;
    }
}

TEST(RtfReplacer, StartRefusesWhatCannotBecomeADocumentAndLeavesTheOutputAlone)
{
    struct Refusal { const char* what; QByteArray tmpl; bool writeTemplate; bool badDestination; };
    // A \pard inside the page header's group does not begin a body, so a template with no other
    // one is refused like a template with none.
    const std::vector<Refusal> cases = {
        {"missing template", "", false, false},
        {"empty template", "", true, false},
        {"template without \\pard", "{\\rtf1\n{\\fonttbl}\nText\n}\n", true, false},
        {"only the page header has a \\pard", "{\\rtf1\n{\\header\\pard h\\par}\nText\n}\n", true, false},
        {"output that cannot be created", "{\\rtf1\n\\pard x\n}\n", true, true},
    };
    for (const Refusal& c : cases) {
        Fill f;
        if (c.writeTemplate)
            writeAll(f.rtf.source, c.tmpl);
        if (c.badDestination)
            f.rtf.destination = f.dir.filePath(QStringLiteral("no/such/folder/out.rtf"));
        else
            writeAll(f.rtf.destination, "earlier document");
        EXPECT_FALSE(f.rtf.start()) << c.what;
        if (!c.badDestination)
            EXPECT_EQ(readAll(f.rtf.destination), QByteArray("earlier document")) << c.what;
    }
}

TEST(RtfReplacer, StartEmptiesThePairsAndWriteBodyUsesThemOnce)
{
    Fill f;
    writeAll(f.rtf.source, "{\\rtf1\n\\pard [A]\\par\n}\n");
    // Added before start(), so it must be gone: otherwise, as the first pair for [A], it would win
    // over the value 1.
    f.rtf.addPair(QStringLiteral("[A]"), QStringLiteral("lost"));
    ASSERT_TRUE(f.rtf.start());
    EXPECT_EQ(f.rtf.pairCount(), 0);
    f.rtf.addPair(QStringLiteral("[A]"), QStringLiteral("1"));
    f.rtf.writeBody(1);
    EXPECT_EQ(f.rtf.pairCount(), 0);
    f.rtf.writeBody(1);   // a second body without pairs keeps the placeholder
    f.rtf.finish();
    // No \page stands between the bodies: it separates only the copies made by one writeBody call.
    EXPECT_EQ(readAll(f.rtf.destination), QByteArray("{\\rtf1\r\n\\pard 1\\par\r\n\\pard [A]\\par\r\n}\r\n"));
}

TEST(RtfReplacer, ADocumentWhoseGroupsDoNotCloseIsRefusedNamingTheTemplateAndNothingIsWritten)
{
    struct Refusal {
        const char* what;
        QByteArray tmpl;
    };
    // finish() supplies the document's own missing brace, but here an inner group is open too. In
    // the second case \{ and \} are text, so the { before \b is never closed.
    const std::vector<Refusal> cases = {
        {"a group left open in the body", "{\\rtf1\n\\pard {\\b [A]\\par\n"},
        {"an escaped brace does not close a group", "{\\rtf1\n\\pard [A]\\par \\{{\\b x\\}\n"},
    };
    for (const Refusal& c : cases) {
        Fill f;
        writeAll(f.rtf.destination, "earlier document");
        writeAll(f.rtf.source, c.tmpl);
        // start() accepts these templates; the open group is refused only in finish(), after the
        // body is built.
        ASSERT_TRUE(f.rtf.start()) << c.what;
        f.rtf.addPair(QStringLiteral("[A]"), QStringLiteral("1"));
        f.rtf.writeBody(1);
        try {
            f.rtf.finish();
            ADD_FAILURE() << c.what << ": finished";
        } catch (const os::Failure& e) {
            EXPECT_TRUE(e.message().contains(f.rtf.source)) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(readAll(f.rtf.destination), QByteArray("earlier document")) << c.what;
        // The two are the template and the earlier document; a third would be the unfinished
        // output.
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 2) << c.what << ": no file left beside it";
    }
}

TEST(RtfReplacer, TheShapeOfATemplateComesFromItsGroups)
{
    struct Case {
        const char* what;
        QByteArray text;
        // start is the offset of the \pard that opens the body and end that of the document's
        // closing brace; both are -1 when no body is found.
        qsizetype start, end;
        bool complete;
    };
    const QByteArray saved = "{\\rtf1{\\header\\pard h\\par}\\pard b\\par}";
    // \bin2 says that the two bytes after its space are data, so in the third case the } and { at
    // 25 and 26 are skipped, the } at 27 closes the inner group, and the one at 28 closes the
    // document. A document can be complete without a body, but not when text or another brace
    // follows the closing one at 13.
    const std::vector<Case> cases = {
        {"header group skipped", saved, saved.indexOf("\\pard b"), saved.size() - 1, true},
        {"no body", "{\\rtf1{\\header\\pard h}}", -1, -1, true},
        {"\\bin data holds a brace", "{\\rtf1\\pard{\\*\\blip\\bin2 }{}}", 6, 28, true},
        {"hex escape of a brace byte", "{\\rtf1\\pard \\'7b}", 6, 16, true},
        {"text after the end", "{\\rtf1\\pard x} y", 6, 13, false},
        {"closes twice", "{\\rtf1\\pard x}}", 6, 13, false},
    };
    for (const Case& c : cases) {
        const documents::RtfShape shape = documents::rtfShape(c.text);
        EXPECT_EQ(shape.bodyStart, c.start) << c.what;
        EXPECT_EQ(shape.bodyEnd, c.end) << c.what;
        EXPECT_EQ(documents::isCompleteRtf(c.text), c.complete) << c.what;
    }
}

TEST(RtfReplacer, FinishWithoutStartIsAnErrorAndOpenResultOpensOnlyAWrittenFile)
{
    Fill f;
    // Both calls need a successful start() first and throw without one.
    EXPECT_THROW(f.rtf.writeBody(1), os::Failure);
    EXPECT_THROW(f.rtf.finish(), os::Failure);
    writeAll(f.rtf.source, "{\\rtf1\n\\pard x\n}\n");
    ASSERT_TRUE(f.rtf.start());
    f.rtf.writeBody(1);
    f.rtf.finish();

    FakeShell shell;
    // Three results that must not be opened, each without an error: no destination, a name without
    // a folder, and a path with no file.
    RtfReplacer none;
    none.openResult(shell);
    none.destination = QStringLiteral("out.rtf");   // no folder part
    none.openResult(shell);
    none.destination = f.dir.filePath(QStringLiteral("missing.rtf"));
    none.openResult(shell);
    EXPECT_TRUE(shell.opened.isEmpty());
    f.rtf.openResult(shell);
    EXPECT_EQ(shell.opened, QStringList{f.rtf.destination});
}

TEST(RtfReplacer, ALinkInTheDocumentsPlaceIsRefusedAndItsTargetLeftAlone)
{
    // With a dangling link the target does not exist, and writing through the link would create
    // it; with the other kind the target would be overwritten. Both must be refused at start().
    for (const bool dangling : {true, false}) {
        Fill f;
        writeAll(f.rtf.source, "{\\rtf1\n\\pard [A]\n}\n");
        const QString target = f.dir.filePath(QStringLiteral("authorized_keys"));
        if (!dangling)
            writeAll(target, "ssh-ed25519 AAAA key\n");
        // The second argument is the link's own path, so the link stands where the output would
        // go.
        ASSERT_TRUE(QFile::link(target, f.rtf.destination));
        EXPECT_FALSE(f.rtf.start()) << dangling;
        EXPECT_TRUE(f.rtf.error().contains(QStringLiteral("legatura"))) << f.rtf.error().toStdString();
        EXPECT_EQ(QFile::exists(target), !dangling);
        if (!dangling)
            EXPECT_EQ(readAll(target), QByteArray("ssh-ed25519 AAAA key\n"));
        EXPECT_EQ(QFileInfo(f.rtf.destination).symLinkTarget(), target);
    }
}

TEST(RtfReplacer, ALinkPlantedWhileTheDocumentIsBuiltIsNotReplaced)
{
    Fill f;
    writeAll(f.rtf.source, "{\\rtf1\n\\pard [A]\n}\n");
    ASSERT_TRUE(f.rtf.start());
    f.rtf.writeBody(1);
    const QString target = f.dir.filePath(QStringLiteral("elsewhere"));
    // start() found the place free, so the refusal has to come from a new look in finish().
    ASSERT_TRUE(QFile::link(target, f.rtf.destination));
    EXPECT_THROW(f.rtf.finish(), os::Failure);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QFileInfo(f.rtf.destination).symLinkTarget(), target);
    // Without QDir::System a link whose target is missing would be left out of the list, and
    // Hidden catches a working file whose name starts with a dot.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"out.rtf", "t.rtf"}))
        << "the document built is removed";
}

TEST(RtfReplacer, ATemplateOverTheBoundIsRefusedUnread)
{
    Fill f;
    writeAll(f.rtf.source, "{\\rtf1\n\\pard x\n");
    QFile big(f.rtf.source);
    // One megabyte over the 20 MB that the message names, so the size alone is reason enough to
    // refuse.
    ASSERT_TRUE(big.resize(21LL * 1024 * 1024)); // sparse: costs no disk and no time
    EXPECT_FALSE(f.rtf.start());
    EXPECT_TRUE(f.rtf.error().contains(QStringLiteral("20 MB"))) << f.rtf.error().toStdString();
    EXPECT_FALSE(QFile::exists(f.rtf.destination));
}

TEST(RtfReplacer, AnOverlongLineIsReadInPiecesAndWrittenBackWhole)
{
    // Three pieces' worth of one line, many placeholders in each piece (none
    // across a cut): every one replaced, and no line break added between pieces.
    QByteArray line = "\\pard xx";
    QByteArray expected = line;
    // The line starts with 8 bytes and grows by 4 at a time, so each placeholder begins at a
    // multiple of 4 from the line's start; it straddles no cut as long as a piece is a multiple of
    // 4 bytes.
    while (line.size() < 3 * RtfReplacer::kPieceBytes) {
        line += "[Ab]";
        expected += "value";
    }
    Fill f;
    const QByteArray out =
        f.run("{\\rtf1\r\n" + line + "\r\n}\r\n", {{QStringLiteral("[Ab]"), QStringLiteral("value")}});
    // Comparing the whole file also shows a byte lost or repeated at a cut.
    EXPECT_EQ(out, "{\\rtf1\r\n" + expected + "\r\n}\r\n");
}
