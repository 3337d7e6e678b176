// Any bytes as a compound file: a clear error or a tree that writes and reads back.
#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsError.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    xls::CompoundFile cf;
    try {
        cf = xls::CompoundFile::parse(bytes);
    } catch (const xls::Error&) {
        return 0;
    }
    // What was read must write back to a file that reads the same.
    const xls::CompoundFile again = xls::CompoundFile::parse(cf.serialize());
    if (again.root.children.size() != cf.root.children.size())
        std::abort();
    return 0;
}
