// The update list reader on arbitrary answers of the update service: it must
// never crash, and the package name it lets through never leaves the folder.
#include "updater/UpdateList.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (qint64 installed : {qint64(0), qint64(30021)}) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        const updatelist::UpdateList list = updatelist::readUpdateList(in, QStringLiteral("35"), installed);
        const QString name = updatelist::packageName(list.fileAddress);
        if (!name.isEmpty() && (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                                name.contains(QLatin1String(".."))))
            std::abort();
        if (list.outcome != updatelist::UpdateAvailable && list.outcome != updatelist::UpToDate)
            std::abort();
        if (list.sizeBlocks && *list.sizeBlocks <= 0)
            std::abort();
    }
    return 0;
}
