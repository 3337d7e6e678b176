/*
 * Takes a report from template to saved file: openTemplate loads the workbook, fillMarker and
 * writeRows change it in memory, and a save writes it out and closes it. So each report needs its
 * own openTemplate, and outputPath_ tells afterwards whether a file was written.
 */
#include "reports/TemplateExporter.h"

#include "platform/dbengine/Query.h"
#include "platform/os/ShellPort.h"
#include "platform/xls/XlsError.h"
#include "reports/QueryRows.h"
#include "startup/Program.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

TemplateExporter::TemplateExporter(Program& program) : program_(program) {}

QString TemplateExporter::reportName(const QString& programFolder, int n)
{
    return programFolder + QStringLiteral("/Rap") + QString::number(n) + QStringLiteral(".xls");
}

bool TemplateExporter::openTemplate(const QString& path)
{
    opened_ = export_.open(path);
    return opened_;
}

void TemplateExporter::fillMarker(const QString& marker, const QString& text)
{
    export_.fillMarker(marker, text);
}

// opened_ keeps the result of the last openTemplate and stays true once a save has closed the
// workbook, so isOpen is asked as well.
int TemplateExporter::rowsThatFit() { return opened_ && export_.isOpen() ? export_.rowsThatFit() : 0; }

void TemplateExporter::writeRows(ExportRows& rows)
{
    export_.writeRows(rows, [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    });
}

void TemplateExporter::writeRows(db::Query& dataset)
{
    if (!dataset.isActive())
        return;
    // Writing runs the dataset to its end; the place is restored on both ways out, before the
    // views are released.
    const int current = dataset.recNo();
    dataset.disableControls();
    try {
        QueryRows rows(dataset);
        writeRows(rows);
    } catch (...) {
        dataset.moveTo(current);
        dataset.enableControls();
        throw;
    }
    dataset.moveTo(current);
    dataset.enableControls();
}

// A report still open in a spreadsheet program keeps its name. Here a file
// can be deleted while it is open, so the lock file that LibreOffice keeps
// beside an open document counts as well.
bool TemplateExporter::nameIsFree(const QString& path) const
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return true;
    if (QFileInfo::exists(fi.absolutePath() + QStringLiteral("/.~lock.") + fi.fileName() + QLatin1Char('#')))
        return false;
    // An old report is deleted to reuse its name; if that fails, the name counts as taken.
    return QFile::remove(path);
}

void TemplateExporter::saveReport(bool show)
{
    outputPath_.clear();
    if (!opened_ || !export_.isOpen())
        return;
    QString name;
    // Tries Rap0.xls to Rap100.xls and stops at the first free one, since nameIsFree deletes the
    // file it finds there.
    for (int n = 0; n <= 100 && name.isEmpty(); ++n)
        if (nameIsFree(reportName(program_.folders().programFolder, n)))
            name = reportName(program_.folders().programFolder, n);
    if (name.isEmpty()) {
        export_.close();
        return;
    }
    saveReportAs(name);
    if (show)
        program_.shell().openDocument(name);   // no associated program: nothing to do
}

void TemplateExporter::saveReportAs(const QString& path)
{
    outputPath_.clear();
    if (!opened_ || !export_.isOpen())
        return;
    try {
        export_.saveAs(path);
    } catch (...) {
        export_.close();
        throw;
    }
    export_.close();
    outputPath_ = path;
}
