/*
 * Converts between Windows-1250 bytes and QString, one byte for each UTF-16 unit. Decoding indexes
 * kHigh directly, while encoding searches a sorted inverse of that table, built on first use.
 * toCp1250 and fitsCp1250 fold and search alike, so a text fits exactly when encoding it puts no
 * '?' in place of a character.
 */
#include "platform/os/Cp1250.h"

#include <algorithm>
#include <array>

namespace os {

namespace {

// Code points of the bytes 0x80 to 0xFF; U+FFFD marks the five unused bytes.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9
};

struct Reverse {
    // Sorted pairs for the characters above U+007F.
    std::array<std::pair<char16_t, unsigned char>, 128> pairs{};
    int count = 0;
    Reverse()
    {
        // Unused bytes are skipped, so 123 pairs are stored and U+FFFD itself is never found.
        for (int i = 0; i < 128; ++i)
            if (kHigh[size_t(i)] != 0xFFFD)
                pairs[size_t(count++)] = {kHigh[size_t(i)], static_cast<unsigned char>(0x80 + i)};
        // Sorts the filled part only; the zeroed tail would otherwise move to the front and push
        // real pairs past count.
        std::sort(pairs.begin(), pairs.begin() + count);
    }
    int find(char16_t c) const
    {
        auto end = pairs.begin() + count;
        // Stored bytes start at 0x80, so pairing c with 0 lands on the pair for c itself when
        // there is one.
        auto it = std::lower_bound(pairs.begin(), end, std::make_pair(c, static_cast<unsigned char>(0)));
        return (it != end && it->first == c) ? it->second : -1;
    }
};

const Reverse& reverse()
{
    static const Reverse r;
    return r;
}

// The code page has only the cedilla forms of the Romanian letters; the
// comma-below forms that keyboards type today are stored as those.
char16_t foldCommaBelow(char16_t c)
{
    switch (c) {
    case 0x0218: return 0x015E;
    case 0x0219: return 0x015F;
    case 0x021A: return 0x0162;
    case 0x021B: return 0x0163;
    default: return c;
    }
}

} // namespace

QString fromCp1250(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Byte 0xAA takes entry 42, U+015E. An unused byte such as 0x81 becomes U+FFFD, which
        // toCp1250 turns into '?', so it does not survive a round trip.
        o[i] = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

QString fromCp1250(const QByteArray& bytes) { return fromCp1250(bytes.constData(), bytes.size()); }

QByteArray toCp1250(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i].unicode();
        if (c < 0x80) {
            o[i] = char(c);
        } else {
            // U+0219 folds to U+015F and is stored as 0xBA, so it reads back in the cedilla form.
            const int b = reverse().find(foldCommaBelow(c));
            o[i] = b < 0 ? '?' : char(b);
        }
    }
    return out;
}

bool fitsCp1250(const QString& text)
{
    // True for empty text, and also for comma-below letters, although those change when read back.
    for (QChar ch : text)
        if (ch.unicode() >= 0x80 && reverse().find(foldCommaBelow(ch.unicode())) < 0)
            return false;
    return true;
}

} // namespace os
