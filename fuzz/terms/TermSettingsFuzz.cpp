// The day counts of the legal terms come from the shared settings file of a
// data folder, which anyone may have edited: any text is either a count
// within its setting's bounds or refused with a message, and the terms
// counted with any accepted figures stay dates or nothing.
#include "terms/LegalCalendar.h"
#include "terms/TermSettings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const terms::DaySetting& s : terms::daySettings()) {
        const auto days = terms::parseDays(s, text);
        if (days && (*days < s.least || *days > s.most))
            std::abort();
        if (days.has_value() == !terms::refusal(s, text).isEmpty())
            std::abort();
        if (days) {
            const QDate from(2000 + int(size % 100), 1 + int(size % 12), 1);
            const QDate term = terms::addTermDays(from, *days, size % 2 == 1);
            if (term.isValid() && term < from)
                std::abort();
        }
    }
    return 0;
}
