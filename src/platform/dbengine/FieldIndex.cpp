/*
 * Answers which rows of a table hold a given number, from sorted key lists built on first use and
 * shared by the whole process under one lock. An entry is used only while the file's stamp and
 * layout match the caller's view; otherwise it is dropped and built again. When no index may be
 * used the call returns false and leaves the rows untouched.
 */
#include "platform/dbengine/FieldIndex.h"
#include <QDateTime>
#include <algorithm>
#include <list>
#include <mutex>

namespace db {

namespace {

// A change this recent may be followed by another one the file's times do
// not tell apart (network shares keep times to the second or two).
constexpr qint64 kSettleNs = qint64(3) * 1000000000;
constexpr size_t kKept = 16;

struct Entry {
    QString path;
    int field = -1;
    FileStamp stamp;
    quint32 count = 0;
    int headerLength = 0, recordLength = 0, offset = 0, width = 0;
    std::vector<std::pair<double, quint32>> keys;   // sorted by key, then row
};

std::mutex lock;
std::list<Entry> entries;   // most recently used first

bool sameFile(const Entry& e, const TableData& t, int field)
{
    // The field's place and width are compared too, since the keys were read from exactly those
    // bytes.
    const FieldDesc& f = t.header.fields[size_t(field)];
    return e.stamp == t.stamp && e.count == t.header.recordCount && e.headerLength == t.header.headerLength
        && e.recordLength == t.header.recordLength && e.offset == f.offset && e.width == f.width;
}

} // namespace

bool FieldIndex::rowsWith(const TableData& t, int field, double key, std::vector<quint32>& rows)
{
    if (!t.stamp.valid || field < 0 || size_t(field) >= t.header.fields.size())
        return false;
    const FieldDesc& f = t.header.fields[size_t(field)];
    if (f.type != 'N' && f.type != 'F')
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    // A file changed 2 seconds ago is refused, one changed 4 seconds ago is accepted; the later of
    // its two times decides.
    if (std::max(t.stamp.modified, t.stamp.changed) > now - kSettleNs)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.field == field && e.path == t.path; });
    if (it != entries.end() && !sameFile(*it, t, field)) {
        entries.erase(it);
        it = entries.end();
    }
    if (it == entries.end()) {
        Entry e;
        e.path = t.path;
        e.field = field;
        e.stamp = t.stamp;
        e.count = t.header.recordCount;
        e.headerLength = t.header.headerLength;
        e.recordLength = t.header.recordLength;
        e.offset = f.offset;
        e.width = f.width;
        e.keys.reserve(t.count());
        for (quint32 i = 0; i < t.count(); ++i) {
            double d;
            // A field that does not parse as a number gets no key, so its row is not found under
            // any number.
            if (parseNumberBytes(t.record(i) + f.offset, f.width, d))
                e.keys.emplace_back(d, i);
        }
        if (!std::is_sorted(e.keys.begin(), e.keys.end()))
            std::sort(e.keys.begin(), e.keys.end());
        entries.push_front(std::move(e));
        if (entries.size() > kKept)
            entries.pop_back();
        it = entries.begin();
    } else if (it != entries.begin()) {
        entries.splice(entries.begin(), entries, it);
        it = entries.begin();
    }
    // Row 0 is the lowest partner a key can have, so the search lands on the key's first pair.
    // With (5,2), (7,0), (7,4) and key 7 it starts at (7,0) and gives rows 0 and 4, in file order.
    auto lo = std::lower_bound(it->keys.begin(), it->keys.end(), std::make_pair(key, quint32(0)));
    rows.clear();
    for (; lo != it->keys.end() && lo->first == key; ++lo)
        rows.push_back(lo->second);
    // True with no rows means that no record holds the key.
    return true;
}

void FieldIndex::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    entries.clear();
}

} // namespace db
