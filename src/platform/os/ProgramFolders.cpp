/*
 * Works out the program's folders from the executable's place, the environment and the command
 * line. A run starts from the layout beside the executable, then moves the writable root and the
 * three paths built on it; the settings and cache folders keep their XDG places. Only paths are
 * computed, and no folder is created.
 */
#include "platform/os/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

namespace os {

static QString xdgFolder(const QProcessEnvironment& env, const char* variable, const char* fallback)
{
    QString v = env.value(QString::fromLatin1(variable));
    // A relative value counts as unset: XDG_CONFIG_HOME=conf with HOME=/home/u gives
    // /home/u/.config.
    if (v.isEmpty() || !QDir::isAbsolutePath(v))
        v = env.value(QStringLiteral("HOME"), QDir::homePath()) + QLatin1Char('/') + QLatin1String(fallback);
    return QDir::cleanPath(v);
}

ProgramFolders ProgramFolders::forExecutableFolder(const QString& executableFolder, const QProcessEnvironment& env)
{
    ProgramFolders f;
    f.programFolder = QDir::cleanPath(executableFolder);
    f.executableFolder = f.programFolder;
    f.windowsFolder = xdgFolder(env, "XDG_CONFIG_HOME", ".config") + QStringLiteral("/Permitra");
    f.localData = f.programFolder + QStringLiteral("/Data");
    f.dataInUse = f.localData;
    f.tempFolder = f.programFolder + QStringLiteral("/TEMP");
    f.systemTemp = xdgFolder(env, "XDG_CACHE_HOME", ".cache") + QStringLiteral("/Permitra/temp");
    return f;
}

ProgramFolders ProgramFolders::forRun(const QString& executableFolder, QStringList& arguments,
                                      const QProcessEnvironment& env)
{
    ProgramFolders f = forExecutableFolder(executableFolder, env);
    // For executables in /usr/bin this looks for the file /usr/share/permitra/packaged.
    f.packaged =
        QFileInfo(QDir::cleanPath(f.executableFolder + QStringLiteral("/../share/permitra/packaged"))).isFile();
    QString writable = env.value(QStringLiteral("PERMITRA_PROGRAM_FOLDER"));
    const qsizetype option = arguments.indexOf(QStringLiteral("--program-folder"));
    // An option that comes last, without a folder, stays in the arguments and changes nothing; an
    // empty folder falls through to the defaults below.
    if (option >= 0 && option + 1 < arguments.size()) {
        writable = arguments.at(option + 1);
        arguments.remove(option, 2);
    }
    if (writable.isEmpty())
        writable = f.packaged ? kPackagedFolder
                              : xdgFolder(env, "XDG_DATA_HOME", ".local/share") + QStringLiteral("/Permitra");
    f.programFolder = QDir::cleanPath(QFileInfo(writable).absoluteFilePath());
    f.localData = f.programFolder + QStringLiteral("/Data");
    f.dataInUse = f.localData;
    f.tempFolder = f.programFolder + QStringLiteral("/TEMP");
    return f;
}

} // namespace os
