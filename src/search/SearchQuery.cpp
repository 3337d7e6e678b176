/*
 * Turns typed text into query words and tells which words of a stored text they match. Both sides
 * go through tokenize, so they are folded alike and can be compared byte by byte.
 */
#include "search/SearchQuery.h"

#include "search/TextFold.h"

#include <algorithm>
#include <string_view>

namespace search {

SearchQuery SearchQuery::parse(const QString& typed)
{
    SearchQuery q;
    for (const Token& t : tokenize(typed)) {
        QueryWord w;
        w.folded = t.folded;
        // tokenize drops the star as a separator, so it is looked up in the typed text right
        // behind the word; "12 *" doesn't count as starred.
        const qsizetype after = t.start + t.length;
        const bool starred = after < typed.size() && typed.at(after) == QLatin1Char('*');
        w.prefix = !t.digits || starred;
        // Folded digits are ASCII, so size 4 means four digits and stoi can't overflow. "2024"
        // gets a year, "2024*" and "1850" don't.
        if (t.digits && !starred && t.folded.size() == 4) {
            const int y = std::stoi(t.folded);
            if (y >= kFirstYear && y <= kLastYear)
                w.year = y;
        }
        // year needs no comparing, since it follows from the folded text and prefix.
        const auto same = [&](const QueryWord& o) { return o.folded == w.folded && o.prefix == w.prefix; };
        if (std::none_of(q.words.begin(), q.words.end(), same))
            q.words.push_back(std::move(w));
    }
    return q;
}

bool matches(const QueryWord& word, const Token& token)
{
    return word.prefix ? std::string_view(token.folded).starts_with(word.folded) : token.folded == word.folded;
}

std::vector<Token> matchedWords(QStringView text, const SearchQuery& query, bool yearsOnly)
{
    std::vector<Token> found;
    if (query.empty() || text.isEmpty())
        return found;
    for (Token& t : tokenize(text)) {
        const auto hit = [&](const QueryWord& w) { return (!yearsOnly || w.year) && matches(w, t); };
        if (std::any_of(query.words.begin(), query.words.end(), hit))
            found.push_back(std::move(t));
    }
    return found;
}

} // namespace search
