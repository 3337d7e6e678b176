#pragma once
#include <QDate>
#include <QDateTime>

namespace os {

class ClockPort {
public:
    virtual ~ClockPort() = default;
    virtual QDate today() const = 0;
    virtual QDateTime now() const = 0;
};

// Day numbers kept in settings count from 30 December 1899.
inline qint64 dayNumber(const QDate& d) { return QDate(1899, 12, 30).daysTo(d); }
inline QDate fromDayNumber(qint64 n) { return QDate(1899, 12, 30).addDays(n); }

} // namespace os
