/*
 * Checks how Settings turns numbers into text and back, hands out counters, and keeps shared,
 * local and workstation values apart. The fixture tests use the Settings of the Sandbox's Program,
 * and several read the files directly too, so that the stored text is proved and not just the
 * round trip. The last test lets child processes compete for one counter in the same shared file.
 */
#include "platform/os/IniFile.h"
#include "startup/Settings.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The sandbox is new for each test, so counters begin unset. sharedText reads the file again on
// every call and so shows the latest write; Latin-1 maps each byte to one character, so no byte is
// lost in the comparison.
struct SettingsFixture : ::testing::Test {
    Sandbox box;
    const Settings& s() { return box.program().settings(); }
    QString sharedText() { return QString::fromLatin1(Sandbox::readFile(s().sharedFile())); }
};

} // namespace

TEST(SettingsNumbers, ShortestTextAndStrictParsing)
{
    struct Case { double value; const char* text; };
    // Without a second argument four decimals are kept and trailing zeros dropped: 3.0021 stays
    // whole, while 1.00004 rounds to 1.0000 and is written "1".
    for (const Case& c : {Case{45123, "45123"}, Case{0.005, "0.005"}, Case{3.0021, "3.0021"}, Case{-2.5, "-2.5"},
                          Case{0, "0"}, Case{1.00004, "1"}})
        EXPECT_EQ(Settings::numberText(c.value), QLatin1String(c.text)) << c.value;
    // The fee rate keeps five decimals.
    EXPECT_EQ(Settings::numberText(0.005, 5), QStringLiteral("0.005"));
    EXPECT_EQ(Settings::numberText(0.00125, 5), QStringLiteral("0.00125"));
    EXPECT_EQ(Settings::numberText(8, 5), QStringLiteral("8"));
    EXPECT_EQ(Settings::numberText(0, 5), QStringLiteral("0"));
    struct Parse { const char* text; double value; };
    // Only a point is a decimal sign. "0,005" gives 0, as "abc" and empty text do, with no error
    // raised; outer spaces and exponents are accepted.
    for (const Parse& p : {Parse{"0.005", 0.005}, Parse{"0,005", 0}, Parse{"abc", 0}, Parse{"", 0},
                           Parse{" 12 ", 12}, Parse{"1e3", 1000}})
        EXPECT_DOUBLE_EQ(Settings::parseNumber(QLatin1String(p.text)), p.value) << p.text;
}

TEST_F(SettingsFixture, CountersStartAtOneAndTreatZeroAsMissing)
{
    EXPECT_EQ(s().peekCounter(QStringLiteral("IDLOG")), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(s().sharedFile()));   // peeking writes nothing
    EXPECT_EQ(s().takeCounter(QStringLiteral("IDLOG")), QStringLiteral("1"));
    // The file holds the next value to hand out, not the last one given: after 1 is taken it says
    // 2. The line ends are part of the check.
    EXPECT_TRUE(sharedText().contains(QStringLiteral("[INDEX]\r\nIDLOG=2")));
    EXPECT_EQ(s().takeCounter(QStringLiteral("IDLOG")), QStringLiteral("2"));

    // A stored 0 counts as no value: peeking gives 1, and taking gives 1 and stores 2.
    s().setCounter(QStringLiteral("IDCERERE"), 0);
    EXPECT_EQ(s().peekCounter(QStringLiteral("IDCERERE")), QStringLiteral("1"));
    EXPECT_EQ(s().takeCounter(QStringLiteral("IDCERERE")), QStringLiteral("1"));
    EXPECT_EQ(s().readSetting(QStringLiteral("INDEX"), QStringLiteral("IDCERERE")), QStringLiteral("2"));

    // The comma text is stored as it is and reads back as the number 0. writeSettingNumber must
    // therefore write a point for the value to survive.
    s().writeSetting(QStringLiteral("TAXE"), QStringLiteral("VS"), QStringLiteral("0,005"));
    EXPECT_EQ(s().readSettingNumber(QStringLiteral("TAXE"), QStringLiteral("VS")), 0);
    s().writeSettingNumber(QStringLiteral("TAXE"), QStringLiteral("VS"), 0.005);
    EXPECT_DOUBLE_EQ(s().readSettingNumber(QStringLiteral("TAXE"), QStringLiteral("VS")), 0.005);
}

TEST_F(SettingsFixture, SharedLocalAndWorkstationFilesAreSeparate)
{
    Program& p = box.program();
    const QString server = box.path(QStringLiteral("server"));
    QDir().mkpath(server);
    // The folder changes after the Program was built, so a shared path remembered from before
    // would send the next write to the old place.
    p.folders().dataInUse = server;
    s().writeSetting(QStringLiteral("CONST"), QStringLiteral("Primar"), QStringLiteral("Ion"));
    s().writeLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI"), QStringLiteral("/scan"));
    s().writeWorkstationSetting(QStringLiteral("telefon_fax"), QStringLiteral("0745"));
    EXPECT_EQ(os::IniFile::read(server + QStringLiteral("/PRM2.ini"), QStringLiteral("CONST"), QStringLiteral("Primar")),
              QStringLiteral("Ion"));
    EXPECT_EQ(s().readSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI")), QString());
    EXPECT_EQ(s().readLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI")), QStringLiteral("/scan"));
    // Written as "telefon_fax" and read as "Telefon_fax": the key's case does not matter.
    EXPECT_EQ(s().readWorkstationSetting(QStringLiteral("Telefon_fax")), QStringLiteral("0745"));
    EXPECT_TRUE(Sandbox::readFile(s().workstationFile()).startsWith("[35]\r\n"));
    // The workstation file holds one user's contact data: private from its first write.
    EXPECT_EQ(QFile::permissions(s().workstationFile()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// Several workstations taking one counter at the same moment never get the same value.
TEST_F(SettingsFixture, ConcurrentTakersGetDistinctValues)
{
    const QString child = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/tests/settings_counter_child");
    ASSERT_TRUE(QFile::exists(child));
    constexpr int kProcesses = 6, kEach = 40;
    // All children are started before the first is waited for, so that their runs overlap. The
    // pointers are needed because a QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        // The order is the one the child's main expects: data folder, counter key, number of
        // values.
        p->start(child, {box.program().folders().dataInUse, QStringLiteral("IDCERERE"), QString::number(kEach)});
        procs.push_back(std::move(p));
    }
    QSet<int> seen;
    for (auto& p : procs) {
        ASSERT_TRUE(p->waitForFinished(30000));
        ASSERT_EQ(p->exitCode(), 0);
        // Every value ends in a newline, so the split leaves an empty last piece, which is
        // skipped.
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) {
                EXPECT_FALSE(seen.contains(line.toInt())) << line.constData();
                seen.insert(line.toInt());
            }
    }
    EXPECT_EQ(seen.size(), kProcesses * kEach);
    // 6 * 40 = 240 values were taken, so the next is 241. Together with the distinct values above,
    // this shows that no number was skipped.
    EXPECT_EQ(s().peekCounter(QStringLiteral("IDCERERE")), QString::number(kProcesses * kEach + 1));
}
