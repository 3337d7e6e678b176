#pragma once
#include "stats/OfficeFigures.h"

#include <QByteArray>

namespace stats {

// The figures as CSV (UTF-8, one line per figure), for a spreadsheet or a
// script: "indicator,luna,tip,valoare", the month as yyyy-MM, the type as
// stored (or "*" for every type), a median or percentile left empty for a
// month without documents. The indicators: "inregistrate", "emise",
// "emise_inainte_de_cerere" (documents dated before their request, left out
// of the days), "zile_mediana", "zile_p90", "taxe" (lei by receipt date).
QByteArray figuresCsv(const OfficeFigures& figures);

} // namespace stats
