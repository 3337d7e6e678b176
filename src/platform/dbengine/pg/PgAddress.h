#pragma once
// The address of an office's PostgreSQL database as the server setting holds
// it: postgresql://[user@]host[:port]/database[?key=value&...]. The password
// never stands in it (nor in the settings file): libpq reads it from
// ~/.pgpass or the service file, so an address that carries one is refused.
#include <QString>
#include <utility>
#include <vector>

namespace db {

struct PgAddress {
    // Keyword and value pairs for PQconnectdbParams, never joined into a
    // connection string, so no part of the address can add a keyword.
    std::vector<std::pair<QString, QString>> keywords;
    QString schema = QStringLiteral("public"); // where the office's tables live (?schema=)

    // The address as messages show it (no secret can be in it).
    QString display;
    // Short, for the status line: host[:port]/database, the schema after it
    // when it is not the default one.
    QString name;
};

// True for a text that names a server rather than a folder.
bool isServerAddress(const QString& text);
// os::Failure naming what is wrong, for anything but a well-formed address.
PgAddress parsePgAddress(const QString& text);

} // namespace db
