#pragma once
// What a copy kept outside the engine (the search's index of the requests)
// checks before it answers for a table: the rule the engine's own kept
// indexes follow. A copy is trusted only for the file it was read from, in
// the state it was read in (device and inode, size, header, times of last
// modification and change), and never for a file changed within the last
// few seconds: a share that keeps times to a second or two may hold a second
// change in the same tick, unseen.
#include <QString>
#include <QtGlobal>

namespace db {

// How long after its last change a table is not trusted, in milliseconds.
inline constexpr int kTrustSettleMs = 3000;

struct TableStamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0, modified = 0, changed = 0; // nanoseconds since the epoch
    quint32 recordCount = 0;
    quint16 headerLength = 0, recordLength = 0;
    bool exists = false;
    bool operator==(const TableStamp&) const = default;
};

// The table file as it is now: its identity, size, times and the counts of
// its header. A file that cannot be read gives a stamp that does not exist.
TableStamp tableStamp(const QString& path);

// True when a copy read at `readAtMs` (milliseconds since the epoch) from a
// file in the state `stamp` may be kept: the file had settled by then.
bool settledWhenRead(const TableStamp& stamp, qint64 readAtMs, int settleMs = kTrustSettleMs);

} // namespace db
