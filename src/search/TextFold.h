#pragma once
// The one folding of the search, for the texts stored and the words typed
// alike: records hold "Ş" and "Ș", "s" and "S", cedilla and comma below, and
// a clerk types whichever his keyboard gives. Every letter goes to lower
// case without its diacritics (ă â → a, î → i, ș ş → s, ț ţ → t, é → e, ...).
#include <QStringView>
#include <string>
#include <vector>

namespace search {

// One word of a text, where it stands and how it reads folded.
struct Token {
    qsizetype start = 0;  // in the text, in UTF-16 code units
    qsizetype length = 0;
    std::string folded;   // UTF-8
    bool digits = false;  // a run of digits
};

// The words of `text`: runs of letters and runs of digits, so "nr.12A" gives
// "nr", "12" and "a". A combining mark stays with the letter before it and
// folds away; every other character separates words.
void tokenize(QStringView text, std::vector<Token>& out);
std::vector<Token> tokenize(QStringView text);

} // namespace search
