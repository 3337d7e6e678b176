/*
 * Checks that testing whether a backup can be written leaves no trace on the disk.
 */
#include "mainwindow/ClosingBackup.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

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
    // Here lucru.pm2 is a file, so nothing can be created beneath it and the test must answer
    // false.
    EXPECT_FALSE(closing::canWrite(s.path(QStringLiteral("lucru.pm2/sub.pm2"))));
}

} // namespace
