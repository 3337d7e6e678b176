#pragma once
// Records read from a CSV file (comma separated, double quotes, UTF-8): the
// first line names the fields; a name ending in ":date" or ":number" makes
// that field a date (dd.MM.yyyy or yyyy-MM-dd) or a number ("." decimals).
#include "reports/ExportRows.h"

#include <QByteArray>
#include <vector>

class CsvRows : public ExportRows {
public:
    // Throws os::Failure naming the line and field of a value that does not
    // fit its type, or a quote left open.
    static CsvRows parse(const QByteArray& bytes);

    QStringList fieldNames() const override { return names_; }
    int remaining() const override { return int(records_.size() - current_); }
    void next() override { ++current_; }
    ExportValue value(int field) const override { return records_[current_][size_t(field)]; }

private:
    QStringList names_;
    std::vector<std::vector<ExportValue>> records_;
    size_t current_ = 0;
};
