/*
 * Gives a test its own set of folders inside a temporary one, and a Program that works in them.
 * environment() points the home, configuration, cache and runtime folders there, folders() derives
 * the program's folders from that environment, and program() builds on both. The remaining
 * functions write, read and await files for the test.
 */
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <stdexcept>

Sandbox::Sandbox()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (const char* d : {"prog", "config", "cache", "home", "runtime"})
        QDir().mkpath(path(QLatin1String(d)));
    // The XDG rules ask that the runtime folder be open to its owner alone.
    QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment Sandbox::environment() const
{
    // Starts from the real environment, so whatever is not replaced below, such as PATH, still
    // reaches a started program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    // A program started here writes where folders() says, wherever its executable lies.
    env.insert(QStringLiteral("PERMITRA_PROGRAM_FOLDER"), path(QStringLiteral("prog")));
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
    // Built at the first call, so a test can put files in place beforehand. The ports point at
    // members of this sandbox, which a test can set up or inspect.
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
    // A file that cannot be opened reads as empty, the same as one without content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts a script named xdg-open in front of PATH, which adds its first argument as a line to the
// returned file. It works only for processes started with the changed `env`.
QString Sandbox::recordOpenedFiles(QProcessEnvironment& env) const
{
    const QString opened = path(QStringLiteral("opened.txt"));
    const QString opener = path(QStringLiteral("bin/xdg-open"));
    writeFile(opener, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return opened;
}

bool Sandbox::waitForFile(const QString& p, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        // An empty file does not count yet, as it may exist before its writer has filled it. With
        // a timeout of 250 the checks come at about 0, 100 and 200 ms, and the wait gives up at
        // about 300.
        if (QFileInfo(p).isFile() && QFileInfo(p).size() > 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}
