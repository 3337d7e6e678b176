// Documents come from shared folders and are edited in any word processor:
// whatever bytes they hold, taking out the fields that pull in a file must
// end, never crash, never add bytes, and leave none such for a second pass.
#include "documents/PdfCopy.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray once = documents::withoutFileFields(input);
    if (once.size() > input.size())
        std::abort();
    if (documents::withoutFileFields(once) != once)
        std::abort();
    return 0;
}
