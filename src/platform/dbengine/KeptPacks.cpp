/*
 * Keeps packed copies of chosen fields for a few tables, the most recently used at the front. A
 * request is answered by a copy with the same path, field list and file state; failing that, a new
 * one is packed if the caller takes all rows and the file has settled. Copies are shared, so a
 * result can outlive the entry it came from.
 */
#include "platform/dbengine/KeptPacks.h"
#include "platform/dbengine/TableStamp.h"
#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace db {

namespace {

// A few lists of a few tables (the registry's list, the act numbers): each
// copy is a tenth of its table.
constexpr size_t kKept = 4;

bool fits(const FileStamp& kept, quint32 count, int headerLength, int recordLength, const TableData& t)
{
    return kept == t.stamp && count == t.header.recordCount && headerLength == t.header.headerLength
        && recordLength == t.header.recordLength;
}

} // namespace

std::shared_ptr<const PackedRows> KeptPacks::of(const TableData& t, const std::vector<int>& fields, bool all)
{
    if (!t.stamp.valid)
        return nullptr;
    std::unique_lock<std::mutex> guard(lock_);
    // The field list must match in order as well, because readers name a field by its place in it.
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.path == t.path && e.fields == fields; });
    if (it != entries_.end()) {
        if (fits(it->stamp, it->count, it->headerLength, it->recordLength, t)) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().rows;
        }
        entries_.erase(it);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    if (!all || t.stamp.modified > now - qint64(kTrustSettleMs) * 1000000)
        return nullptr;
    // Packing a big table takes time, so the lock is released meanwhile and other callers can
    // still fetch their copies.
    guard.unlock();
    std::vector<quint32> records(t.count());
    // Records 0 to count-1 in order make the row number equal the record number.
    std::iota(records.begin(), records.end(), 0u);
    auto rows = std::make_shared<const PackedRows>(t, fields, records);
    guard.lock();
    Entry e;
    e.path = t.path;
    e.fields = fields;
    e.stamp = t.stamp;
    e.count = t.header.recordCount;
    e.headerLength = t.header.headerLength;
    e.recordLength = t.header.recordLength;
    e.rows = rows;
    entries_.push_front(std::move(e));
    if (entries_.size() > kKept)
        entries_.pop_back();
    return rows;
}

} // namespace db
