// prm2-tool report AC|CU: the period report of building permits or urbanism
// certificates, as the program's period dialog writes it.
#include "tool/ToolCommand.h"

#include "platform/dbengine/Query.h"
#include "platform/os/ProgressPort.h"
#include "reports/PeriodReport.h"
#include "reports/TemplateExporter.h"
#include "tool/DataFolderSession.h"

#include <QDate>

namespace {

// Writes the period report for permits (AC) or certificates (CU) from the command line. runReport
// turns the arguments into a PeriodReportRequest, checks them, and only then opens the office
// through DataFolderSession::run, where PeriodReport produces the file. Malformed arguments go
// through usageError and give 2; a reversed interval, a refused output path or a report that
// produces nothing gives 1. This text serves both usageError and the command's entry below.
const char* kUsage = "AC|CU --data DATA_FOLDER|postgresql://... [--shared FOLDER] --from DD.MM.YYYY --to DD.MM.YYYY [--scop TEXT] [--beneficiar TEXT] "
                     "[--order data|numar] --out FILE.xls";

// Prints the reason and the usage line, and returns 2 so that a caller can report and leave in one
// statement.
int usageError(const QString& why)
{
    toolError(QStringLiteral("report: ") + why);
    toolError(QStringLiteral("usage: prm2-tool report ") + QLatin1String(kUsage));
    return 2;
}

int runReport(const QStringList& args)
{
    PeriodReportRequest request;
    DataFolderSession::Office office{QString(), QString(), true};
    QString from, to, out;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option without a value after it falls through to the unexpected argument error.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue) office.data = args[++i];
        else if (a == QLatin1String("--shared") && hasValue) office.shared = args[++i];
        else if (a == QLatin1String("--from") && hasValue) from = args[++i];
        else if (a == QLatin1String("--to") && hasValue) to = args[++i];
        else if (a == QLatin1String("--scop") && hasValue) request.scopt = args[++i];
        else if (a == QLatin1String("--beneficiar") && hasValue) request.subsemn = args[++i];
        else if (a == QLatin1String("--out") && hasValue) out = args[++i];
        else if (a == QLatin1String("--order") && hasValue) {
            // Without --order the request keeps the order it was constructed with.
            const QString order = args[++i];
            if (order == QLatin1String("data")) request.order = ReportOrder::ByDate;
            else if (order == QLatin1String("numar")) request.order = ReportOrder::ByNumber;
            else return usageError(QStringLiteral("--order is 'data' or 'numar', not '%1'").arg(order));
        } else if (request.scope.isEmpty() && (a == QLatin1String("AC") || a == QLatin1String("CU"))) {
            // Taken once: a second AC or CU is refused as unexpected. One that follows an option,
            // as in --scop AC, was already consumed as its value.
            request.scope = a;
        } else {
            return usageError(QStringLiteral("unexpected argument '%1'").arg(a));
        }
    }
    if (request.scope.isEmpty() || office.data.isEmpty() || from.isEmpty() || to.isEmpty() || out.isEmpty())
        return usageError(QStringLiteral("AC or CU, --data, --from, --to and --out are required"));
    request.from = QDate::fromString(from, QStringLiteral("dd.MM.yyyy"));
    request.to = QDate::fromString(to, QStringLiteral("dd.MM.yyyy"));
    // fromString gives an invalid date for text in another form and for days that do not exist,
    // such as 31.02.2024.
    if (!request.from.isValid() || !request.to.isValid())
        return usageError(QStringLiteral("the dates are written DD.MM.YYYY ('%1', '%2')").arg(from, to));
    // Equal dates pass, so a single day is a valid period.
    if (request.from > request.to) {
        toolError(QStringLiteral("Intervalul ales este incorect!"));
        return 1;
    }

    if (toolOutputRefused(QStringLiteral("report"), out))
        return 1;
    return DataFolderSession::run(QStringLiteral("report"), office, [&](Program& program) {
        TemplateExporter exporter(program);
        PeriodReport report(program, ProgressPort::none(), exporter, readTownHall(program.settings()));
        // An empty result means that no report was written; otherwise the text printed is the one
        // produce returned.
        const QString written = report.produce(request, out);
        if (written.isEmpty())
            return 1;
        toolPrint(written);
        return 0;
    });
}

const ToolCommand command{"report", kUsage,
                          "write the period report of building permits (AC) or urbanism certificates (CU)", &runReport};

} // namespace
