#pragma once
// The records of an open query of the database engine, as an export reads them.
#include "reports/ExportRows.h"

namespace db {
class Query;
}

class QueryRows : public ExportRows {
public:
    explicit QueryRows(db::Query& query) : query_(query) {}
    QStringList fieldNames() const override;
    int remaining() const override;
    void next() override;
    ExportValue value(int field) const override;

private:
    db::Query& query_;
};
