/*
 * Builds the text of a script that deletes an executable, tries again while the file exists, and
 * finally deletes itself. writeAndStart saves the POSIX form and runs it; windowsBatch only
 * returns its text.
 */
#include "updater/SelfRemoval.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace selfremoval {

namespace {

QString singleQuoted(QString path)
{
    // Nothing can be escaped inside single quotes in sh, so each quote closes the text, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    path.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

} // namespace

QString windowsBatch(const QString& executable, const QString& batch)
{
    const QString e = QLatin1Char('"') + executable + QLatin1Char('"');
    const QString b = QLatin1Char('"') + batch + QLatin1Char('"');
    return QStringLiteral(":redo\r\n@del %1\r\nif EXIST %1 GOTO redo\r\n@del %2\r\n").arg(e, b);
}

QString posixScript(const QString& executable, const QString& script)
{
    const QString e = singleQuoted(executable);
    const QString s = singleQuoted(script);
    // The counter allows 600 pauses of 0.1 s, about 60 seconds. The "--" keeps a path that begins
    // with a dash from being read as an option.
    return QStringLiteral("#!/bin/sh\n"
                          "n=0\n"
                          "while :; do\n"
                          "  rm -f -- %1\n"
                          "  if [ ! -e %1 ] || [ $n -ge 600 ]; then break; fi\n"
                          "  n=$((n + 1)); sleep 0.1\n"
                          "done\n"
                          "rm -f -- %2\n")
        .arg(e, s);
}

QString writeAndStart(const QString& folder, const QString& executable)
{
    const QString script = folder + QStringLiteral("/s.sh");
    QSaveFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    f.write(posixScript(executable, script).toUtf8());
    // QSaveFile puts the file in place only here, and a failed write is reported here too, so the
    // write above needs no check of its own.
    if (!f.commit())
        return f.errorString();
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({script});
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        QFile::remove(script);
        return process.errorString();
    }
    return {};
}

} // namespace selfremoval
