#pragma once
// The change log: table LOG of the data folder in use.
#include <QString>

class Program;

// How many entries pruning keeps.
constexpr int kLogKeep = 5000;

// Appends one entry: the next "IDLOG", today, the time, `action` (first 120
// characters) and "computer - user" (first 16). Creates LOG when missing.
void writeLog(Program& program, const QString& action);

// With 5000 entries or more, deletes those whose IDLOG is below the last
// entry's IDLOG - 5000. Nothing when there is no log table.
void pruneLog(Program& program);
