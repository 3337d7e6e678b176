// Any bytes as a backup archive: the reader must end in a clean failure or a
// complete read, never write past an entry's size, and accept only names
// that stay inside the target folder.
#include "backup/ArchiveReader.h"
#include "platform/os/Failure.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    backup::ArchiveReader reader(in);
    try {
        const int count = reader.readCount();
        for (int i = 0; i < count; ++i) {
            const backup::ArchiveReader::Header h = reader.readHeader();
            if (!backup::ArchiveReader::safeName(h.rawName) || h.name.contains(QLatin1Char('/')))
                std::abort();
            qint64 written = 0;
            reader.readData(h.size, [&](const char*, qsizetype n) {
                written += n;
                if (written > h.size)
                    std::abort();
            });
            if (written != h.size)
                std::abort();
        }
    } catch (const os::Failure&) {
    }
    return 0;
}
