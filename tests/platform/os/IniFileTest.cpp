#include "platform/os/IniFile.h"
#include "support/Sandbox.h"

#include <QDir>
#include <gtest/gtest.h>

using os::IniFile;

TEST(IniFile, ReadingRules)
{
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
    EXPECT_EQ(IniFile::read(file, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("def")), QStringLiteral("def"));
    QDir().mkpath(box.path(QStringLiteral("x")));
    IniFile::write(file, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("1"));
    IniFile::write(file, QStringLiteral("B"), QStringLiteral("telefon_fax"), QString::fromUtf8("0745 Ştefan"));
    IniFile::write(file, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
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
