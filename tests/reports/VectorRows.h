/*
 * Serves records from memory through a cursor: at_ marks the current one, next() advances it and
 * remaining() counts from it to the end.
 */
#pragma once
// Records given in the test, as an export reads them.
#include "reports/ExportRows.h"

#include <vector>

class VectorRows : public ExportRows {
public:
    VectorRows(QStringList names, std::vector<std::vector<ExportValue>> records)
        : names_(std::move(names)), records_(std::move(records)) {}
    QStringList fieldNames() const override { return names_; }
    int remaining() const override { return int(records_.size() - at_); }
    void next() override { ++at_; }
    // Nothing is checked here: remaining() must be above zero and field must be an index into
    // fieldNames().
    ExportValue value(int field) const override { return records_[at_][size_t(field)]; }

    static ExportValue text(const QString& t) { return {true, t, 0}; }
    static ExportValue number(double n) { return {false, {}, n}; }

private:
    QStringList names_;
    std::vector<std::vector<ExportValue>> records_;
    size_t at_ = 0;
};
