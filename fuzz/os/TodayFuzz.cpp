// The day a run takes as today may come from the environment
// (PERMITRA_TODAY), which anyone sets: any text is either a real day, taken
// as it is, or refused with a message, never a day other than the one written.
#include "platform/os/SystemClock.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const os::SystemClock clock(text);
    const bool set = !text.trimmed().isEmpty();
    if (set != (!clock.refusal().isEmpty() || clock.today().toString(QStringLiteral("dd.MM.yyyy")) == text.trimmed()))
        std::abort();
    if (!clock.refusal().isEmpty() && clock.today() != QDate::currentDate() && clock.today() != QDate::currentDate().addDays(-1))
        std::abort();
    return 0;
}
