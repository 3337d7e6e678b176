#pragma once
// What a clerk typed into the search, as the words the index is asked for.
// Every character other than a letter, a digit or "*" separates words, so
// quotes, "%" and "_" are plain separators, never patterns.
#include <QString>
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
};

struct SearchQuery {
    std::vector<QueryWord> words; // each once, in the order typed

    bool empty() const { return words.empty(); }
    static SearchQuery parse(const QString& typed);
};

// The years a typed number may stand for.
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2100;

} // namespace search
