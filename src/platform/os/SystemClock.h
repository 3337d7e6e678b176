#pragma once
#include "platform/os/ClockPort.h"

#include <QString>

namespace os {

// The computer's clock, unless the environment names the day the run is to
// take as today: PERMITRA_TODAY=dd.MM.yyyy (an administrator looking at the
// terms as they will stand, a test on a generated folder). The program and
// prm2-tool both read the day here, so they always count on the same one.
class SystemClock : public ClockPort {
public:
    static constexpr const char* kTodayVariable = "PERMITRA_TODAY";

    SystemClock();
    // The value of the variable as the run found it.
    explicit SystemClock(const QString& todayText);

    QDate today() const override;
    // The set day keeps the computer's time of day.
    QDateTime now() const override;

    // Why the variable was not taken, in which case the computer's date is
    // used; empty when it was, or when it is not set.
    const QString& refusal() const { return refusal_; }

private:
    QDate fixedDay_;
    QString refusal_;
};

} // namespace os
