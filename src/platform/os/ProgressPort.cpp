/*
 * Gives callers that have no progress window one shared object to report to, so they need no null
 * checks.
 */
#include "platform/os/ProgressPort.h"

namespace {
class NoProgress final : public ProgressPort {
public:
    void begin(const QString&) override {}
    void end() override {}
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void keepAlive() override {}
};
} // namespace

ProgressPort& ProgressPort::none()
{
    static NoProgress instance;   // stateless
    return instance;
}
