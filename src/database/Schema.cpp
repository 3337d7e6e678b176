/*
 * Turns the column descriptions into CREATE TABLE text and runs it for tables that have no file,
 * and sets the request counter from the ids already stored. An internal list ties each table's SQL
 * name to its new file name, bracket style and columns; statement building and table creation both
 * read it. Other functions take a table name, resolve it to a path in the data folder and quote
 * that path before it enters a statement.
 */
#include "database/Schema.h"

#include "database/Columns.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/Table.h"
#include "platform/os/FileNames.h"
#include "startup/Program.h"

#include <QFileInfo>

#include <cmath>
#include <vector>

namespace {

struct TableDef {
    const char* table;       // as statements and callers name it
    const char* createdAs;   // file name of a new table
    bool bracketOwnLine;     // "(" on a line of its own, else before the first field
    columns::Table columns;
};

const std::vector<TableDef>& tables()
{
    // Built once and kept for the whole run, so the references tableDef hands out stay valid.
    // createMissingTables follows this order.
    static const std::vector<TableDef> defs = {
        {"CERERI", "CERERI.DBF", true, columns::Table::Cereri}, {"AUT", "Aut.DBF", true, columns::Table::Aut},
        {"URB", "Urb.DBF", true, columns::Table::Urb},          {"REGIM", "REGIM.DBF", false, columns::Table::Regim},
        {"LOG", "Log.dbf", false, columns::Table::Log},
    };
    return defs;
}

const TableDef& tableDef(const QString& table)
{
    for (const TableDef& t : tables())
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return t;
    throw os::Failure(QStringLiteral("Tabela necunoscuta: %1").arg(table));
}

} // namespace

const QStringList& requestTypes()
{
    static const QStringList types{QStringLiteral("Autorizatie de construire"),
                                   QStringLiteral("Autorizatie de desfiintare"),
                                   QStringLiteral("Certificat de urbanism")};
    return types;
}

const QStringList& tableNames()
{
    static const QStringList names = {QStringLiteral("Cereri"), QStringLiteral("Aut"), QStringLiteral("Urb"),
                                      QStringLiteral("Regim"), QStringLiteral("Log")};
    return names;
}

QString tableFile(const Program& program, const QString& name)
{
    return os::findNoCase(program.folders().dataInUse, name + QStringLiteral(".dbf"));
}

QString quotedTable(const QString& file)
{
    if (file.contains(QLatin1Char('"')))
        throw os::Failure(QStringLiteral("Numele tabelei %1 contine ghilimele si nu poate fi folosit.").arg(file));
    return QLatin1Char('"') + file + QLatin1Char('"');
}

// With bracketOwnLine the second line is "(" alone; without it the bracket is joined to the first
// field, as in "(NAME CHAR(16),". Each field line ends in a comma except the last, which ends in
// ")". An unknown table name throws before any text is built.
QStringList createTableStatement(const QString& table, const QString& file)
{
    const TableDef& def = tableDef(table);
    QStringList lines;
    lines << QStringLiteral("CREATE TABLE ") + quotedTable(file);
    if (def.bracketOwnLine)
        lines << QStringLiteral("(");
    const std::span<const columns::Column> fields = columns::columnsOf(def.columns);
    for (size_t i = 0; i < fields.size(); ++i) {
        QString line = QLatin1String(fields[i].name) + QLatin1Char(' ') + columns::declaredType(fields[i]);
        if (i == 0 && !def.bracketOwnLine)
            line.prepend(QLatin1Char('('));
        line += i + 1 == fields.size() ? QLatin1Char(')') : QLatin1Char(',');
        lines << line;
    }
    return lines;
}

void createMissingTables(Program& program)
{
    const QString folder = program.folders().dataInUse;
    for (const TableDef& def : tables()) {
        const QString name = QLatin1String(def.createdAs);
        // The lookup ignores case, so a file spelled "cereri.dbf" counts as present and no second
        // CERERI.DBF appears beside it on a case-sensitive disk.
        if (program.engine().tableExists(os::findNoCase(folder, name)))
            continue;
        db::Query q(program.engine());
        q.sql = createTableStatement(QLatin1String(def.table), folder + QLatin1Char('/') + name);
        q.exec();
    }
}

void resetRequestCounter(Program& program)
{
    db::Query q(program.engine());
    q.sql << QStringLiteral("SELECT MAX(IDCERERE) AS MAX1")
          << QStringLiteral("FROM ") + quotedTable(tableFile(program, QStringLiteral("Cereri")));
    q.open();
    // An empty table gives no value; text that is not a number counts as 0.
    const double largest = q.eof() ? 0 : Settings::parseNumber(q.fieldByName(QStringLiteral("MAX1")).asString());
    q.close();
    // A largest id of 41 gives 42; an empty table gives 0 and so 1.
    const double next = std::floor(largest) + 1;
    const Settings& settings = program.settings();
    // With a largest id of 9999999999, next is 10000000000 and exceeds the limit; a stored counter
    // from 1 to 9999999999 is then left alone.
    if (next > double(kLargestRequestId)) {
        const double counter = settings.readSettingNumber(QStringLiteral("INDEX"), QStringLiteral("IDCERERE"));
        if (counter >= 1 && counter <= double(kLargestRequestId))
            return;
    }
    settings.setCounter(QStringLiteral("IDCERERE"), next);
}

void packTable(const QString& file)
{
    // The db:: prefix selects the engine's function; without it the call would resolve to this
    // same function and recurse.
    if (QFileInfo::exists(file))
        db::packTable(file);
}

void detachIndex(const QString& file) { db::detachIndex(file); }
