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

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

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
         "{\\rtf1\\ansi\n{\\fonttbl{\\f0 Arial;}}\n  \\viewkind4 \\pard Text\\par\n}\n", {}, 1,
         "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n\\viewkind4\r\n\\pard Text\\par\r\n}\r\n"},
        {"capitals for a long placeholder written in capitals, as stored otherwise",
         "{\\rtf1\n\\pard [TIPAUT] [TipAut] [tipaut]\\par\n}\n", {{"[TipAut]", "construire"}}, 1,
         "{\\rtf1\r\n\\pard CONSTRUIRE construire construire\\par\r\n}\r\n"},
        {"a placeholder of four characters or fewer keeps the value as stored",
         "{\\rtf1\n\\pard [X2] [EE]\\par\n}\n", {{"[x2]", "x"}, {"[Ee]", "ab"}}, 1,
         "{\\rtf1\r\n\\pard x ab\\par\r\n}\r\n"},
        {"braces of a value become parentheses",
         "{\\rtf1\n\\pard [Subsemn]\\par\n}\n", {{"[Subsemn]", "SC {Alfa} SRL}"}}, 1,
         "{\\rtf1\r\n\\pard SC (Alfa) SRL)\\par\r\n}\r\n"},
        {"an empty value gives ten dots whatever the case",
         "{\\rtf1\n\\pard [NRAUT] [NrAut]\\par\n}\n", {{"[NRAUT]", ""}}, 1,
         "{\\rtf1\r\n\\pard .......... ..........\\par\r\n}\r\n"},
        {"two occurrences on one line, pairs in the order they were added",
         "{\\rtf1\n\\pard [A1] [B1] [A1]\\par\n}\n", {{"[B1]", "[A1]"}, {"[A1]", "1"}}, 1,
         "{\\rtf1\r\n\\pard 1 1 1\\par\r\n}\r\n"},
        {"a value holding its own placeholder is inserted once",
         "{\\rtf1\n\\pard <[Loc1]> <[Loc1]>\\par\n}\n", {{"[Loc1]", "x[LOC1]y"}}, 1,
         "{\\rtf1\r\n\\pard <x[LOC1]y> <x[LOC1]y>\\par\r\n}\r\n"},
        {"a placeholder broken by a control word, a group or a line stays as written",
         "{\\rtf1\n\\pard [Jud{\\b et2}] [Jud\\b et2] [Jud\net2]\\par\n}\n", {{"[Judet2]", "Alba"}}, 1,
         "{\\rtf1\r\n\\pard [Jud{\\b et2}] [Jud\\b et2] [Jud\r\net2]\\par\r\n}\r\n"},
        {"a placeholder without a value stays",
         "{\\rtf1\n\\pard [Nimic]\\par\n}\n", {{"[Altceva]", "1"}}, 1, "{\\rtf1\r\n\\pard [Nimic]\\par\r\n}\r\n"},
        {"text after the document's closing brace is not copied; empty body lines are dropped",
         "{\\rtf1\r\n\\pard A\\par\r\n\r\n{\\b B}\\par}\r\nafter\r\n", {}, 1,
         "{\\rtf1\r\n\\pard A\\par\r\n{\\b B}\\par\r\n}\r\n"},
        {"two copies: the body twice with \\page between, header and final brace once",
         "{\\rtf1\n\\pard [Nr]\\par\n}\n", {{"[Nr]", "7"}}, 2,
         "{\\rtf1\r\n\\pard 7\\par\r\n\\page\r\n\\pard 7\\par\r\n}\r\n"},
        {"comma-below letters reach the code page as its cedilla letters; S and T cedilla escaped",
         "{\\rtf1\n\\pard [Loc1]\\par\n}\n", {{"[Loc1]", sebes}}, 1,
         "{\\rtf1\r\n\\pard Sebe\xba \\'deara \\'aai \\'de\\par\r\n}\r\n"},
        {"capitals of a value turn the code page's small letters too, never a control word",
         "{\\rtf1\n\\pard [DENPRIMARIE] [REGJUR7]\\par\n}\n",
         {{"[DenPrimarie]", QStringLiteral("Bistri\u021Ba \u0219i Sebe\u0219")}, {"[RegJur7]", "a;\\par b\\'e3"}}, 1,
         "{\\rtf1\r\n\\pard BISTRI\\'deA \\'aaI SEBE\\'aa A;\\par B\\'c3\\par\r\n}\r\n"},
        {"a document on one line: the brace that closes it is dropped, Finish writes it",
         "{\\rtf1 \\pard [X]\\par}", {{"[X]", "1"}}, 1, "{\\rtf1\r\n\\pard 1\\par\r\n}\r\n"},
        {"a template cut short: the last line loses its last character",
         "{\\rtf1\n\\pard A\\par\n{\\b B}X", {}, 1, "{\\rtf1\r\n\\pard A\\par\r\n{\\b B}\r\n}\r\n"},
    };
    for (const Case& c : cases) {
        Fill f;
        EXPECT_EQ(f.run(c.tmpl, c.pairs, c.copies), c.expected) << c.what;
    }
}

TEST(RtfReplacer, StartRefusesWhatCannotBecomeADocumentAndLeavesTheOutputAlone)
{
    struct Refusal { const char* what; QByteArray tmpl; bool writeTemplate; bool badDestination; };
    const std::vector<Refusal> cases = {
        {"missing template", "", false, false},
        {"empty template", "", true, false},
        {"template without \\pard", "{\\rtf1\n{\\fonttbl}\nText\n}\n", true, false},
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
    f.rtf.addPair(QStringLiteral("[A]"), QStringLiteral("lost"));
    ASSERT_TRUE(f.rtf.start());
    EXPECT_EQ(f.rtf.pairCount(), 0);
    f.rtf.addPair(QStringLiteral("[A]"), QStringLiteral("1"));
    f.rtf.writeBody(1);
    EXPECT_EQ(f.rtf.pairCount(), 0);
    f.rtf.writeBody(1);   // a second body without pairs keeps the placeholder
    f.rtf.finish();
    EXPECT_EQ(readAll(f.rtf.destination), QByteArray("{\\rtf1\r\n\\pard 1\\par\r\n\\pard [A]\\par\r\n}\r\n"));
}

TEST(RtfReplacer, WriteErrorsAreRaisedAndOpenResultOpensOnlyAWrittenFile)
{
    Fill f;
    writeAll(f.rtf.source, "{\\rtf1\n\\pard x\n}\n");
    writeAll(f.rtf.destination, "earlier document");
    ASSERT_TRUE(f.rtf.start());
    QFile::remove(f.rtf.source);
    EXPECT_ANY_THROW(f.rtf.writeBody(1));
    // A document that failed half-way leaves the earlier one and no part of its own.
    EXPECT_EQ(readAll(f.rtf.destination), QByteArray("earlier document"));
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.rtf"});
    EXPECT_EQ(f.run("{\\rtf1\n\\pard x\n}\n", {}), QByteArray("{\\rtf1\r\n\\pard x\r\n}\r\n"));

    FakeShell shell;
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
    for (const bool dangling : {true, false}) {
        Fill f;
        writeAll(f.rtf.source, "{\\rtf1\n\\pard [A]\n}\n");
        const QString target = f.dir.filePath(QStringLiteral("authorized_keys"));
        if (!dangling)
            writeAll(target, "ssh-ed25519 AAAA key\n");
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
    ASSERT_TRUE(QFile::link(target, f.rtf.destination));
    EXPECT_THROW(f.rtf.finish(), os::Failure);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QFileInfo(f.rtf.destination).symLinkTarget(), target);
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"out.rtf", "t.rtf"}))
        << "the document built is removed";
}

TEST(RtfReplacer, ATemplateOverTheBoundIsRefusedUnread)
{
    Fill f;
    writeAll(f.rtf.source, "{\\rtf1\n\\pard x\n");
    QFile big(f.rtf.source);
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
    while (line.size() < 3 * RtfReplacer::kPieceBytes) {
        line += "[Ab]";
        expected += "value";
    }
    Fill f;
    const QByteArray out =
        f.run("{\\rtf1\r\n" + line + "\r\n}\r\n", {{QStringLiteral("[Ab]"), QStringLiteral("value")}});
    EXPECT_EQ(out, "{\\rtf1\r\n" + expected + "\r\n}\r\n");
}
