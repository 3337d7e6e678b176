#include "platform/os/ProgramFolders.h"

#include <QDir>

namespace os {

static QString xdgFolder(const QProcessEnvironment& env, const char* variable, const char* fallback)
{
    QString v = env.value(QString::fromLatin1(variable));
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

} // namespace os
