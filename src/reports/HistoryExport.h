#pragma once
// The change log as the history viewer lists it and exports it.
#include <QString>
#include <QStringList>

class Program;
class TemplateExporter;

// "SELECT * FROM" the log of the data folder in use, newest entry first.
QStringList historyStatement(const Program& program);

// Writes every log entry, newest first, through the "LogXLS" template
// carried by the program: running number, date, time, action and operator.
// Returns the file written: the program folder's next free "Rap" + N +
// ".xls", opened through the shell, or `outFile` when given (nothing opened).
// A missing log table is the engine's error.
QString exportHistory(Program& program, TemplateExporter& exporter, const QString& outFile = {});
