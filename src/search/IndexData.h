#pragma once
// What the search keeps of a data folder: every folded word of the searched
// texts once, in byte order, each with the requests it stands in and in
// which fields. Compact enough for a million requests: a request is an
// ordinal (its place by IDCERERE), and a word's requests are a run of bytes,
// each entry the step from the previous ordinal and, only where it differs
// from the previous entry's, the field set (by its number in `fieldSets`).
#include <QtGlobal>
#include <string_view>
#include <vector>

namespace search {

struct IndexData {
    std::vector<qint64> ids;      // by ordinal, ascending
    std::vector<qint32> days;     // DATACERE as a Julian day; 0 for none
    std::vector<quint16> years;   // DATACERE's year; 0 for none

    std::vector<char> words;          // the folded words, one after another
    std::vector<quint32> wordStart;   // word i is [wordStart[i], wordStart[i+1])
    std::vector<quint32> entryStart;  // its entries are [entryStart[i], entryStart[i+1]) of `entries`
    std::vector<quint8> entries;
    std::vector<quint64> fieldSets;

    size_t wordCount() const { return wordStart.empty() ? 0 : wordStart.size() - 1; }
    std::string_view word(size_t i) const
    {
        return {words.data() + wordStart[i], size_t(wordStart[i + 1] - wordStart[i])};
    }
    size_t bytes() const;

    // Calls f(ordinal, fields) for every entry of word i, in ordinal order.
    template <typename F>
    void forEachEntry(size_t i, F&& f) const
    {
        const quint8* p = entries.data() + entryStart[i];
        const quint8* end = entries.data() + entryStart[i + 1];
        qint64 ordinal = -1;
        quint64 fields = 0;
        while (p < end) {
            quint64 v = readVarint(p);
            ordinal += qint64(v >> 1) + 1;
            if (v & 1)
                fields = fieldSets[size_t(readVarint(p))];
            f(quint32(ordinal), fields);
        }
    }

    static quint64 readVarint(const quint8*& p)
    {
        quint64 v = 0;
        int shift = 0;
        while (*p & 0x80) {
            v |= quint64(*p++ & 0x7F) << shift;
            shift += 7;
        }
        v |= quint64(*p++) << shift;
        return v;
    }
    static void writeVarint(std::vector<quint8>& out, quint64 v)
    {
        while (v >= 0x80) {
            out.push_back(quint8(v | 0x80));
            v >>= 7;
        }
        out.push_back(quint8(v));
    }
};

} // namespace search
