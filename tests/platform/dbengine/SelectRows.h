#pragma once
// Every row of a SELECT as "a|b|c", the form the engine tests compare with.
#include "sql/Executor.h"
#include "platform/dbengine/ResultSet.h"

#include <QStringList>

inline QStringList selectRows(const QString& text, const QVariantList& params = {}, db::Engine* engine = nullptr)
{
    const auto rs = db::runSelect(text, params, engine);
    QStringList out;
    for (int r = 0; r < rs->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs->columnCount(); ++c)
            cells << db::valueToText(rs->value(r, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}
