#pragma once
// The period reports of issued building permits ("AC") and urbanism
// certificates ("CU"): the acts of a period gathered into a temporary table,
// each row completed with its number and two addresses, written into the
// scope's spreadsheet template. The period dialog and prm2-tool both run it.
#include "admin/TownHallSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Program;
class ProgressPort;
class TemplateExporter;

enum class ReportOrder { ByDate, ByNumber };

struct PeriodReportRequest {
    QString scope;     // "AC" or "CU"
    QDate from, to;    // both days included
    QString scopt;     // only requests with this purpose; empty: any
    QString subsemn;   // only requests of this applicant; empty: any
    ReportOrder order = ReportOrder::ByDate;
};

// The ten parts of an address (county, kind of locality, locality, village,
// street, number, block, staircase, floor, flat) as one line: blank parts
// left out, the others prefixed ("jud.", "satul ", "str.", "nr.", ...) and
// separated by one space.
QString composeAddress(const QStringList& parts);

// The number column: the act's number as written, "/", its date
// (12/05.03.2017, 12/B/10.03.2017).
QString reportNumber(const QString& number, const QDate& date);

// What the rows are ordered by before the number's text: the number its
// leading digits make ("12" for "12/B"), so 3 comes before 12; none without them.
QVariant numberOrder(const QString& number);

// The statement that fills the report table `table` with the acts of the
// request that were issued (a certificate number above 0, a permit number
// neither blank nor "0"), dated in the period; purpose, applicant and town hall go in as bound values, in the
// order of `params`.
QStringList reportInsertStatement(const Program& program, const PeriodReportRequest& request, const QString& table,
                                  const QString& townHall, QVariantList* params);

class PeriodReport {
public:
    // `townHall` names the town hall and county in the report.
    PeriodReport(Program& program, ProgressPort& progress, TemplateExporter& exporter, const TownHallData& townHall);

    // Writes the report and returns the file written: the program folder's
    // next free "Rap" + N + ".xls", opened through the shell, or `outFile`
    // when given (nothing opened). A missing or unreadable template, or no
    // free name for the temporary table, is told through the "Raport"
    // message and gives an empty result, and so does a period with more acts
    // than the sheet can hold, told before any is written; engine and file
    // errors are thrown.
    // The temporary table never outlives the call.
    QString produce(const PeriodReportRequest& request, const QString& outFile = {});

    // The template of a scope in the data folder in use.
    QString templatePath(const QString& scope) const;

private:
    void createTable(const QString& table);
    // More than `rowLimit` acts (0: any number) are refused with db::TooManyRows.
    void fillTable(const PeriodReportRequest& request, const QString& table, const QString& townHall, quint32 rowLimit);
    void completeRows(const QString& table);

    Program& program_;
    ProgressPort& progress_;
    TemplateExporter& exporter_;
    TownHallData townHall_;
};
