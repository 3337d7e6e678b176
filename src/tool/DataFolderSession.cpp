#include "tool/DataFolderSession.h"

#include "database/Schema.h"
#include "platform/os/Failure.h"
#include "tool/ToolCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

std::unique_ptr<DataFolderSession> DataFolderSession::open(const QString& command, const QString& folder)
{
    const QString data = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (folder.isEmpty() || !QFileInfo(data).isDir()) {
        toolError(QStringLiteral("%1: folderul de date %2 nu exista.").arg(command, folder));
        return nullptr;
    }
    std::unique_ptr<DataFolderSession> s(new DataFolderSession);
    if (!s->temp_.isValid()) {
        toolError(QStringLiteral("%1: nu pot crea un folder temporar: %2").arg(command, s->temp_.errorString()));
        return nullptr;
    }
    if (!s->clock_.refusal().isEmpty())
        toolError(QStringLiteral("%1: %2").arg(command, s->clock_.refusal()));
    os::ProgramFolders folders = os::ProgramFolders::forExecutableFolder(QCoreApplication::applicationDirPath());
    folders.dataInUse = data;
    // Scripts may run side by side: each keeps its temporary tables apart.
    folders.tempFolder = s->temp_.path();
    Ports ports;
    ports.messages = &s->messages_;
    ports.shell = &s->shell_;
    ports.clock = &s->clock_;
    s->program_ = std::make_unique<Program>(folders, ports);
    if (!QFileInfo::exists(tableFile(*s->program_, QStringLiteral("Cereri")))) {
        toolError(QStringLiteral("%1: %2 nu este un folder de date (lipseste Cereri.dbf).").arg(command, folder));
        return nullptr;
    }
    return s;
}

int DataFolderSession::run(const QString& command, const QString& folder, const std::function<int(Program&)>& work)
{
    auto session = open(command, folder);
    if (!session)
        return 1;
    try {
        return work(session->program());
    } catch (const os::Failure& e) {
        toolError(e.message());
    }
    return 1;
}
