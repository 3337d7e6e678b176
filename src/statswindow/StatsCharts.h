#pragma once
#include "stats/OfficeFigures.h"

#include <QChart>
#include <memory>
#include <vector>

// The five charts of the office's figures, each with its numbers written on
// its bars: requests registered per month stacked by type, their state now,
// the days from registration to the document, the fees per month, the
// busiest streets. The window shows them, the report prints them.
namespace statscharts {

enum Chart { Registered, States, Days, Fees, Streets, kChartCount };

// The objectName of each chart's view, and its title on the page.
const char* viewName(Chart chart);
QString title(Chart chart, const stats::OfficeFigures& figures);

std::unique_ptr<QChart> build(Chart chart, const stats::OfficeFigures& figures);

} // namespace statscharts
