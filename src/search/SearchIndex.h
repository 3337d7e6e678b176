#pragma once
// The search of the requests of one data folder: every word typed must stand
// at the start of a word of some searched text of the request (SearchFields),
// without regard to case and diacritics; the requests found come best first.
//
// What it keeps between searches follows the engine's rule for kept copies
// (db/TableStamp.h): before each search the four tables are stamped, and the
// kept copy answers only while every table is as it was read and had settled
// before the read. Otherwise the tables are read again, under the folder's
// group read lock, and that read answers: a search never gives a request
// that is not on disk, nor misses one written by another workstation.
#include "platform/dbengine/KeptRead.h"
#include "search/SearchQuery.h"
#include "search/SearchResult.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace search {

struct IndexData;

class SearchIndex {
public:
    explicit SearchIndex(QString dataFolder);
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // The requests that match every word of `query`, best first; none for a
    // query without words. Throws os::Failure when a table cannot be read.
    std::vector<SearchHit> find(const SearchQuery& query);

    // How long a table must have stood unchanged before its read may be
    // kept (db::kTrustSettleMs; tests shorten it instead of waiting).
    void setSettleMs(int ms) { settleMs_ = ms; }
    // Whether the last find read the tables rather than the kept copy.
    bool lastFindRead() const { return lastRead_; }
    // The bytes kept, and the requests they cover.
    size_t keptBytes() const;
    int requestCount() const;
    const QString& dataFolder() const { return folder_; }

private:
    void refresh();

    QString folder_;
    std::array<QString, 4> paths_;
    std::optional<db::KeptRead> tables_;
    std::unique_ptr<IndexData> data_;
    bool lastRead_ = false;
    int settleMs_ = db::kTrustSettleMs;
    std::vector<quint64> scratch_;
};

} // namespace search
