#pragma once
// The tables of the office's schema and their columns as the engine sees
// them (dBASE type letter, width, places), read from the server's catalog
// and kept until a statement changes the layout. A statement's table and
// column names are checked against it before they are written into SQL.
#include <QString>
#include <map>
#include <vector>

namespace db {

class PgConnection;

struct PgColumn {
    QString name; // as stored: lower case
    char type = 'C'; // C, N, D, L
    int width = 0, decimals = 0;
};

struct PgTable {
    QString name;
    std::vector<PgColumn> columns;
    int find(const QString& column) const; // without case; -1 when absent
};

class PgSchema {
public:
    PgSchema(PgConnection& connection, QString schema);

    // Null when the schema has no such table (the catalog is read again first).
    const PgTable* table(const QString& name);
    void forget() { loaded_ = false; }
    // Every table of the schema, by name.
    std::vector<QString> tableNames();
    const QString& name() const { return schema_; }
    // "schema"."table"
    QString qualified(const QString& table) const;

private:
    void load();
    PgConnection& conn_;
    QString schema_;
    std::map<QString, PgTable> tables_;
    bool loaded_ = false;
};

// The table a statement names by its file ("/srv/date/Cereri.dbf", "CERERI")
// in the schema: the file's name without its extension, in lower case.
QString pgTableName(const QString& path);

} // namespace db
