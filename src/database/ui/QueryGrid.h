#pragma once
// A list query shown in a banded grid, the way every list window of the
// program shows one.
#include <Qt>

#include <span>

class MessagePort;
namespace db {
class Query;
class QueryModel;
}
namespace widgets { class BandedGrid; }

struct GridColumn {
    const char* field;
    const char* title;
    int width;
    Qt::Alignment alignment;
};

// Makes the item model of `query` with these columns, puts it in `grid` with
// their widths and alignments, and keeps the grid's current row and the
// query's in step both ways; a failure while the query follows the grid goes
// to `messages`. The model has no parent: its owner deletes it after the grid
// and before the query.
db::QueryModel* showQueryInGrid(db::Query& query, widgets::BandedGrid* grid, std::span<const GridColumn> columns,
                                MessagePort& messages);
