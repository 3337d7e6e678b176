#pragma once
#include "platform/os/ClockPort.h"

namespace os {

class SystemClock : public ClockPort {
public:
    QDate today() const override { return QDate::currentDate(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace os
