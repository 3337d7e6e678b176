#include "storage/FieldIndex.h"
#include "platform/dbengine/TableStamp.h"
#include "storage/SharedWork.h"
#include <QDateTime>
#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

namespace db {

namespace {

// A change this recent may be followed by another one the file's time of
// modification does not tell apart (network shares keep times to the second
// or two); the time of change is compared too, and cannot be set back.
constexpr qint64 kSettleNs = qint64(kTrustSettleMs) * 1000000;
constexpr size_t kKept = 16;

} // namespace

struct FieldIndex::Entry {
    QString path;
    int field = -1;
    FileStamp stamp;
    quint32 count = 0;
    int headerLength = 0, recordLength = 0, offset = 0, width = 0;
    bool built = false;       // asked for once only: a statement run once scans
    std::vector<std::pair<double, quint32>> numbers;     // N, F: sorted by value, then row
    std::vector<std::pair<std::string, quint32>> texts;  // C: sorted by bytes, then row
};

namespace {

bool sameFile(const FieldIndex::Entry& e, const TableData& t, int field)
{
    const FieldDesc& f = t.header.fields[size_t(field)];
    return e.stamp == t.stamp && e.count == t.header.recordCount && e.headerLength == t.header.headerLength
        && e.recordLength == t.header.recordLength && e.offset == f.offset && e.width == f.width;
}

// The keys of every row, read by a few cores for a big table, in row order.
template <typename Key, typename Read>
std::vector<std::pair<Key, quint32>> keysOf(const TableData& t, const Read& read)
{
    using Keys = std::vector<std::pair<Key, quint32>>;
    auto parts = inRanges<Keys>(t.count(), size_t(t.count()) * size_t(t.header.recordLength), kSharedScanBytes,
                                [&](size_t first, size_t last, Keys& keys) {
        keys.reserve(last - first);
        Key k;
        for (size_t i = first; i < last; ++i)
            if (read(t.record(quint32(i)), k))
                keys.emplace_back(std::move(k), quint32(i));
    });
    Keys all = std::move(parts[0]);
    for (size_t p = 1; p < parts.size(); ++p)
        all.insert(all.end(), std::make_move_iterator(parts[p].begin()), std::make_move_iterator(parts[p].end()));
    if (!std::is_sorted(all.begin(), all.end()))
        std::sort(all.begin(), all.end());
    return all;
}

void build(FieldIndex::Entry& e, const TableData& t, const FieldDesc& f)
{
    if (f.type == 'C') {
        e.texts = keysOf<std::string>(t, [&](const char* rec, std::string& key) {
            const char* p = rec + f.offset;
            qsizetype n = trimBlankWords(p, f.width);
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
                --n;
            if (n == 0)
                return false;
            key.assign(p, size_t(n));
            return true;
        });
        return;
    }
    e.numbers = keysOf<double>(t, [&](const char* rec, double& key) { return numberKey(f, rec, key); });
}

template <typename Key, typename Stored>
void collect(const std::vector<std::pair<Stored, quint32>>& keys, const Key& key, std::vector<quint32>& rows)
{
    auto lo = std::lower_bound(keys.begin(), keys.end(), key,
                               [](const std::pair<Stored, quint32>& a, const Key& k) { return a.first < k; });
    rows.clear();
    for (; lo != keys.end() && lo->first == key; ++lo)
        rows.push_back(lo->second);
}

} // namespace

FieldIndex::FieldIndex() = default;
FieldIndex::~FieldIndex() = default;

// The index of the field for this view, built when there is none that fits;
// null when the file is too fresh to be trusted. Called with the lock held.
const FieldIndex::Entry* FieldIndex::indexFor(const TableData& t, int field, char type)
{
    if (!t.stamp.valid || field < 0 || size_t(field) >= t.header.fields.size())
        return nullptr;
    const FieldDesc& f = t.header.fields[size_t(field)];
    const bool numeric = f.type == 'N' || f.type == 'F';
    if (type == 'C' ? f.type != 'C' : (type == 'D' ? f.type != 'D' : !numeric))
        return nullptr;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    if (t.stamp.modified > now - kSettleNs)
        return nullptr;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.field == field && e.path == t.path; });
    if (it != entries_.end() && !sameFile(*it, t, field)) {
        entries_.erase(it);
        it = entries_.end();
    }
    // The first question only marks the field: building costs more than one
    // scan, which a process asking once (prm2-tool) would never win back.
    if (it == entries_.end()) {
        Entry e;
        e.path = t.path;
        e.field = field;
        e.stamp = t.stamp;
        e.count = t.header.recordCount;
        e.headerLength = t.header.headerLength;
        e.recordLength = t.header.recordLength;
        e.offset = f.offset;
        e.width = f.width;
        entries_.push_front(std::move(e));
        if (entries_.size() > kKept)
            entries_.pop_back();
        return nullptr;
    }
    if (it != entries_.begin())
        entries_.splice(entries_.begin(), entries_, it);
    Entry& e = entries_.front();
    if (!e.built) {
        build(e, t, f);
        e.built = true;
    }
    return &e;
}

bool FieldIndex::rowsWith(const TableData& t, int field, double key, std::vector<quint32>& rows)
{
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* e = indexFor(t, field, 'N');
    if (!e)
        return false;
    collect(e->numbers, key, rows);
    return true;
}

bool FieldIndex::rowsWith(const TableData& t, int field, const QByteArray& key, std::vector<quint32>& rows)
{
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* e = indexFor(t, field, 'C');
    if (!e)
        return false;
    collect(e->texts, std::string_view(key.constData(), size_t(key.size())), rows);
    return true;
}

bool FieldIndex::rowsBetween(const TableData& t, int field, double low, bool withLow, double high, bool withHigh,
                             std::vector<quint32>& rows)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (field < 0 || size_t(field) >= t.header.fields.size())
        return false;
    const Entry* e = indexFor(t, field, t.header.fields[size_t(field)].type == 'D' ? 'D' : 'N');
    if (!e)
        return false;
    const auto& keys = e->numbers;
    auto lo = std::lower_bound(keys.begin(), keys.end(), low, [](const std::pair<double, quint32>& a, double k) { return a.first < k; });
    rows.clear();
    for (; lo != keys.end() && (lo->first < high || (withHigh && lo->first == high)); ++lo)
        if (withLow || lo->first != low)
            rows.push_back(lo->second);
    std::sort(rows.begin(), rows.end());
    return true;
}

} // namespace db
