#pragma once
#include <QDate>
#include <QString>
#include <vector>

namespace stats {

// The days the figures cover, both ends included.
struct StatsPeriod {
    QDate from;
    QDate to;

    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
    static StatsPeriod month(int year, int month);
    static StatsPeriod quarter(int year, int quarter); // 1 to 4
    static StatsPeriod year(int year);

    // The first day of every month the period touches, in order.
    std::vector<QDate> months() const;
    // "01.01.2026 - 31.12.2026".
    QString text() const;
};

// "ianuarie" ... "decembrie" (1 to 12).
QString monthName(int month);
// "ian. 2026"-style short captions of a chart's axis: "ian", ..., with the
// year added when the period spans more than one.
QString monthCaption(const QDate& month, bool withYear);

} // namespace stats
