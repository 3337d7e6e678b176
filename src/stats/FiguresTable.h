#pragma once
#include "stats/OfficeFigures.h"

#include <QStringList>
#include <vector>

namespace stats {

// One table of figures as the window shows it and the report prints it.
struct FiguresTable {
    QString title;
    QStringList header;
    std::vector<QStringList> rows;
};

// The figures in four tables: by month (for the type chosen, or all), by
// request type over the period, the busiest streets, and the figures kept
// out of the others (documents dated before their request, fees without a
// receipt date).
std::vector<FiguresTable> figuresTables(const OfficeFigures& figures);

} // namespace stats
