// prm2-tool history: the change log of a data folder, newest entry first,
// as the program's history viewer exports it.
#include "tool/ToolCommand.h"

#include "platform/dbengine/Query.h"
#include "reports/HistoryExport.h"
#include "reports/TemplateExporter.h"
#include "tool/DataFolderSession.h"

namespace {

// Exports the change log of an office to a spreadsheet file. The options are gathered into an
// Office and an output path, both checked before DataFolderSession::run opens the data; the
// function passed to it receives the Program, runs exportHistory and prints the text it returns.
// Wrong arguments return 2, a refused output path 1, and otherwise the session's result is the
// exit code.
int runHistory(const QStringList& args)
{
    DataFolderSession::Office office{QString(), QString(), true};
    QString out;
    for (int i = 0; i < args.size(); ++i) {
        // The inner ++i steps over an option's value, so a value is not itself read as an option;
        // a repeated option keeps its last value.
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue) {
            office.data = args[++i];
        } else if (a == QLatin1String("--shared") && hasValue) {
            office.shared = args[++i];
        } else if (a == QLatin1String("--out") && hasValue) {
            out = args[++i];
        } else {
            toolError(QStringLiteral("history: unexpected argument '%1'").arg(a));
            return 2;
        }
    }
    if (office.data.isEmpty() || out.isEmpty()) {
        toolError(QStringLiteral("usage: prm2-tool history --data DATA_FOLDER|postgresql://... [--shared FOLDER] --out FILE.xls"));
        return 2;
    }
    if (toolOutputRefused(QStringLiteral("history"), out))
        return 1;
    return DataFolderSession::run(QStringLiteral("history"), office, [&](Program& program) {
        TemplateExporter exporter(program);
        toolPrint(exportHistory(program, exporter, out));
        return 0;
    });
}

const ToolCommand command{"history", "--data DATA_FOLDER|postgresql://... [--shared FOLDER] --out FILE.xls",
                          "export the change log of a data folder, newest entry first", &runHistory};

} // namespace
