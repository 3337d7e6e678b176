#pragma once
// The requests a search found, best first, and the order that makes them so.
#include <QtGlobal>
#include <vector>

namespace search {

struct SearchHit {
    qint64 id = 0;       // IDCERERE
    quint64 fields = 0;  // the fields any word matched in (SearchFields)
};

// How well one request matched: for each rank, from numbers down to
// addresses, how many words matched at best in a field of that rank;
// compared in that order, so one word in a number outranks two words in the
// applicant. Built word by word.
class MatchRank {
public:
    void addWord(quint64 fieldsOfWord);
    // Greater is better.
    quint32 key() const { return key_; }

private:
    quint32 key_ = 0;
};

// The order of the list: the better match first, then the newer request
// (later DATACERE, then higher IDCERERE). `day` is a Julian day, 0 for none.
quint64 orderKey(const MatchRank& rank, qint64 day, quint32 ordinal);

} // namespace search
