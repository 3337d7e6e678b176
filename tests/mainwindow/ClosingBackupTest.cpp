#include "mainwindow/ClosingBackup.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(ClosingBackup, NamesTakeTheSmallestFreeNumber)
{
    Sandbox s;
    const QString folder = s.path(QStringLiteral("b"));
    const QDate day(2026, 3, 5);
    EXPECT_EQ(closing::backupFileName(folder, day), folder + QStringLiteral("/05032026_0.pm2"));
    Sandbox::writeFile(folder + QStringLiteral("/05032026_0.pm2"), "x");
    Sandbox::writeFile(folder + QStringLiteral("/05032026_1.pm2"), "x");
    Sandbox::writeFile(folder + QStringLiteral("/04032026_2.pm2"), "x");
    EXPECT_EQ(closing::backupFileName(folder, day), folder + QStringLiteral("/05032026_2.pm2"));
    QFile::remove(folder + QStringLiteral("/05032026_0.pm2"));
    EXPECT_EQ(closing::backupFileName(folder, day), folder + QStringLiteral("/05032026_0.pm2"));
}

TEST(ClosingBackup, WriteTestLeavesAnExistingArchiveAlone)
{
    Sandbox s;
    const QString archive = s.path(QStringLiteral("lucru.pm2"));
    Sandbox::writeFile(archive, "the only other copy");
    EXPECT_TRUE(closing::canWrite(archive));
    EXPECT_EQ(Sandbox::readFile(archive), QByteArray("the only other copy"));
    const QString fresh = s.path(QStringLiteral("nou.pm2"));
    EXPECT_TRUE(closing::canWrite(fresh));
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_FALSE(closing::canWrite(s.path(QStringLiteral("lucru.pm2/sub.pm2"))));
}

} // namespace
