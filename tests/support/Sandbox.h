#pragma once
// A throw-away world for one test: a program folder, its own XDG folders and
// a Program wired to fake ports and to a window table the test fills.
#include "app/WindowSlots.h"
#include "startup/Program.h"
#include "support/Fakes.h"

#include <QTemporaryDir>
#include <memory>

class Sandbox {
public:
    Sandbox();

    QString root() const { return dir_.path(); }
    QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

    // Folders as start-up computes them for a program in root()/prog, with
    // root()/config and root()/cache as the XDG folders. The folders exist.
    os::ProgramFolders folders() const;

    FakeMessages messages;
    FakeShell shell;
    FakePickers pickers;
    FakeClock clock;
    // The windows the program finds: none until the test sets them.
    WindowSlots windows;

    // A Program over folders(); built on first use.
    Program& program();

    // Environment for a child process (PRM2) that lives in this sandbox.
    QProcessEnvironment environment() const;

    // Puts a desktop opener (xdg-open) first on the PATH of `env` that
    // appends what it is handed, a line each, to the file it returns; it
    // stands in for the desktop's document programs.
    QString recordOpenedFiles(QProcessEnvironment& env) const;

    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    // True once `path` is a file with something in it, waiting up to
    // `timeoutMs`: another process writes it.
    static bool waitForFile(const QString& path, int timeoutMs);

private:
    QTemporaryDir dir_;
    std::unique_ptr<Program> program_;
};
