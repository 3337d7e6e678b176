/*
 * Runs a shell script in a child process that sees a tmpfs of limited size in place of one folder.
 * The files are first copied to a temporary seed folder, because the mount hides the originals,
 * and the setup script copies them back before it hands over to the caller's script.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Seeds the tmpfs from a copy of the folder taken before mounting over it.
const char* kSetup = R"(set -e
m=$1; seed=$2; size=$3; ro=$4; shift 4
mount -t tmpfs -o size=${size}k tmpfs "$m"
cp -a "$seed"/. "$m"/
if [ "$ro" = 1 ]; then mount -o remount,ro "$m"; fi
set +e
script=$1; shift
exec sh -c "$script" sh "$m" "$@"
)";

} // namespace

bool SmallDisk::available()
{
    // The static runs the probe once per process; a missing or refused unshare also ends as false.
    static const bool yes = [] {
        QProcess p;
        p.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--map-root-user"),
                                            QStringLiteral("true")});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return yes;
}

SmallDisk::Run SmallDisk::run(const QString& folder, int kilobytes, bool readOnly, const QString& script,
                              const QStringList& args, const QProcessEnvironment& env)
{
    QTemporaryDir seed;
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), folder + QStringLiteral("/."), seed.path()});
    QProcess p;
    p.setProcessEnvironment(env);
    // After the setup text, sh is $0 and the next four words are $1 to $4; shift 4 then leaves the
    // caller's script first and its arguments behind it.
    QStringList all{QStringLiteral("--mount"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
                    QStringLiteral("-c"), QLatin1String(kSetup), QStringLiteral("sh"), folder, seed.path(),
                    QString::number(kilobytes), readOnly ? QStringLiteral("1") : QStringLiteral("0"), script};
    all += args;
    p.start(QStringLiteral("unshare"), all);
    p.waitForFinished(120000);
    // A crash gives -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
