#pragma once
// A parsed statement of the local SQL written out as PostgreSQL SQL with
// "$n" parameters. Every constant of the statement (literal or bound value)
// becomes a parameter; identifiers come only from the tree's table and
// column names, checked against the schema and quoted. The engine's rules
// are kept: text compares by code unit (the tables' text columns are
// COLLATE "C") without trailing blanks, blanks are NULL (a text written is
// cut to its width, its trailing blanks dropped and an empty one stored as
// NULL), NULL sorts first, LIKE knows no escape character. What cannot be
// written so that it gives the engine's result is an os::Failure naming it.
#include "pg/PgConnection.h"
#include "platform/dbengine/ResultSet.h"
#include "sql/Ast.h"
#include <QVariantList>

namespace db {

class PgSchema;

struct PgStatement {
    QString sql;
    PgParams params;
    std::vector<ResultSet::Column> columns; // SELECT: its output, as the engine names them
    bool select = false;
    bool changesLayout = false; // CREATE, ALTER, DROP
};

PgStatement translateToPg(const Statement& statement, const QVariantList& params, PgSchema& schema);

} // namespace db
