// The change log is shared by every workstation and read back by other
// programs: any action text must give either no request or the short name
// of a request type followed by an applicant.
#include "reports/HistoryFilter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString action = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString request = history::requestNamedBy(action);
    if (request.isEmpty())
        return 0;
    const bool named = request.startsWith(QLatin1String("A.C. ")) || request.startsWith(QLatin1String("A.D. ")) ||
                       request.startsWith(QLatin1String("C.U. "));
    if (!named || request.size() <= 5 || request.size() > action.size())
        std::abort();
    return 0;
}
