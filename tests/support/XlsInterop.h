#pragma once
// Programs written by others, used as oracles for our XLS files.
#include <QString>
#include <QStringList>

namespace xlsinterop {

// Runs `script` with Debian's python3 (which carries xlrd), the arguments in
// sys.argv[1:]; returns its standard output, or fails the test.
QString python(const QString& script, const QStringList& args);

// Converts `input` with LibreOffice headless into `outDir` ("csv", "xls",
// "xlsx"); returns the written file, or an empty text (after a test failure).
// Each call has its own LibreOffice profile under `outDir`.
QString soffice(const QString& input, const QString& format, const QString& outDir);

// A flat OpenDocument spreadsheet around `tables` (table:table elements), with
// the cell styles the templates use: "cdate" (dd.mm.yyyy) and "cbold".
QString fodsSpreadsheet(const QString& tables);

// Every non-empty cell of the first sheet, as xlrd reads it: "A11=text",
// "H11=#150000.5", dates "B2=05.03.2017 (date)".
QStringList cells(const QString& xls);

} // namespace xlsinterop
