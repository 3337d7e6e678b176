// prm2-tool search: the ranked matches of a data folder on standard output.
#include "search/SearchFolder.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The exit code stays -1 when the tool did not finish, which none of the tests expects, so such a
// run fails at its first check.
struct ToolRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

// Runs "prm2-tool search" with the arguments as a process of its own. PRM_BINARY_DIR must name the
// directory above bin. Empty lines of the output are dropped, so the closing line break adds no
// entry.
ToolRun tool(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"),
            QStringList{QStringLiteral("search")} + args);
    ToolRun r;
    // False after a minute without an end, and also when the program could not be started.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class SearchTool : public ::testing::Test {
protected:
    // Each test gets a new folder. Both requests hold "stefan", the first as applicant and the
    // second in SCOPT.
    void SetUp() override
    {
        f.add({1,
               QDate(2023, 2, 1),
               {{QStringLiteral("SUBSEMN"), QStringLiteral("ŞTEFAN ION")},
                {QStringLiteral("TIPCERE"), QStringLiteral("Certificat de urbanism")},
                {QStringLiteral("NRCERE"), QStringLiteral("7")},
                {QStringLiteral("STRADA2"), QStringLiteral("Str. Mihai Viteazul")},
                {QStringLiteral("NR2"), QStringLiteral("12")},
                {QStringLiteral("LOC2"), QStringLiteral("Beiuş")}}});
        // The comma and the quotes in the name are there for the CSV test, which must quote the
        // field and double the inner quotes. The fields left out, such as TIPCERE and the address,
        // come out empty there.
        f.add({2,
               QDate(2024, 2, 1),
               {{QStringLiteral("SUBSEMN"), QStringLiteral("POPA, \"ANA\"")},
                {QStringLiteral("NRCERE"), QStringLiteral("8")},
                {QStringLiteral("SCOPT"), QStringLiteral("anexa la casa Stefan")}}});
    }
    SearchFolder f;
};

// Request 2 is a year newer but comes second, because a match in the applicant outranks one in
// SCOPT. The address is put together from STRADA2, NR2 and LOC2.
TEST_F(SearchTool, PrintsTheRankedMatchesAsCsv)
{
    const ToolRun r = tool({QStringLiteral("--data"), f.folder(), QStringLiteral("--csv"), QStringLiteral("stefan")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              (QStringList{
                  QStringLiteral("idcerere,nrcere,data,tip,subsemn,adresa,potrivire"),
                  QStringLiteral("1,7,01.02.2023,Certificat de urbanism,ŞTEFAN ION,\"Str. Mihai Viteazul nr. 12, "
                                 "Beiuş\",SUBSEMN"),
                  QStringLiteral("2,8,01.02.2024,,\"POPA, \"\"ANA\"\"\",,SCOPT"),
              }));
}

// The two arguments make one query: "mihai" is found in STRADA2 and "12" in NR2, so both fields
// are named at the end of the line.
TEST_F(SearchTool, PrintsALineARequestAndTheCount)
{
    const ToolRun r = tool({QStringLiteral("--data"), f.folder(), QStringLiteral("mihai"), QStringLiteral("12")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(r.out.size(), 2) << r.out.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.out[0].startsWith(QStringLiteral("nr. 7 din 01.02.2023 (id 1)"))) << r.out[0].toStdString();
    EXPECT_TRUE(r.out[0].endsWith(QStringLiteral("[STRADA2 NR2]"))) << r.out[0].toStdString();
    EXPECT_EQ(r.out[1], QStringLiteral("1 cerere gasita"));
}

// Exit code 2 stands for arguments the tool cannot use, 1 for a data folder that does not exist.
// In each case the reason goes to standard error and standard output stays empty, so a script
// reading it gets no half result.
TEST_F(SearchTool, RefusesWhatItCannotSearchWithAReason)
{
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{QStringLiteral("--data"), f.folder()}, 2, "usage"},
        {{QStringLiteral("stefan")}, 2, "usage"},
        {{QStringLiteral("--data"), f.folder(), QStringLiteral("%"), QStringLiteral("\"\"")}, 2, "no word"},
        {{QStringLiteral("--data"), f.folder(), QStringLiteral("--fast"), QStringLiteral("stefan")}, 2, "--fast"},
        {{QStringLiteral("--data"), f.folder() + QStringLiteral("/none"), QStringLiteral("stefan")}, 1, "nu exista"},
    };
    for (const auto& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // After "--" a word may begin with dashes.
    const ToolRun r = tool({QStringLiteral("--data"), f.folder(), QStringLiteral("--"), QStringLiteral("--anexa")});
    // "--anexa" is searched as the word "anexa", which request 2 has in SCOPT; its NRCERE is 8.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // value(0) gives an empty string when nothing was printed, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(r.out.value(0).left(6), QStringLiteral("nr. 8 "));
}

} // namespace
