/*
 * Takes a snapshot of a table file's identity, times and header counts, and decides whether a copy
 * was read long enough after the last change.
 */
#include "platform/dbengine/TableStamp.h"

#include "storage/TableFile.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace db {

TableStamp tableStamp(const QString& path)
{
    TableStamp s;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return s;
    // The stamp and the header come from the same descriptor, so they describe one file even if
    // another is renamed over the path meanwhile.
    const FileStamp file = stampOfOpenFile(fd);
    unsigned char head[12];
    const bool read = file.valid && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    ::close(fd);
    if (!read)
        return s;
    s.device = file.device;
    s.inode = file.inode;
    s.size = file.size;
    s.modified = file.modified;
    s.changed = file.changed;
    // dBASE: the record count at 4, the header and record lengths at 8 and 10, little-endian.
    s.recordCount = quint32(head[4]) | quint32(head[5]) << 8 | quint32(head[6]) << 16 | quint32(head[7]) << 24;
    s.headerLength = quint16(head[8] | head[9] << 8);
    s.recordLength = quint16(head[10] | head[11] << 8);
    s.exists = true;
    return s;
}

bool settledWhenRead(const TableStamp& stamp, qint64 readAtMs, int settleMs)
{
    if (!stamp.exists)
        return false;
    // Nanoseconds to milliseconds. With a settle time of 3000, a change at 10000 is settled for a
    // read at 13000, but not at 12999.
    const qint64 last = std::max(stamp.modified, stamp.changed) / 1000000;
    return last <= readAtMs - settleMs;
}

} // namespace db
