/*
 * Exports the whole change log to an XLS file. The log query is opened before the template is
 * unpacked to a temporary file, so a failing query stops the export early; the exporter then loads
 * that file, takes the rows and saves the report.
 */
#include "reports/HistoryExport.h"

#include "reports/HistoryFilter.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/os/Failure.h"
#include "platform/xls/Sheet.h"
#include "reports/TemplateExporter.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QFile>

// An empty filter binds no parameters, so the sql alone is the complete statement.
QStringList historyStatement(const Program& program) { return history::filteredHistory(program, {}).sql; }

QString exportHistory(Program& program, TemplateExporter& exporter, const QString& outFile)
{
    db::Query entries(program.engine());
    entries.sql = historyStatement(program);
    // Below the titles the sheet holds one entry a row; a log that promises
    // more is refused from its header, before it is read.
    entries.rowLimit = quint32(xls::Sheet::kMaxRows - 1);
    entries.open();

    const QString model = Payloads::uniqueTempName(program, QStringLiteral("LogXLS"), QStringLiteral(".xls"));
    if (model.isEmpty())
        throw os::Failure(QStringLiteral("Nu pot scrie in ") + program.folders().tempFolder + QLatin1Char('!'));
    Payloads::savePayload(QStringLiteral("LogXLS"), QStringLiteral("MODEL"), model);
    // Declared before the template is opened, so the temporary copy is removed on return and on a
    // throw from the exporter.
    struct Removal {
        QString path;
        ~Removal() { QFile::remove(path); }
    } removal{model};

    exporter.openTemplate(model);
    exporter.writeRows(entries);
    entries.close();
    if (outFile.isEmpty()) {
        exporter.saveReport(true);
        return exporter.outputPath();
    }
    exporter.saveReportAs(outFile);
    return outFile;
}
