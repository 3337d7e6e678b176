/*
 * Turns the raw query string into a StatusQuery, or into nothing when any part of it is off.
 * parse() cuts the string into pairs, decodes each value to printable ASCII and only then checks
 * number, year and code. The helpers report failure as nullopt and parse() passes it on, so a
 * caller never sees a half-filled query.
 */
#include "status/StatusQuery.h"

#include "statuscode/CheckCode.h"

namespace status {

namespace {

// Longest value worth decoding: the number's ten digits, the code with its
// blanks and dashes, each maybe escaped.
constexpr qsizetype kMaxValue = 3 * 40;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded: "+" a blank, "%XY" a byte. Only ASCII
// can make a valid value, so anything decoding outside it is refused here.
std::optional<QByteArray> decoded(QByteArrayView v)
{
    if (v.size() > kMaxValue)
        return std::nullopt;
    QByteArray out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%') {
            // Both hex digits must lie inside the value: "%4" at the end is refused, "%41" gives
            // "A".
            if (i + 2 >= v.size())
                return std::nullopt;
            const int a = hexDigit(v[i + 1]), b = hexDigit(v[i + 2]);
            if (a < 0 || b < 0)
                return std::nullopt;
            // The decoded character is not interpreted again, so "%2B" (2 * 16 + 11 = 43) stays a
            // plus sign and does not become a blank.
            c = char(a * 16 + b);
            i += 2;
        }
        // Tested after decoding, so that "%0A" is refused just like a raw line feed.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return std::nullopt;
        out += c;
    }
    return out;
}

// The length is checked before the sum is built: ten digits reach at most 9,999,999,999, far
// inside qint64. Leading zeros count towards the length, and "007" gives 7.
std::optional<qint64> digits(const QByteArray& text, int most)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty() || t.size() > most)
        return std::nullopt;
    qint64 n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::optional<StatusQuery> StatusQuery::parse(const QByteArray& query)
{
    std::optional<QByteArray> nr, an, cod;
    // One trailing "&" is accepted, because the rest after it is empty and ends the loop. An empty
    // pair elsewhere, as in "&&", has no "=" and refuses the query.
    for (QByteArrayView rest = query; !rest.isEmpty();) {
        const qsizetype amp = rest.indexOf('&');
        const QByteArrayView pair = amp < 0 ? rest : rest.first(amp);
        rest = amp < 0 ? QByteArrayView() : rest.sliced(amp + 1);
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            return std::nullopt;
        const QByteArrayView key = pair.first(eq);
        std::optional<QByteArray>* slot = key == "nr" ? &nr : key == "an" ? &an : key == "cod" ? &cod : nullptr;
        // An unknown key and a repeated one are both refused. An empty value still fills its slot,
        // so "nr=&nr=5" counts as a repeat.
        if (!slot || slot->has_value())
            return std::nullopt;
        *slot = decoded(pair.sliced(eq + 1));
        if (!slot->has_value())
            return std::nullopt;
    }
    if (!nr || !an || !cod)
        return std::nullopt;
    const auto number = digits(*nr, 10);
    const auto year = digits(*an, 4);
    const auto code = statuscode::CheckCode::normalized(QString::fromLatin1(*cod));
    if (!number || *number < 1 || !year || *year < kFirstYear || *year > kLastYear || !code)
        return std::nullopt;
    StatusQuery q;
    q.number = *number;
    q.year = int(*year);
    q.code = *code;
    return q;
}

} // namespace status
