#pragma once
// What a clerk typed into the search, as the words the index is asked for.
// Every character other than a letter, a digit or "*" separates words, so
// quotes, "%" and "_" are plain separators, never patterns.
#include "search/TextFold.h"

#include <QString>
#include <QStringView>
#include <string>
#include <vector>

namespace search {

struct QueryWord {
    std::string folded; // as TextFold folds it
    // A word of letters matches the beginning of a word of the text; a
    // number only the whole number, unless typed with "*" after it ("12*").
    bool prefix = true;
    // A number of four digits typed alone ("2024") also matches the year the
    // request came in; 0 for any other word.
    int year = 0;
    bool operator==(const QueryWord&) const = default;
};

struct SearchQuery {
    std::vector<QueryWord> words; // each once, in the order typed

    bool empty() const { return words.empty(); }
    static SearchQuery parse(const QString& typed);
};

// Whether `word` matches the word `token` of a stored text: the rule the
// index answers by, for showing where a request matched.
bool matches(const QueryWord& word, const Token& token);
// The words of `text` some word of `query` matches, where they stand; with
// `yearsOnly`, only the words that are a year typed alone (a date's year).
std::vector<Token> matchedWords(QStringView text, const SearchQuery& query, bool yearsOnly = false);

// The years a typed number may stand for.
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2100;

} // namespace search
