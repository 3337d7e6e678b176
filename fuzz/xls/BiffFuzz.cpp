// Any bytes as the workbook stream of an .xls file: a clear error, or a
// workbook that takes row copies and deletions and writes a readable file.
#include "platform/xls/Workbook.h"
#include "platform/xls/XlsError.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xls::CompoundFile cf;
    xls::CfbEntry stream;
    stream.name = QStringLiteral("Workbook");
    stream.data = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    cf.root.children.push_back(stream);
    try {
        xls::Workbook wb = xls::Workbook::fromBytes(cf.serialize());
        for (int i = 0; i < wb.sheetCount(); ++i) {
            xls::Sheet& s = wb.sheet(i);
            if (!s.isWorksheet())
                continue;
            const int rows = std::min(s.rowCount(), 64), cols = std::min(s.colCount(), 32);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c)
                    (void)s.text(r, c);
            if (s.rowCount() < 60000) {
                s.insertRowCopies(1, 2, 1, 3);
                s.deleteRows(2, 2);
            }
        }
        xls::Workbook::fromBytes(wb.toBytes());
    } catch (const xls::Error&) {
    }
    return 0;
}
