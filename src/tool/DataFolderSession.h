#pragma once
// A run of the program's services on one data folder, for the commands that
// work as PRM2 would: its settings, tables and change log, the messages on
// standard error, a temporary folder of its own, nothing opened on a desktop.
#include "platform/os/ShellPort.h"
#include "platform/os/SystemClock.h"
#include "startup/Program.h"
#include "tool/ConsoleMessages.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

class DataFolderSession {
public:
    // Where a command works: a data folder or, for the commands that take
    // one, an office on a PostgreSQL server (`data` a postgresql:// address)
    // whose settings and templates are those of its shared folder `shared`
    // (empty: the defaults).
    struct Office {
        QString data;
        QString shared;
        bool serverAllowed = false;
    };

    // Null, after telling why on standard error, when `folder` is no folder
    // or holds no CERERI table.
    static std::unique_ptr<DataFolderSession> open(const QString& command, const QString& folder);
    // The same for an office that may be on a server, which is null too when
    // the server cannot be reached or its database lacks CERERI.
    static std::unique_ptr<DataFolderSession> open(const QString& command, const Office& office);

    Program& program() { return *program_; }

    // A command's work on `folder`: its exit code, or 1 when the folder does
    // not open or the work fails, with the failure on standard error.
    static int run(const QString& command, const QString& folder, const std::function<int(Program&)>& work);
    static int run(const QString& command, const Office& office, const std::function<int(Program&)>& work);

private:
    class NoShell : public os::ShellPort {
    public:
        bool openDocument(const QString&) override { return false; }
        bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
    };
    DataFolderSession() = default;
    ConsoleMessages messages_;
    NoShell shell_;
    os::SystemClock clock_;
    QTemporaryDir temp_;
    std::unique_ptr<Program> program_;
};
