#pragma once
// Where the build put its programs: $PRM_BINARY_DIR/bin, else bin/ beside
// the tests/ folder that holds this test binary.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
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

// A copy of the built program `name` in `folder`, executable by its owner:
// PRM2 finds its data beside itself, so each test runs its own copy.
bool copyBuiltProgram(const char* name, const QString& folder);

// Kills `program` when it still runs, then ends what it left running from
// `folder` (see endProgramsStartedFrom).
void endRunFrom(QProcess& program, const QString& folder);
