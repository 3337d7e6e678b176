#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

Sandbox::Sandbox()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (const char* d : {"prog", "config", "cache", "home", "runtime"})
        QDir().mkpath(path(QLatin1String(d)));
    QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment Sandbox::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

os::ProgramFolders Sandbox::folders() const
{
    os::ProgramFolders f = os::ProgramFolders::forExecutableFolder(path(QStringLiteral("prog")), environment());
    for (const QString& d : {f.windowsFolder, f.localData, f.tempFolder, f.systemTemp})
        QDir().mkpath(d);
    return f;
}

Program& Sandbox::program()
{
    if (!program_) {
        Ports ports;
        ports.messages = &messages;
        ports.shell = &shell;
        ports.pickers = &pickers;
        ports.clock = &clock;
        program_ = std::make_unique<Program>(folders(), ports);
        program_->setWindows(&windows);
    }
    return *program_;
}

void Sandbox::writeFile(const QString& p, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + p).toStdString());
}

QByteArray Sandbox::readFile(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
