/*
 * Joins a query, its item model and a grid, so that a row change on either side reaches the other.
 */
#include "database/ui/QueryGrid.h"

#include "platform/dbengine/Query.h"
#include "platform/dbengine/QueryModel.h"
#include "platform/os/ErrorReport.h"
#include "platform/widgets/BandedGrid.h"

db::QueryModel* showQueryInGrid(db::Query& query, widgets::BandedGrid* grid, std::span<const GridColumn> columns,
                                MessagePort& messages)
{
    auto* model = new db::QueryModel(query);
    for (const GridColumn& c : columns)
        model->addColumn(QLatin1String(c.field), QLatin1String(c.title));
    grid->setModel(model);
    // Layouts go by position, which matches the columns because they were added to the model in
    // this same order.
    for (int i = 0; i < int(columns.size()); ++i)
        grid->setColumnLayout(i, columns[i].width, columns[i].alignment);
    QObject::connect(model, &db::QueryModel::currentRowChanged, grid,
                     os::guarded(messages, grid, &widgets::BandedGrid::showRow));
    // The lambda holds `query` by reference, so the query must still exist whenever the grid can
    // report a chosen row.
    QObject::connect(grid, &widgets::BandedGrid::rowChosen, grid,
                     os::guarded(messages, [&query](int row) { query.moveTo(row); }));
    return model;
}
