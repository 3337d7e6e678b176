// prm2-tool stats: the office's figures for a period, as the "Situatie"
// window shows them: CSV, and the same report as PNG or PDF.
#include "tool/ToolCommand.h"

#include "admin/TermSettingsFile.h"
#include "admin/TownHallSettings.h"
#include "platform/os/Failure.h"
#include "platform/os/ReplacingFile.h"
#include "stats/FiguresCsv.h"
#include "stats/OfficeFigures.h"
#include "statswindow/StatsReport.h"
#include "tool/DataFolderSession.h"

#include <cstdio>

namespace {

// Turns the command line into a period, an optional request type and up to three output paths,
// then reads the office's figures once and renders that one reading as CSV, PNG or PDF. Arguments
// and output paths are checked before the data folder is opened. The results are built in memory
// first and written to disk afterwards. A bad command line exits with 2; a refused output, a
// folder that does not open or a Failure exits with 1.
const QString kDate = QStringLiteral("dd.MM.yyyy");
const char* const kUsage = "--data DATA_FOLDER --from dd.MM.yyyy --to dd.MM.yyyy [--tip TIPCERE] [--today dd.MM.yyyy] "
                           "[--csv FILE] [--png FILE] [--pdf FILE]";
const QStringList kTypes{QStringLiteral("Certificat de urbanism"), QStringLiteral("Autorizatie de construire"),
                         QStringLiteral("Autorizatie de desfiintare")};

// Options come in any order, and a repeated one replaces the earlier value. An option that needs a
// value but ends the line fails its hasValue test, so it falls through to the last branch and is
// reported as unexpected.
int runStats(const QStringList& args)
{
    QString data, tip, csv, png, pdf;
    QDate from, to, today;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue) {
            data = args[++i];
        } else if ((a == QLatin1String("--from") || a == QLatin1String("--to") || a == QLatin1String("--today")) &&
                   hasValue) {
            // The nested choice yields the variable itself, so toolDate fills from, to or today in
            // place. It has already told the user about a bad date when it returns false.
            if (!toolDate(QStringLiteral("stats"), args[++i],
                          a == QLatin1String("--from") ? from : a == QLatin1String("--to") ? to : today))
                return 2;
        } else if (a == QLatin1String("--tip") && hasValue) {
            tip = args[++i];
            // A star leaves tip empty, the same as when --tip is not given; any other value must
            // match an entry of kTypes exactly, case included.
            if (tip == QLatin1String("*"))
                tip.clear();
            else if (!kTypes.contains(tip)) {
                toolError(QStringLiteral("stats: '%1' is no request type; one of: %2, or *")
                              .arg(tip, kTypes.join(QStringLiteral(", "))));
                return 2;
            }
        } else if (a == QLatin1String("--csv") && hasValue) {
            csv = args[++i];
        } else if (a == QLatin1String("--png") && hasValue) {
            png = args[++i];
        } else if (a == QLatin1String("--pdf") && hasValue) {
            pdf = args[++i];
        } else {
            toolError(QStringLiteral("stats: unexpected argument '%1'").arg(a));
            return 2;
        }
    }
    // A QDate that was never set is invalid, so this test also catches a missing --from or --to.
    if (data.isEmpty() || !from.isValid() || !to.isValid()) {
        toolError(QStringLiteral("usage: prm2-tool stats ") + QLatin1String(kUsage));
        return 2;
    }
    // Equal dates pass, which makes a period of one day possible.
    if (from > to) {
        toolError(QStringLiteral("stats: --from %1 is after --to %2").arg(from.toString(kDate), to.toString(kDate)));
        return 2;
    }
    for (const QString& out : {csv, png, pdf})
        if (!out.isEmpty() && toolOutputRefused(QStringLiteral("stats"), out))
            return 1;
    return DataFolderSession::run(QStringLiteral("stats"), data, [&](Program& program) {
        // The default day can only be taken here, since the clock belongs to the program that the
        // session has just made.
        if (!today.isValid())
            today = program.clock().today();
        const stats::OfficeFigures figures = stats::readOfficeFigures(
            program, readTermSettings(program.settings()), today, stats::StatsPeriod{from, to}, tip);
        const QByteArray table = stats::figuresCsv(figures);
        std::vector<std::pair<QString, QByteArray>> files;
        if (!csv.isEmpty())
            files.emplace_back(csv, table);
        // The town hall's settings are read only when a picture or PDF is wanted. Both come from
        // the same StatsReport, so they carry the same heading, user and time.
        if (!png.isEmpty() || !pdf.isEmpty()) {
            const TownHallData hall = readTownHall(program.settings());
            const StatsReport report(figures, {StatsReport::townHallLine(hall.primaria, countyList().value(hall.judet)),
                                               qEnvironmentVariable("USER"), program.clock().now()});
            if (!png.isEmpty())
                files.emplace_back(png, report.png());
            if (!pdf.isEmpty())
                files.emplace_back(pdf, report.pdf());
        }
        // Writing starts once every result is ready, so a failure while rendering replaces no
        // file. The files go out one by one: if the PDF cannot be written, a CSV before it stays.
        // DataFolderSession::run turns the Failure into a message and exit code 1.
        for (const auto& [path, bytes] : files)
            if (const QString error = os::ReplacingFile::writeWhole(path, bytes); !error.isEmpty())
                throw os::Failure(QStringLiteral("stats: %1: %2").arg(path, error));
        // Without a file named, the CSV is the command's output.
        if (csv.isEmpty() && png.isEmpty() && pdf.isEmpty())
            std::fwrite(table.constData(), 1, size_t(table.size()), stdout);
        return 0;
    });
}

const ToolCommand command{"stats", kUsage,
                          "the office's figures for a period (requests, documents and their days, fees) as CSV, "
                          "PNG or PDF",
                          &runStats, true};

} // namespace
