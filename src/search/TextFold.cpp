/*
 * Splits a text into words of letters or digits and folds each to plain lower-case UTF-8. tokenize
 * walks the UTF-16 text one code point at a time, asks for its kind and folded form, and grows or
 * closes the current token accordingly. Low code points are answered from a table filled by
 * classify, the others by classify itself, so both ways give the same result.
 */
#include "search/TextFold.h"

#include <QChar>
#include <QString>
#include <array>

namespace search {

namespace {

enum Kind : unsigned char { Separator, Letter, Digit, Mark };

struct Folded {
    Kind kind = Separator;
    char32_t to = 0; // the letter or digit it folds to
};

Folded classify(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
        return {Mark, 0};
    // Decimal digits of any script become ASCII digits, so numbers compare equal however they were
    // written.
    if (cat == QChar::Number_DecimalDigit)
        return {Digit, char32_t(U'0' + QChar::digitValue(c))};
    if (!QChar::isLetter(c))
        return {Separator, 0};
    // Down to the bare letter: a decomposition may itself decompose
    // ("ṩ" is "ṣ" and a dot, "ṣ" is "s" and a dot below), and lowering may
    // give a letter that does; a folded word folds to itself.
    char32_t base = c;
    // Each round lowers the letter and takes the first part of its canonical decomposition: "Ắ"
    // gives "ă", then "a", and the third round changes nothing and stops. The bound of 8 keeps the
    // loop finite whatever the character data holds.
    for (int step = 0; step < 8; ++step) {
        char32_t next = QChar::toLower(base);
        if (QChar::decompositionTag(next) == QChar::Canonical) {
            const QString parts = QChar::decomposition(next);
            if (!parts.isEmpty()) {
                const char32_t first = parts.at(0).isHighSurrogate() && parts.size() > 1
                                           ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
                                           : char32_t(parts.at(0).unicode());
                // A decomposition that doesn't start with a letter is passed over, so the result
                // of a letter stays a letter.
                if (QChar::isLetter(first))
                    next = QChar::toLower(first);
            }
        }
        if (next == base)
            break;
        base = next;
    }
    return {Letter, base};
}

// The letters of the Latin pages, looked up instead of decomposed: nearly
// every character of a record is one of them.
constexpr char32_t kTableSize = 0x0250;
const std::array<Folded, kTableSize>& latinTable()
{
    // Filled on the first call and only read afterwards; the language makes this initialisation
    // happen once even when threads meet here.
    static const std::array<Folded, kTableSize> table = [] {
        std::array<Folded, kTableSize> t{};
        for (char32_t c = 0; c < kTableSize; ++c)
            t[c] = classify(c);
        return t;
    }();
    return table;
}

// Encodes one code point in one to four bytes. "ß" (U+00DF) takes the second branch and gives C3
// 9F.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

void tokenize(QStringView text, std::vector<Token>& out)
{
    out.clear();
    const auto& table = latinTable();
    // Points into out, which may move its elements when it grows. That does no harm because
    // current is set anew at each emplace_back, the only place where out grows.
    Token* current = nullptr;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = text[i];
        char32_t c = ch.unicode();
        qsizetype width = 1;
        // A surrogate without its partner stays a single unit, is no letter, and so separates
        // words.
        if (ch.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(ch, text[i + 1]);
            width = 2;
        }
        const Folded f = c < kTableSize ? table[c] : classify(c);
        // A mark lengthens the token but adds nothing to folded: "s" followed by a combining comma
        // has length 2 and folds to "s". With no token open, a mark ends up in the last branch.
        if (f.kind == Mark && current) {
            current->length = i + width - current->start;
        } else if (f.kind == Letter || f.kind == Digit) {
            const bool digit = f.kind == Digit;
            // A change between letters and digits opens a new token without any separator, which
            // is how "12A" becomes two words.
            if (!current || current->digits != digit) {
                current = &out.emplace_back();
                current->start = i;
                current->digits = digit;
            }
            appendUtf8(current->folded, f.to);
            current->length = i + width - current->start;
        } else {
            current = nullptr;
        }
        i += width;
    }
}

std::vector<Token> tokenize(QStringView text)
{
    std::vector<Token> out;
    tokenize(text, out);
    return out;
}

} // namespace search
