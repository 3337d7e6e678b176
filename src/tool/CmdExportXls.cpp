// prm2-tool export-xls: fills a report template with the rows of a CSV file,
// the same way the program fills it from a query.
#include "platform/os/Failure.h"
#include "reports/CsvRows.h"
#include "reports/TemplateExport.h"
#include "tool/ToolCommand.h"

#include <QFile>
#include <vector>

// Fills a spreadsheet template from the command line: it gathers the options, parses the CSV file
// into rows, puts the marker values and then the rows into the template, and saves the result
// under the --out path. Wrong arguments return 2 before any file is read; a refused output path or
// an os::Failure during the work returns 1.
static int exportXls(const QStringList& args)
{
    QString templatePath, rowsPath, outPath;
    std::vector<std::pair<QString, QString>> markers;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option standing last has no value, so it matches no branch below and is reported as
        // unexpected.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--template") && hasValue) {
            templatePath = args[++i];
        } else if (a == QLatin1String("--rows") && hasValue) {
            rowsPath = args[++i];
        } else if (a == QLatin1String("--out") && hasValue) {
            outPath = args[++i];
        } else if (a == QLatin1String("--marker") && hasValue) {
            const QString m = args[++i];
            const qsizetype eq = m.indexOf(QLatin1Char('='));
            // Rejects both a missing equals sign (-1) and an empty marker text (0); an empty
            // value, as in AN=, is accepted.
            if (eq <= 0) {
                toolError(QStringLiteral("export-xls: --marker wants TEXT=VALUE, got '%1'").arg(m));
                return 2;
            }
            // Only the first equals sign splits: T=a=b gives the marker T and the value a=b.
            markers.emplace_back(m.left(eq), m.mid(eq + 1));
        } else {
            toolError(QStringLiteral("export-xls: unexpected argument '%1'").arg(a));
            return 2;
        }
    }
    if (templatePath.isEmpty() || rowsPath.isEmpty() || outPath.isEmpty()) {
        toolError(QStringLiteral("export-xls: --template, --rows and --out are required"));
        return 2;
    }
    if (toolOutputRefused(QStringLiteral("export-xls"), outPath))
        return 1;
    // The failures thrown inside this block are caught below too, so each gets the same prefix and
    // exit code 1.
    try {
        QFile csv(rowsPath);
        if (!csv.open(QIODevice::ReadOnly))
            throw os::Failure(QStringLiteral("Nu pot citi %1: %2").arg(rowsPath, csv.errorString()));
        CsvRows rows = CsvRows::parse(csv.readAll());
        TemplateExport exporter;
        if (!exporter.open(templatePath))
            throw os::Failure(QStringLiteral("Nu exista sablonul %1").arg(templatePath));
        for (const auto& [marker, value] : markers)
            exporter.fillMarker(marker, value);
        // Taken before the rows are handed to writeRows, since the number remaining may be lower
        // afterwards.
        const int count = rows.remaining();
        exporter.writeRows(rows);
        exporter.saveAs(outPath);
        toolPrint(QStringLiteral("%1: %2 rows").arg(outPath).arg(count));
        return 0;
    } catch (const os::Failure& e) {
        toolError(QStringLiteral("export-xls: %1").arg(e.message()));
        return 1;
    }
}

static ToolCommand cmd{"export-xls", "--template T.xls --rows ROWS.csv [--marker TEXT=VALUE ...] --out OUT.xls",
                       "fill a spreadsheet template with the rows of a CSV file", &exportXls};
