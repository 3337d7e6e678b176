#pragma once
// Moving an office between a data folder of dBASE tables and a PostgreSQL
// schema, both ways: the target must not hold any of the tables yet; every
// table is copied (on the server in one transaction, so a failure leaves
// nothing), then both sides are read back and every value compared. The
// server side gets indexes on the registry's filter and join columns and
// trigram indexes for its "%...%" filters.
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

struct MigrationResult {
    QStringList tables;      // as copied
    qint64 rows = 0;
    QStringList notes;       // what was left out and why (no trigram extension, say)
};

using MigrationProgress = std::function<void(const QString&)>;

// `address`: postgresql://... (os::Failure for a bad one).
MigrationResult migrateFolderToServer(const QString& folder, const QString& address, const MigrationProgress& progress = {});
// The server's tables read in one snapshot, so a backup of a server office
// writes them as the dBASE files a data folder would hold.
MigrationResult migrateServerToFolder(const QString& address, const QString& folder, const MigrationProgress& progress = {});

// The dBASE tables of a data folder (the engine's passing files left out).
QStringList folderTables(const QString& folder);

} // namespace db
