// What a clerk types into the search box, and the words of the command line:
// any text gives words that are folded (no upper case, no Romanian
// diacritics), each matching itself as a stored word, and the parts of a
// text the words are shown in lie inside that text, in order, apart.
#include "search/SearchQuery.h"
#include "search/TextFold.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const search::SearchQuery query = search::SearchQuery::parse(text);
    for (const search::QueryWord& w : query.words) {
        if (w.folded.empty())
            std::abort();
        const QString folded = QString::fromStdString(w.folded);
        if (folded != folded.toLower() || folded.contains(QChar(0x0219)) || folded.contains(QChar(0x015F)) ||
            folded.contains(QChar(0x0103)) || folded.contains(QChar(0x00EE)))
            std::abort();
        if (w.year && (w.year < search::kFirstYear || w.year > search::kLastYear))
            std::abort();
        // The folding of a folded word is itself: stored and typed texts meet.
        const auto again = search::tokenize(folded);
        if (again.size() != 1 || again[0].folded != w.folded || !search::matches(w, again[0]))
            std::abort();
    }
    qsizetype end = 0;
    for (const search::Token& t : search::matchedWords(text, query)) {
        if (t.start < end || t.length <= 0 || t.start + t.length > text.size())
            std::abort();
        end = t.start + t.length;
    }
    return 0;
}
