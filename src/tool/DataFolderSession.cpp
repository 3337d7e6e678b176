/*
 * Opens an office for a command and builds a Program on it, with console messages, a shell that
 * opens nothing and a temporary folder of its own. The address and folders are checked before the
 * Program is made, the CERERI table after it, since finding the table needs the Program. The run
 * functions wrap open and a piece of work, and turn a refusal or a Failure into exit code 1.
 */
#include "tool/DataFolderSession.h"

#include "database/Schema.h"
#include "platform/dbengine/Engine.h"
#include "platform/os/Failure.h"
#include "tool/ToolCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Leaves serverAllowed false, so commands that use this form refuse a server address.
std::unique_ptr<DataFolderSession> DataFolderSession::open(const QString& command, const QString& folder)
{
    return open(command, Office{folder, QString(), false});
}

std::unique_ptr<DataFolderSession> DataFolderSession::open(const QString& command, const Office& office)
{
    const bool onServer = db::Engine::isServerAddress(office.data);
    if (onServer && !office.serverAllowed) {
        toolError(QStringLiteral("%1: lucreaza doar pe un folder de date, nu pe un server PostgreSQL.").arg(command));
        return nullptr;
    }
    // The constructor is private, which is why std::make_unique cannot be used here.
    std::unique_ptr<DataFolderSession> s(new DataFolderSession);
    if (!s->temp_.isValid()) {
        toolError(QStringLiteral("%1: nu pot crea un folder temporar: %2").arg(command, s->temp_.errorString()));
        return nullptr;
    }
    // A server office keeps its settings in its shared folder; without one
    // the command works with the defaults, in an empty folder of its own.
    QString data = QDir::cleanPath(QFileInfo(onServer ? office.shared : office.data).absoluteFilePath());
    // Only an empty shared folder gets this replacement; one that was named but does not exist is
    // refused below.
    if (onServer && office.shared.isEmpty()) {
        data = s->temp_.path() + QStringLiteral("/office");
        QDir().mkpath(data);
    }
    if ((!onServer && office.data.isEmpty()) || !QFileInfo(data).isDir()) {
        toolError((onServer ? QStringLiteral("%1: folderul comun %2 nu exista.") : QStringLiteral("%1: folderul de date %2 nu exista."))
                      .arg(command, onServer ? office.shared : office.data));
        return nullptr;
    }
    // A refusal is reported but does not stop the session; a command that depends on the day must
    // check for itself.
    if (!s->clock_.refusal().isEmpty())
        toolError(QStringLiteral("%1: %2").arg(command, s->clock_.refusal()));
    os::ProgramFolders folders = os::ProgramFolders::forExecutableFolder(QCoreApplication::applicationDirPath());
    folders.dataInUse = data;
    // Scripts may run side by side: each keeps its temporary tables apart.
    folders.tempFolder = s->temp_.path();
    Ports ports;
    // The ports point into the session itself. program_ is the last member and so is destroyed
    // first, while the objects it points to and the temporary folder still exist; keep that order.
    ports.messages = &s->messages_;
    ports.shell = &s->shell_;
    ports.clock = &s->clock_;
    s->program_ = std::make_unique<Program>(folders, ports);
    if (onServer) {
        try {
            s->program_->engine().connectServer(office.data, data);
            // A connection alone is not enough: a database without CERERI is refused, just as a
            // folder without Cereri.dbf is.
            if (s->program_->engine().tableExists(tableFile(*s->program_, QStringLiteral("Cereri"))))
                return s;
            toolError(QStringLiteral("%1: baza de date %2 nu are tabela CERERI.").arg(command, s->program_->engine().serverName()));
        } catch (const os::Failure& e) {
            toolError(QStringLiteral("%1: %2").arg(command, e.message()));
        }
        return nullptr;
    }
    if (!QFileInfo::exists(tableFile(*s->program_, QStringLiteral("Cereri")))) {
        toolError(QStringLiteral("%1: %2 nu este un folder de date (lipseste Cereri.dbf).").arg(command, office.data));
        return nullptr;
    }
    return s;
}

int DataFolderSession::run(const QString& command, const QString& folder, const std::function<int(Program&)>& work)
{
    return run(command, Office{folder, QString(), false}, work);
}

int DataFolderSession::run(const QString& command, const Office& office, const std::function<int(Program&)>& work)
{
    auto session = open(command, office);
    if (!session)
        return 1;
    try {
        // The session ends when run returns and takes the Program and temporary folder with it, so
        // the work must not keep the reference it is given.
        return work(session->program());
    } catch (const os::Failure& e) {
        toolError(e.message());
    }
    return 1;
}
