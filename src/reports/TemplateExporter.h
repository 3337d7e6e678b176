#pragma once
// The template export of the reports: opens a spreadsheet template, fills its
// markers and pattern row, saves the result as the program folder's next free
// "Rap" + N + ".xls" and can open it in the spreadsheet program.
#include "reports/TemplateExport.h"

#include <QString>

class Program;
namespace db {
class Query;
}

class TemplateExporter {
public:
    explicit TemplateExporter(Program& program);

    // False, and nothing open, when the file does not exist.
    bool openTemplate(const QString& path);
    // Every cell of the active sheet equal to `marker` (trimmed, without case) gets `text`.
    void fillMarker(const QString& marker, const QString& text);
    // One row per record from the current one to the end; nothing when the
    // query is not open. The query's views are held meanwhile and it returns
    // to the record it was on.
    void writeRows(db::Query& dataset);
    void writeRows(ExportRows& rows);
    // How many records writeRows can still put on the sheet; -1 for no limit
    // (a sheet without a pattern row), 0 when nothing is open.
    int rowsThatFit();
    // Saves under the first free name, closes the workbook and, when `show`,
    // hands the file to the shell. With no free name nothing is written.
    void saveReport(bool show);
    // Saves under `path` (a file there is replaced) and closes the workbook;
    // for scripts, which name their output themselves.
    void saveReportAs(const QString& path);

    bool opened() const { return opened_; }
    // The file the last save wrote; empty when it wrote none.
    const QString& outputPath() const { return outputPath_; }

    // The output name for N: the program folder, "Rap", N, ".xls".
    static QString reportName(const QString& programFolder, int n);

private:
    bool nameIsFree(const QString& path) const;

    Program& program_;
    TemplateExport export_;
    bool opened_ = false;
    QString outputPath_;
};
