#pragma once
// The office's year in figures: what came in, where it stands, what was
// issued and how fast, what was collected, for a period and a request type,
// from the tables as they are.
#include "stats/StatsPeriod.h"
#include "terms/TermSettings.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Program;

namespace stats {

// Where the requests registered in the period stand now.
struct StateCounts {
    int inLucru = 0;
    int pastTerm = 0; // of those "in lucru", past their legal term to issue
    int aprobata = 0;
    int respinsa = 0;
    int other = 0; // a state the program never writes (blank, edited by hand)
};

// The figures of one request type, or of all of them ("*"). Per-month
// vectors run over OfficeFigures::months.
struct TypeFigures {
    QString tipcere;
    std::vector<int> registered; // by DATACERE
    std::vector<int> issued; // numbered documents, by their date (DATACERT or DATAAUT)
    // Documents dated before their request: issued, but kept out of the days.
    std::vector<int> datedBefore;
    std::vector<std::optional<double>> medianDays; // registration to document
    std::vector<std::optional<double>> p90Days;
    std::vector<qint64> feesBani; // TAXA by CHITDATA, in bani

    int registeredTotal = 0;
    int issuedTotal = 0;
    int datedBeforeTotal = 0;
    std::optional<double> medianDaysTotal;
    std::optional<double> p90DaysTotal;
    qint64 feesBaniTotal = 0;
    StateCounts states;
};

struct StreetCount {
    QString street;
    int requests = 0;
};

struct OfficeFigures {
    StatsPeriod period;
    QString type; // the one type asked for; empty: all
    QDate today; // the day the states and terms are seen on
    std::vector<QDate> months;
    // The three request types in the program's order (or the one asked
    // for), then any other type text met in the period.
    std::vector<TypeFigures> types;
    // Every request of the period, whatever its type (a blank type too).
    TypeFigures all;
    // The five property streets with the most requests registered in the
    // period, most first (equal counts by name); blank streets left out.
    std::vector<StreetCount> streets;
    // Requests registered in the period with a fee but no receipt date: not
    // in any month's fees.
    int feesWithoutReceipt = 0;
    qint64 feesWithoutReceiptBani = 0;
};

// The median of `days` (sorted): the middle value, or the mean of the two
// middle ones. Nothing for no values.
std::optional<double> medianOf(const std::vector<int>& days);
// The 90th percentile of `days` (sorted) by nearest rank: the smallest value
// that at least 90% of the values do not exceed. Nothing for no values.
std::optional<double> percentile90Of(const std::vector<int>& days);

// Reads CERERI, URB and AUT of the data folder in use as one steady picture,
// each once (URB and AUT narrowed to the period by the document's date),
// never one query per request. `type` empty for every type. os::Failure when a table cannot be read.
OfficeFigures readOfficeFigures(const Program& program, const terms::TermSettings& settings, const QDate& today,
                                const StatsPeriod& period, const QString& type);

// "1.234,50"-free figures as the CSV and the tables write them: whole
// numbers plain, days with at most one decimal, lei with two.
QString daysText(const std::optional<double>& days);
QString leiText(qint64 bani);

} // namespace stats
