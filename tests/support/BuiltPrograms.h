#pragma once
// Where the build put its programs: $PRM_BINARY_DIR/bin, else bin/ beside
// the tests/ folder that holds this test binary.
#include <QCoreApplication>
#include <QDir>
#include <QString>

inline QString builtProgram(const char* name)
{
    QString root = qEnvironmentVariable("PRM_BINARY_DIR");
    if (root.isEmpty())
        root = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    return root + QStringLiteral("/bin/") + QLatin1String(name);
}

// Ends every process whose executable lies in `folder`: PRM2 starts its
// updater detached, and a test ends whatever it left running from its own
// program folder.
void endProgramsStartedFrom(const QString& folder);
