// Any bytes as a backup archive: the reader must end in a clean failure or a
// complete read, never write past an entry's size, and accept only names
// that stay inside the target folder, hold no control character and never
// repeat an earlier one without regard to case.
#include "backup/ArchiveReader.h"
#include "platform/os/Failure.h"

#include <QBuffer>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    backup::ArchiveReader reader(in);
    try {
        QSet<QString> seen;
        const int count = reader.readCount();
        for (int i = 0; i < count; ++i) {
            const backup::ArchiveReader::Header h = reader.readHeader();
            if (!backup::ArchiveNames::safe(h.rawName) || h.name.contains(QLatin1Char('/')) ||
                std::any_of(h.name.begin(), h.name.end(), [](QChar c) { return c.unicode() < 0x20; }) ||
                seen.contains(h.name.toLower()))
                std::abort();
            seen.insert(h.name.toLower());
            qint64 written = 0;
            reader.readData(h.size, [&](const char*, qsizetype n) {
                written += n;
                if (written > h.size)
                    std::abort();
            });
            if (written != h.size)
                std::abort();
        }
        reader.finish();
    } catch (const os::Failure&) {
    }
    return 0;
}
