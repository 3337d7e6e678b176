/*
 * Holds what one run keeps between statements and, once a server is set, sends table and counter
 * questions to it. Without a server the address and name are empty, tables are looked for as files
 * and the counter call yields nullopt.
 */
#include "platform/dbengine/Engine.h"
#include "pg/PgAddress.h"
#include "pg/PgBackend.h"
#include "pg/PgConnection.h"
#include "pg/PgSchema.h"
#include "platform/dbengine/TablePath.h"
#include "platform/dbengine/KeptPacks.h"
#include "storage/FieldIndex.h"
#include <QFileInfo>

namespace db {

Engine::Engine() : indexes_(std::make_unique<FieldIndex>()), packs_(std::make_unique<KeptPacks>()) {}
// Defined here because the header only forward-declares the kept types, and unique_ptr needs them
// complete to delete them.
Engine::~Engine() = default;

void Engine::connectServer(const QString& address, const QString& folder)
{
    server_ = std::make_shared<PgBackend>(parsePgAddress(address), folder);
}

bool Engine::isServerAddress(const QString& setting) { return db::isServerAddress(setting); }

QString Engine::serverAddress() const { return server_ ? server_->connection().address().display : QString(); }

QString Engine::serverName() const { return server_ ? server_->connection().address().name : QString(); }

bool Engine::tableExists(const QString& path) const
{
    // A path the server does not serve falls through to the file check, even while connected.
    if (server_ && server_->onServer(path))
        return server_->schema().table(pgTableName(path)) != nullptr;
    return QFileInfo::exists(resolveTablePath(path));
}

std::optional<qint64> Engine::takeServerCounter(const QString& key, qint64 floor)
{
    if (!server_)
        return std::nullopt;
    return server_->takeCounter(key, floor);
}

} // namespace db
