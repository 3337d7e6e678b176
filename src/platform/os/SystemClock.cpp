/*
 * Gives the computer's date and time, or a fixed day parsed once at construction; an invalid
 * fixedDay_ means that no day is set, and today() and now() both test for it.
 */
#include "platform/os/SystemClock.h"

namespace os {

SystemClock::SystemClock() : SystemClock(qEnvironmentVariable(kTodayVariable)) {}

SystemClock::SystemClock(const QString& todayText)
{
    const QString text = todayText.trimmed();
    if (text.isEmpty())
        return;
    // A text such as 31.02.2025 names no real day, so fixedDay_ stays invalid and refusal_ is
    // filled.
    fixedDay_ = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!fixedDay_.isValid())
        refusal_ = QStringLiteral("%1=%2 nu este o data zz.ll.aaaa.")
                       .arg(QLatin1String(kTodayVariable), text.left(40));
}

QDate SystemClock::today() const { return fixedDay_.isValid() ? fixedDay_ : QDate::currentDate(); }

QDateTime SystemClock::now() const
{
    const QDateTime clock = QDateTime::currentDateTime();
    return fixedDay_.isValid() ? QDateTime(fixedDay_, clock.time()) : clock;
}

} // namespace os
