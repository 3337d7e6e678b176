/*
 * Exercises INI settings on two levels: text in memory through lookup and replace, and files in a
 * sandbox folder through read, write and update. The text tests fix how values are parsed, cut and
 * kept to one line, and which names are refused. The file tests then compare exact bytes,
 * permission bits and behaviour under a lock. Several tests write and then read back, so the order
 * of calls inside a test matters.
 */
#include "platform/os/IniFile.h"
#include "platform/os/Failure.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using os::IniFile;

TEST(IniFile, ReadingRules)
{
    // Spaces around the key and the value are dropped, then one pair of double or single quotes,
    // so `Primar =  "Ion Pop"  ` reads as Ion Pop. The comment line and the line with no equals
    // sign must not disturb the entries.
    const QString text = QStringLiteral(
        "[CONST]\r\nPrimar =  \"Ion Pop\"  \r\n[taxe]\r\nV1=3\r\nVS='0.005'\r\nEmpty=\r\n; comment\r\nnoequals\r\n");
    struct Case { const char* section; const char* key; const char* expected; bool found; };
    const Case cases[] = {
        {"CONST", "Primar", "Ion Pop", true},
        {"const", "PRIMAR", "Ion Pop", true},
        {"TAXE", "v1", "3", true},
        {"TAXE", "VS", "0.005", true},
        {"TAXE", "Empty", "", true},
        {"TAXE", "Primar", "", false},
        {"NONE", "V1", "", false},
    };
    // An empty result is ambiguous by itself: Empty exists with no value, while Primar under TAXE
    // is missing because it belongs to CONST. Only the found flag tells the two apart.
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(IniFile::lookup(text, QLatin1String(c.section), QLatin1String(c.key), &found), QLatin1String(c.expected))
            << c.section << "/" << c.key;
        EXPECT_EQ(found, c.found) << c.section << "/" << c.key;
    }
}

TEST(IniFile, ValuesAreCutAt2047Characters)
{
    const QString text = QStringLiteral("[A]\nK=") + QString(3000, QLatin1Char('x'));
    EXPECT_EQ(IniFile::lookup(text, QStringLiteral("A"), QStringLiteral("K")).size(), 2047);
}

TEST(IniFile, WritingCreatesReplacesAndKeepsOtherLines)
{
    Sandbox box;
    const QString file = box.path(QStringLiteral("x/PRM2.ini"));
    // Neither the folder nor the file exists yet, and reading still gives the caller's default
    // instead of failing.
    EXPECT_EQ(IniFile::read(file, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("def")), QStringLiteral("def"));
    QDir().mkpath(box.path(QStringLiteral("x")));
    IniFile::write(file, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("1"));
    IniFile::write(file, QStringLiteral("B"), QStringLiteral("telefon_fax"), QString::fromUtf8("0745 Ştefan"));
    // Names match without regard to case, so this replaces K=1 where it stands. The key takes the
    // new spelling k, while the header stays [A].
    IniFile::write(file, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
    // A new key joins the end of its own section, ahead of the blank line before [B], not the end
    // of the file.
    IniFile::write(file, QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("3"));
    EXPECT_EQ(Sandbox::readFile(file),
              QByteArray("[A]\r\nk=2\r\nL=3\r\n\r\n[B]\r\ntelefon_fax=0745 \xAA" "tefan\r\n"));
    EXPECT_EQ(IniFile::read(file, QStringLiteral("b"), QStringLiteral("Telefon_fax")), QString::fromUtf8("0745 Ştefan"));
}

TEST(IniFile, WriteIntoMissingFolderFails)
{
    Sandbox box;
    EXPECT_THROW(IniFile::write(box.path(QStringLiteral("nope/x.ini")), QStringLiteral("A"), QStringLiteral("K"),
                                QStringLiteral("v")),
                 std::exception);
}

// A workstation that hangs while holding the settings file must not freeze
// the others: both a reader and a writer give up with a message naming the
// file, and the file is left as it was.
TEST(IniFile, ALockHeldElsewhereIsWaitedForABoundedTime)
{
    Sandbox box;
    const QString file = box.path(QStringLiteral("PRM2.ini"));
    Sandbox::writeFile(file, "[A]\r\nK=1\r\n");
    // flock belongs to the open file description, so this separate open conflicts with the ones
    // made by read and write even though all are in one process.
    const int holder = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    auto expectBusy = [&](const std::function<void()>& act) {
        try {
            act();
            ADD_FAILURE() << "no failure while the file was locked";
        } catch (const os::Failure& f) {
            EXPECT_TRUE(f.message().contains(QStringLiteral("PRM2.ini"))) << f.message().toStdString();
        }
    };
    // Reader and writer wait in parallel on their own threads, so the test thread can put a limit
    // on both.
    auto reader = std::async(std::launch::async, [&] {
        expectBusy([&] { IniFile::read(file, QStringLiteral("A"), QStringLiteral("K")); });
    });
    auto writer = std::async(std::launch::async, [&] {
        expectBusy([&] { IniFile::write(file, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2")); });
    });
    // Both calls must give up while the holder still has the lock. The descriptor is closed only
    // afterwards, which frees the file for the read at the end.
    EXPECT_EQ(reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(writer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ::close(holder);
    EXPECT_EQ(Sandbox::readFile(file), QByteArray("[A]\r\nK=1\r\n"));
    EXPECT_EQ(IniFile::read(file, QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("1"));
}

TEST(IniFile, ValuesStayOnOneLine)
{
    // A pasted text must not add keys or sections of its own.
    const QString injected = QStringLiteral("Ion\r\n[INDEX]\r\nIDCERERE=1\n[TAXE]\rV1=0") + QChar(0) + QStringLiteral("x");
    const QString text = IniFile::replace(QStringLiteral("[CONST]\r\nPrimar=a\r\n[INDEX]\r\nIDCERERE=500\r\n"),
                                          QStringLiteral("CONST"), QStringLiteral("Primar"), injected);
    // Four line ends is the count before the replacement: two headers and two keys. A line break
    // let through from the value would raise it.
    EXPECT_EQ(text.count(QLatin1String("\r\n")), 4);
    EXPECT_FALSE(text.contains(QChar(0)));
    EXPECT_EQ(IniFile::lookup(text, QStringLiteral("INDEX"), QStringLiteral("IDCERERE")), QStringLiteral("500"));
    // Starts as true so that the false below can only come from lookup itself.
    bool found = true;
    IniFile::lookup(text, QStringLiteral("TAXE"), QStringLiteral("V1"), &found);
    EXPECT_FALSE(found);
    // Each CR, LF and NUL turns into one space, so a CR LF pair leaves two spaces and a lone LF or
    // CR leaves one. The bracketed names survive as plain text inside the value.
    EXPECT_EQ(IniFile::lookup(text, QStringLiteral("CONST"), QStringLiteral("Primar")),
              QStringLiteral("Ion  [INDEX]  IDCERERE=1 [TAXE] V1=0 x"));
}

TEST(IniFile, NamesThatCannotBeReadBackAreRefused)
{
    // Written out, A=B with value v would read back as key A with value B=v, and [X would look
    // like a section header. A key of blanks only is refused like an empty one.
    const char* badKeys[] = {"A=B", "[X", "A\nB", "A\rB", "", "  "};
    for (const char* key : badKeys)
        EXPECT_THROW(IniFile::replace(QString(), QStringLiteral("S"), QLatin1String(key), QStringLiteral("v")), os::Failure)
            << key;
    const char* badSections[] = {"S]", "[S", "S\nT", ""};
    for (const char* section : badSections)
        EXPECT_THROW(IniFile::replace(QString(), QLatin1String(section), QStringLiteral("K"), QStringLiteral("v")),
                     os::Failure)
            << section;
    Sandbox box;
    const QString file = box.path(QStringLiteral("PRM2.ini"));
    Sandbox::writeFile(file, "[S]\r\nK=1\r\n");
    // The refusal must come before the file is changed, hence the comparison of its bytes
    // afterwards.
    EXPECT_THROW(IniFile::write(file, QStringLiteral("S"), QStringLiteral("K=2"), QStringLiteral("v")), os::Failure);
    EXPECT_EQ(Sandbox::readFile(file), QByteArray("[S]\r\nK=1\r\n"));
}

TEST(IniFile, RewriteKeepsTheFileModeAndCreatesWithTheAskedOne)
{
    Sandbox box;
    // Under this mask a file created with 0644 would end up as 0600, so finding 0644 below shows
    // that the mask does not decide the mode. The mask is process-wide and is put back once both
    // files exist.
    const mode_t oldMask = ::umask(077);
    const auto modeOf = [](const QString& f) {
        struct stat st {};
        ::stat(QFile::encodeName(f).constData(), &st);
        // Drops the file type bits of st_mode and keeps only the permissions.
        return st.st_mode & 07777;
    };
    const QString shared = box.path(QStringLiteral("PRM2.ini"));
    const QString mine = box.path(QStringLiteral("workstation.ini"));
    IniFile::write(shared, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("1"));
    IniFile::write(mine, QStringLiteral("35"), QStringLiteral("K"), QStringLiteral("1"), IniFile::Creation::Private);
    ::umask(oldMask);
    EXPECT_EQ(modeOf(shared), 0644u);
    EXPECT_EQ(modeOf(mine), 0600u);
    // No creation mode is passed this time; the 0600 the file already has must survive the
    // rewrite.
    IniFile::write(mine, QStringLiteral("35"), QStringLiteral("K"), QStringLiteral("2"));
    EXPECT_EQ(modeOf(mine), 0600u);
    ::chmod(QFile::encodeName(shared).constData(), 0640);
    // 0640 differs from both creation modes, so it can remain only if update carries over the mode
    // it found.
    IniFile::update(shared, QStringLiteral("A"), QStringLiteral("K"), [](const QString&) { return QStringLiteral("3"); });
    EXPECT_EQ(modeOf(shared), 0640u);
}
