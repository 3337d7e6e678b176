#pragma once
// Runs one parsed statement against the tables it names.
#include "sql/Ast.h"
#include "platform/dbengine/ResultSet.h"
#include "storage/TableData.h"
#include <QVariantList>
#include <memory>

namespace db {

class Engine;

// SELECT: the snapshot of its rows. With an engine, its kept indexes serve
// the statement; without one nothing is kept. A table it reads whose header
// promises more than `rowLimit` records is refused before any of them is read.
// `holdTables`: the rows of a plain one-table query stay the table's records
// as read, its lock held as long as the result set lives.
std::shared_ptr<const ResultSet> runSelect(const QString& text, const QVariantList& params, Engine* engine = nullptr,
                                           quint32 rowLimit = kMaxStatementRows, bool holdTables = false);
// Any statement: the rows it touched (a SELECT counts its rows). An INSERT
// ... SELECT of more than `maxInsertedRows` rows is refused (TooManyRows)
// before anything is written.
int runStatement(const QString& text, const QVariantList& params, Engine* engine = nullptr,
                 quint32 maxInsertedRows = kMaxStatementRows);

// Value of a bound parameter: texts, numbers, dates; a null or empty
// variant is a blank.
Value valueFromVariant(const QVariant& v);

} // namespace db
