#include "search/SearchQuery.h"

#include "search/TextFold.h"

#include <algorithm>

namespace search {

SearchQuery SearchQuery::parse(const QString& typed)
{
    SearchQuery q;
    for (const Token& t : tokenize(typed)) {
        QueryWord w;
        w.folded = t.folded;
        const qsizetype after = t.start + t.length;
        const bool starred = after < typed.size() && typed.at(after) == QLatin1Char('*');
        w.prefix = !t.digits || starred;
        if (t.digits && !starred && t.folded.size() == 4) {
            const int y = std::stoi(t.folded);
            if (y >= kFirstYear && y <= kLastYear)
                w.year = y;
        }
        const auto same = [&](const QueryWord& o) { return o.folded == w.folded && o.prefix == w.prefix; };
        if (std::none_of(q.words.begin(), q.words.end(), same))
            q.words.push_back(std::move(w));
    }
    return q;
}

} // namespace search
