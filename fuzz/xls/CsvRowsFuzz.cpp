// Any bytes as the CSV rows of prm2-tool export-xls: a clear error or records.
#include "platform/os/Failure.h"
#include "reports/CsvRows.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        CsvRows rows = CsvRows::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        const int fields = int(rows.fieldNames().size());
        while (rows.remaining() > 0) {
            for (int f = 0; f < fields; ++f)
                (void)rows.value(f);
            rows.next();
        }
    } catch (const os::Failure&) {
    }
    return 0;
}
