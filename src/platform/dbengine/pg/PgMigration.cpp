/*
 * Copies a whole office between a folder of dBASE tables and a schema of a PostgreSQL server, in
 * either direction, and reads the copy back to compare it with its source. Both directions refuse
 * a destination that already has one of the tables, and check this before anything is written.
 * Toward the server, tables, indexes, counters and comparison share one transaction, so a failure
 * at any step undoes the copy; toward the folder, the tables are read in one snapshot and a
 * failure deletes the files made so far. The numbering counters travel with the tables and are
 * never lowered. Failures leave as exceptions, after the cleanup.
 */
#include "platform/dbengine/ServerMigration.h"
#include "pg/PgBackend.h"
#include "pg/PgConnection.h"
#include "pg/PgSchema.h"
#include "platform/dbengine/Table.h"
#include "platform/dbengine/TablePath.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/IniFile.h"
#include "sql/Executor.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace db {

namespace {

// Indexes for the filters, searches and joins the program sends.
struct IndexSpec {
    const char* table;
    const char* column;
    bool trigram;    // for LIKE "%...%"
    bool upper;      // on UPPER(column)
    // Used by the plain indexes alone; it is appended to the key when the table has that column.
    const char* then = nullptr;   // a second column: the registry's order
};
// An entry whose table or column is absent from the copied office is skipped, so the list may name
// more than a given folder holds.
const IndexSpec kIndexes[] = {
    {"cereri", "idcerere", false, false}, {"cereri", "datacere", false, false, "nrcere"}, {"cereri", "nrcere", false, false},
    {"cereri", "tipcere", false, false},  {"cereri", "utz", false, false},      {"cereri", "subsemn", false, false},
    {"cereri", "strada2", true, true},    {"cereri", "cartef", true, true},    {"cereri", "subsemn", true, true},
    // The registry's value lists: DISTINCT in order, read off the index.
    {"cereri", "cartef", false, false},   {"cereri", "strada2", false, true},
    {"aut", "idcerere", false, false},    {"aut", "nraut", false, false},      {"urb", "idcerere", false, false},
    {"urb", "nrcert", false, false},      {"urb", "datacert", false, false},   {"regim", "idcerere", false, false},
    {"regim", "linie", true, true},       {"log", "idlog", false, false},
};

QString q(const QString& name) { return PgConnection::quoteIdentifier(name); }

// The office's counters: kept in section INDEX of the folder's PRM2.ini and
// in the counters' table on a server; each never below the largest value of
// the column it numbers, plus one.
struct CounterSpec {
    // The same name serves as the key in the INI section and in the counters' table, so a counter
    // keeps its identity in both directions.
    const char* key;
    const char* table;
    const char* column;
};
const CounterSpec kCounters[] = {{"IDCERERE", "cereri", "idcerere"}, {"IDLOG", "log", "idlog"}};
const QString kCounterSection = QStringLiteral("INDEX");

QString settingsFile(const QString& folder) { return os::findNoCase(folder, QStringLiteral("PRM2.ini")); }

// Read by way of a double, so "120" and "120.0" both give 120, and text that is no number gives 0,
// which loses to any real value in the std::max calls that use it.
qint64 counterText(const QString& text) { return qint64(text.trimmed().toDouble()); }

// Widths are raised to at least 1 because the server refuses varchar(0) and numeric(0). A number
// field of width 10 with 2 decimals becomes numeric(10, 2). The "C" collation orders texts by
// their bytes, whatever the locale of the server's database is.
QString pgColumnType(const FieldInfo& f)
{
    switch (f.type) {
    case 'C': return QStringLiteral("varchar(%1) COLLATE \"C\"").arg(std::max(1, f.width));
    case 'N':
    case 'F': return QStringLiteral("numeric(%1, %2)").arg(std::max(1, f.width)).arg(f.decimals);
    case 'D': return QStringLiteral("date");
    case 'L': return QStringLiteral("boolean");
    default: return QStringLiteral("text COLLATE \"C\"");   // memo texts and what the engine reads as text
    }
}

// A table's rows as text lines, sorted, for the value-by-value comparison.
QStringList rowLines(const ResultSet& rs)
{
    // Sorting is needed because both sides are read without ORDER BY and may give the same rows in
    // different orders. Duplicate rows stay in the list, so their number is compared too.
    QStringList lines;
    lines.reserve(rs.rowCount());
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c) {
            const Value v = rs.value(r, c);
            // Trailing blanks are cut because a fixed-width field pads its text and the server's
            // column does not; pgText() cuts them on the way in as well.
            cells << (v.kind == Value::Text ? withoutTrailingBlanks(v.text).toString() : valueToText(v));
        }
        // The separator keeps cell borders apart: without it the cells "ab", "c" and "a", "bc"
        // would give the same line.
        lines << cells.join(QChar(0x1f));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// `a` is the source and `b` the destination, and the messages depend on that order. The row counts
// are compared first, so the loop can index both lists by the length of one.
void compareTables(const QString& table, const ResultSet& a, const ResultSet& b)
{
    if (a.rowCount() != b.rowCount())
        throw os::Failure(QStringLiteral("Verificarea tabelei %1 a esuat: %2 randuri la sursa, %3 la destinatie.")
                              .arg(table)
                              .arg(a.rowCount())
                              .arg(b.rowCount()));
    const QStringList x = rowLines(a), y = rowLines(b);
    for (qsizetype i = 0; i < x.size(); ++i)
        if (x[i] != y[i]) {
            QString shown = x[i];
            shown.replace(QChar(0x1f), QLatin1Char('|'));
            throw os::Failure(QStringLiteral("Verificarea tabelei %1 a esuat: randul \"%2\" nu se regaseste la destinatie.").arg(table, shown));
        }
}

QByteArray pgText(const Value& v, const FieldInfo& f)
{
    // The caller handles null values before this. Format 'f' never gives an exponent, and a number
    // takes the decimals of its field: 12.5 in a field with 2 decimals is sent as 12.50.
    switch (v.kind) {
    case Value::Number: return QByteArray::number(v.num, 'f', f.type == 'N' || f.type == 'F' ? f.decimals : 6);
    case Value::Date: return QDate::fromJulianDay(v.day).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case Value::Bool: return v.num != 0 ? "true" : "false";
    default: return withoutTrailingBlanks(v.text).toUtf8();
    }
}

// PgConnection::exec() binds values as text and names no types, so the cast written after each
// placeholder tells the server how to read it. The cases must agree with those of pgColumnType().
const char* pgCast(const FieldInfo& f)
{
    switch (f.type) {
    case 'N':
    case 'F': return "numeric";
    case 'D': return "date";
    case 'L': return "boolean";
    default: return "text";
    }
}

} // namespace

QStringList folderTables(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    // The names come sorted, so the tables are copied and reported in the same order on each run;
    // the engine's own work files are not part of the office.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) && !isEngineWorkFile(name))
            out << dir.filePath(name);
    return out;
}

MigrationResult migrateFolderToServer(const QString& folder, const QString& serverAddress, const MigrationProgress& progress)
{
    const PgAddress address = parsePgAddress(serverAddress);
    if (!QFileInfo(folder).isDir())
        throw os::Failure(QStringLiteral("Folderul de date %1 nu exista.").arg(folder));
    const QStringList tables = folderTables(folder);
    if (tables.isEmpty())
        throw os::Failure(QStringLiteral("Folderul %1 nu contine tabele dBASE.").arg(folder));
    // With an empty folder only bare table names belong to the server, which is how
    // server.select() is called below; the source tables are named by their full path.
    PgBackend server(address, QString());
    PgConnection& conn = server.connection();
    PgSchema& schema = server.schema();
    // Done for all the tables before BEGIN, so one name already taken stops the copy with the
    // schema untouched.
    for (const QString& t : tables)
        if (schema.table(pgTableName(t)))
            throw os::Failure(QStringLiteral("Schema %1 are deja tabela %2; nu s-a copiat nimic.").arg(address.schema, pgTableName(t)));

    MigrationResult result;
    // PostgreSQL creates schemas, tables and indexes transactionally, so a single ROLLBACK removes
    // them together with the rows.
    conn.exec(QStringLiteral("BEGIN"));
    try {
        conn.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + q(address.schema));
        for (const QString& path : tables) {
            const QString name = pgTableName(path);
            if (progress)
                progress(QStringLiteral("%1 -> %2").arg(tableDisplayName(path), name));
            const std::vector<FieldInfo> fields = fieldDescriptions(path);
            QStringList defs, cols;
            // Definitions and column names are built in field order, and the rows below use the
            // result's column number as an index into `fields`; the three orders must stay the
            // same.
            for (const FieldInfo& f : fields) {
                defs << q(f.name.toLower()) + QLatin1Char(' ') + pgColumnType(f);
                cols << q(f.name.toLower());
            }
            conn.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(schema.qualified(name), defs.join(QStringLiteral(", "))));
            const auto rs = runSelect(QStringLiteral("SELECT * FROM \"%1\"").arg(path), {});
            // Far below the server's limit of 65535 values to a statement.
            const int perStatement = std::max<int>(1, 30000 / std::max<int>(1, int(fields.size())));
            // With 40 fields perStatement is 750, so 1600 rows go in three statements of 750, 750
            // and 100. An empty table sends no INSERT.
            for (int first = 0; first < rs->rowCount(); first += perStatement) {
                const int last = std::min(rs->rowCount(), first + perStatement);
                PgParams params;
                QStringList rows;
                for (int r = first; r < last; ++r) {
                    QStringList marks;
                    for (int c = 0; c < rs->columnCount(); ++c) {
                        const Value v = rs->value(r, c);
                        const QByteArray text = v.isNull() ? QByteArray() : pgText(v, fields[size_t(c)]);
                        // Null values and texts that are empty or all blanks are stored as NULL;
                        // the comparison later has to see both sides alike for such cells.
                        params.push_back(text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text));
                        // params.size() is read after the push, so it is the number of this value
                        // counted from 1 across the whole statement: in a table of 3 fields the
                        // second row starts at $4.
                        marks << QStringLiteral("$%1::%2").arg(params.size()).arg(QLatin1String(pgCast(fields[size_t(c)])));
                    }
                    rows << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
                }
                conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                              .arg(schema.qualified(name), cols.join(QStringLiteral(", ")), rows.join(QStringLiteral(", "))),
                          params);
            }
            result.tables << name;
            result.rows += rs->rowCount();
        }
        // Trigram indexes need the extension; without it the plain ones still serve.
        bool trigrams = true;
        try {
            conn.exec(QStringLiteral("SAVEPOINT trigrams"));
            conn.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            conn.exec(QStringLiteral("RELEASE SAVEPOINT trigrams"));
        } catch (const os::Failure& f) {
            // A failed statement leaves the whole transaction refusing further ones. Going back to
            // the savepoint makes it usable again and keeps the tables copied before it.
            conn.exec(QStringLiteral("ROLLBACK TO SAVEPOINT trigrams"));
            trigrams = false;
            result.notes << QStringLiteral("Fara indexuri pg_trgm (extensia nu poate fi creata: %1).").arg(f.message());
        }
        // These names were looked up above, before the tables existed; the lookups from here on
        // must find the tables just created.
        schema.forget();
        for (const IndexSpec& ix : kIndexes) {
            const PgTable* t = schema.table(QLatin1String(ix.table));
            // A missing index costs speed and no data, so an entry that cannot be built is passed
            // over without a failure.
            if (!t || t->find(QLatin1String(ix.column)) < 0 || (ix.trigram && !trigrams))
                continue;
            const QString column = q(QLatin1String(ix.column));
            // The datacere entry gives the key "datacere" NULLS FIRST, "nrcere" NULLS FIRST; the
            // plain strada2 entry gives (upper("strada2")) NULLS FIRST and includes "strada2". A
            // gin index takes neither an order nor INCLUDE, so the trigram entries get none of
            // this.
            QString key = ix.upper ? QStringLiteral("(upper(%1))").arg(column) : column;
            // In the order every statement asks for (blanks first, as the
            // engine sorts them), so the index gives the rows in order and a
            // cursor its first rows at once.
            if (!ix.trigram) {
                key += QStringLiteral(" NULLS FIRST");
                if (ix.then && t->find(QLatin1String(ix.then)) >= 0)
                    key += QStringLiteral(", %1 NULLS FIRST").arg(q(QLatin1String(ix.then)));
            }
            // The column beside its capitals: the list is read from the index alone.
            const QString include = !ix.trigram && ix.upper ? QStringLiteral(" INCLUDE (%1)").arg(column) : QString();
            // The suffix tells the two indexes on subsemn apart: cereri_subsemn and
            // cereri_subsemn_trgm. `upper` and `then` are not part of the name, so a second plain
            // entry on the same column would clash, and the failed CREATE INDEX would undo the
            // whole copy.
            const QString indexName = QStringLiteral("%1_%2%3").arg(QLatin1String(ix.table), QLatin1String(ix.column),
                                                                   QLatin1String(ix.trigram ? "_trgm" : ""));
            conn.exec(ix.trigram ? QStringLiteral("CREATE INDEX %1 ON %2 USING gin (%3 gin_trgm_ops)").arg(q(indexName), schema.qualified(t->name), key)
                                 : QStringLiteral("CREATE INDEX %1 ON %2 (%3)%4").arg(q(indexName), schema.qualified(t->name), key, include));
        }
        server.createCounters();
        for (const CounterSpec& c : kCounters) {
            // The counter starts at the larger of the INI value and the highest number in use plus
            // one: 120 in the file and 150 in the table give 151, while 200 in the file stays 200.
            // COALESCE makes an empty table count as 0, and the result is at least 1.
            qint64 next = counterText(os::IniFile::read(settingsFile(folder), kCounterSection, QLatin1String(c.key)));
            if (const PgTable* t = schema.table(QLatin1String(c.table)); t && t->find(QLatin1String(c.column)) >= 0) {
                const PgResult m = conn.exec(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2")
                                                 .arg(q(QLatin1String(c.column)), schema.qualified(t->name)));
                next = std::max(next, qint64(m.value(0, 0).toDouble()));
            }
            server.raiseCounter(QLatin1String(c.key), std::max<qint64>(next, 1));
        }
        // Read back inside the transaction: what the server holds, value by value.
        for (const QString& path : tables) {
            const QString name = pgTableName(path);
            if (progress)
                progress(QStringLiteral("verificare %1").arg(name));
            // A difference throws while the transaction is still open, so the handler below takes
            // the copy back.
            compareTables(name, *runSelect(QStringLiteral("SELECT * FROM \"%1\"").arg(path), {}),
                          *server.select(QStringLiteral("SELECT * FROM \"%1\"").arg(name), {}, kMaxStatementRows));
        }
        conn.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // When the connection is lost, ROLLBACK fails too. That second failure is dropped so that
        // the rethrow below reports the first one, which says what went wrong.
        try {
            conn.exec(QStringLiteral("ROLLBACK"));
        } catch (const os::Failure&) {
        }
        throw;
    }
    // Statistics for the planner and the visibility map for index-only
    // scans of the value lists; a role that may not vacuum only loses speed.
    for (const QString& name : result.tables) {
        // VACUUM cannot run inside a transaction, hence its place after COMMIT. The copy is
        // already final here, so a failure becomes a note of the result.
        try {
            conn.exec(QStringLiteral("VACUUM (ANALYZE) %1").arg(schema.qualified(name)));
        } catch (const os::Failure& f) {
            result.notes << f.message();
        }
    }
    return result;
}

MigrationResult migrateServerToFolder(const QString& serverAddress, const QString& folder, const MigrationProgress& progress)
{
    const PgAddress address = parsePgAddress(serverAddress);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw os::Failure(QStringLiteral("Folderul %1 nu poate fi creat.").arg(folder));
    PgBackend server(address, QString());
    PgSchema& schema = server.schema();
    std::vector<QString> names = schema.tableNames();
    // The counters are written to the INI file at the end and do not become a dBASE table.
    std::erase(names, QString::fromLatin1(PgBackend::kCountersTable));
    if (names.empty())
        throw os::Failure(QStringLiteral("Schema %1 a serverului nu are tabele.").arg(address.schema));
    // The program's own stems are spelled as it spells them ("Cereri.dbf").
    auto fileOf = [&](const QString& name) {
        return QDir(folder).filePath(name.left(1).toUpper() + name.mid(1) + QStringLiteral(".dbf"));
    };
    // Checked for all the tables before the first is created. Together with the `created` list
    // this keeps the cleanup below away from tables that were in the folder before.
    for (const QString& n : names)
        if (QFileInfo::exists(resolveTablePath(fileOf(n))))
            throw os::Failure(QStringLiteral("Folderul %1 are deja tabela %2; nu s-a copiat nimic.").arg(folder, tableDisplayName(resolveTablePath(fileOf(n)))));

    MigrationResult result;
    QStringList created;
    // One snapshot of every table: a write group landing meanwhile is in
    // all of them or in none.
    server.connection().exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    try {
        for (const QString& n : names) {
            const PgTable* t = schema.table(n);
            const QString path = fileOf(n);
            if (progress)
                progress(QStringLiteral("%1 -> %2").arg(n, tableDisplayName(path)));
            QStringList defs, marks;
            for (const PgColumn& c : t->columns) {
                const QString name = c.name.toUpper();
                // A dBASE field name holds ten characters. Shortening a longer one could make two
                // columns share a name, so the copy is refused.
                if (name.size() > 10)
                    throw os::Failure(QStringLiteral("Coloana %1 a tabelei %2 are un nume mai lung de 10 caractere.").arg(c.name, n));
                switch (c.type) {
                case 'N': defs << QStringLiteral("%1 DECIMAL(%2,%3)").arg(name).arg(c.width).arg(c.decimals); break;
                case 'D': defs << QStringLiteral("%1 DATE").arg(name); break;
                case 'L': defs << QStringLiteral("%1 BOOLEAN").arg(name); break;
                // The width is held between 1 and 254, the most a dBASE character field takes: a
                // column of width 400 becomes CHAR(254). A text changed by this fails the
                // comparison below.
                default: defs << QStringLiteral("%1 CHAR(%2)").arg(name).arg(std::min(254, std::max(1, c.width)));
                }
                marks << QStringLiteral("?");
            }
            runStatement(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(path, defs.join(QStringLiteral(", "))), {});
            // Noted before any rows are written, so a failure while filling or comparing the table
            // removes its file.
            created << path;
            const auto rs = server.select(QStringLiteral("SELECT * FROM \"%1\"").arg(n), {}, kMaxStatementRows);
            const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            constexpr int kRows = 400;
            // 1000 rows go in statements of 400, 400 and 200. The values form one flat list, row
            // after row, in the order of the question marks.
            for (int first = 0; first < rs->rowCount(); first += kRows) {
                const int last = std::min(rs->rowCount(), first + kRows);
                QStringList rows;
                QVariantList values;
                for (int r = first; r < last; ++r) {
                    rows << row;
                    for (int c = 0; c < rs->columnCount(); ++c)
                        values << toVariant(rs->value(r, c));
                }
                runStatement(QStringLiteral("INSERT INTO \"%1\" VALUES %2").arg(path, rows.join(QStringLiteral(", "))), values);
            }
            if (progress)
                progress(QStringLiteral("verificare %1").arg(tableDisplayName(path)));
            compareTables(n, *rs, *runSelect(QStringLiteral("SELECT * FROM \"%1\"").arg(path), {}));
            result.tables << tableDisplayName(path);
            result.rows += rs->rowCount();
        }
        // The counters go on from where the server left them.
        if (schema.table(QLatin1String(PgBackend::kCountersTable))) {
            const PgResult r = server.connection().exec(
                QStringLiteral("SELECT name, value FROM %1").arg(schema.qualified(QLatin1String(PgBackend::kCountersTable))));
            const QString ini = settingsFile(folder);
            for (int i = 0; i < r.rows(); ++i) {
                const qint64 value = r.value(i, 1).toLongLong();
                // The larger value wins: 151 on the server over 120 in the file writes 151, so a
                // number already given out is not given again.
                os::IniFile::update(ini, kCounterSection, QString::fromUtf8(r.value(i, 0)), [&](const QString& current) {
                    return QString::number(std::max(value, counterText(current)));
                });
            }
        }
        server.connection().exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Nothing half-copied stays behind.
        for (const QString& p : created)
            QFile::remove(p);
        throw;
    }
    return result;
}

} // namespace db
