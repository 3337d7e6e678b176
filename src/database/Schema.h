#pragma once
// The five tables of a data folder: where their files are, how a missing one
// is created, packing, the index flag and the request id counter.
#include <QString>
#include <QStringList>

class Program;

// "Cereri", "Aut", "Urb", "Regim", "Log": the order of the server check and
// of daily packing.
const QStringList& tableNames();

// The TIPCERE of a request: "Autorizatie de construire", "Autorizatie de
// desfiintare", "Certificat de urbanism", at positions 0, 1, 2.
const QStringList& requestTypes();

// Full path of table `name` ("Cereri", "URB", ...; ".dbf" is appended) in the
// data folder in use, as the file is spelled on disk; when no file matches,
// the path under the name as given.
QString tableFile(const Program& program, const QString& name);

// A table file as SQL names it: the full path between double quotes. A path
// holding a double quote could end the name early and change the statement,
// so it is refused with an os::Failure instead.
QString quotedTable(const QString& file);

// The CREATE TABLE statement of one of the five tables ("CERERI", "AUT",
// "URB", "REGIM", "LOG"; case does not matter) on `file`, as text lines.
QStringList createTableStatement(const QString& table, const QString& file);

// Creates each table whose file is missing from the data folder in use, in
// the order CERERI, AUT, URB, REGIM, LOG. Existing files are not touched.
void createMissingTables(Program& program);

// The largest IDCERERE its DECIMAL(10,0) field holds.
inline constexpr qint64 kLargestRequestId = 9'999'999'999LL;

// The counter "IDCERERE" := largest IDCERERE of CERERI + 1 (1 when empty).
// When that no longer fits the field, a counter that does (one an
// administrator lowered to reach free ids) is kept.
void resetRequestCounter(Program& program);

// Removes the rows marked as deleted; nothing when the file does not exist.
// A table held elsewhere raises the engine's os::Failure.
void packTable(const QString& file);

// Makes a table forget its index: clears the production index flag of the
// ".dbf" and deletes the ".mdx" beside it. Silent when the file cannot be opened.
void detachIndex(const QString& file);
