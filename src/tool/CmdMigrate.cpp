// prm2-tool migrate --from DATA_FOLDER --to postgresql://... (or back): an
// office moved between a data folder and a PostgreSQL server, every value
// compared once copied.
#include "tool/ToolCommand.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/ServerMigration.h"
#include "platform/os/Failure.h"

namespace {

// Moves an office's tables between a data folder and a PostgreSQL server. The kind of address
// given decides the direction, and the matching db function does the copying, reporting its steps
// through the progress callback. Steps, notes and errors go through toolError, the closing summary
// through toolPrint.
int runMigrate(const QStringList& arguments)
{
    QString from, to;
    // Reads option and value in pairs, in either order. An unknown option clears both addresses
    // and ends the loop, which leads to the usage message below.
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--from"))
            from = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--to"))
            to = arguments[i + 1];
        else
            from.clear(), to.clear(), i = arguments.size();
    }
    const bool toServer = db::Engine::isServerAddress(to), fromServer = db::Engine::isServerAddress(from);
    // Exactly one side must be a server: two folders or two servers are refused. Giving --from
    // twice leaves to empty and is refused as well.
    if (arguments.size() != 4 || from.isEmpty() || to.isEmpty() || toServer == fromServer) {
        toolError(QStringLiteral("usage: prm2-tool migrate --from DATA_FOLDER --to postgresql://... "
                                 "| --from postgresql://... --to DATA_FOLDER"));
        return 2;
    }
    try {
        const auto progress = [](const QString& step) { toolError(step); };
        const db::MigrationResult r =
            toServer ? db::migrateFolderToServer(from, to, progress) : db::migrateServerToFolder(from, to, progress);
        for (const QString& note : r.notes)
            toolError(note);
        toolPrint(QStringLiteral("%1 tabele, %2 randuri copiate si verificate: %3")
                      .arg(r.tables.size())
                      .arg(r.rows)
                      .arg(r.tables.join(QStringLiteral(", "))));
    } catch (const os::Failure& e) {
        toolError(e.message());
        return 1;
    }
    return 0;
}

const ToolCommand migrateCommand{"migrate", "--from DATA_FOLDER --to postgresql://... | --from postgresql://... --to DATA_FOLDER",
                                 "move an office's tables to a PostgreSQL server or back, comparing every value", &runMigrate};

} // namespace
