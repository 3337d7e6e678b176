#pragma once
// A realistic records folder for the benchmarks: CERERI, AUT, URB and REGIM
// with the layouts the program creates, filled with generated requests.
#include <QString>
#include <QStringList>

namespace bench {

// The CREATE TABLE statements of the five tables (full file names in `folder`).
QStringList createStatements(const QString& folder);

// Writes `requests` requests into a new folder: the .dbf tables, and the same
// rows into an SQLite file `sqlitePath` (no index), so both engines answer
// the same questions over the same data.
void generate(const QString& folder, const QString& sqlitePath, int requests);

} // namespace bench
