// The change log and the upgrade keep their counters and versions in the
// shared settings file; a workstation killed while it writes one of them
// must leave the office's other settings in place.
#include "support/Sandbox.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

TEST(SharedSettings, AWriterKilledAtAnyMomentLeavesTheOtherKeys)
{
    Sandbox s;
    const QString data = s.program().folders().dataInUse;
    s.program().settings().writeSetting("CONST", "Primaria", "Sebes");
    const QString child = qEnvironmentVariable("PRM_BINARY_DIR") + "/tests/settings_counter_child";
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        QProcess writer;
        writer.start(child, {data, "IDLOG", "1000000"});
        ASSERT_TRUE(writer.waitForStarted(10000));
        QThread::msleep(30 + 7 * i);
        writer.kill();
        writer.waitForFinished(10000);
        ASSERT_EQ(s.program().settings().readSetting("CONST", "Primaria"), "Sebes")
            << "the shared settings file was emptied by a writer that was killed";
    }
}
