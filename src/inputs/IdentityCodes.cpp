/*
 * Checks personal numeric codes and fiscal codes by their control digit, and reads sex and birth
 * date out of the former. The functions keep no state and can be called in any order. cnpSex and
 * cnpNascutLa do not call cnpCorect, so they also answer for a half-typed or wrong code.
 */
#include "inputs/IdentityCodes.h"

namespace {

// True for an empty text, so callers test the length as well.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int digitAt(const QString& s, int i) { return s.at(i).unicode() - '0'; }

// Digits [from, from + 2) as a number, or -1 when they are not digits.
int twoDigits(const QString& s, int from)
{
    // mid() returns fewer characters near the end, hence the size test.
    const QString part = s.mid(from, 2);
    return part.size() == 2 && allDigits(part) ? part.toInt() : -1;
}

const QDate kZeroDate(1899, 12, 30);

} // namespace

bool cnpCorect(const QString& text, bool acceptEmpty)
{
    if (text.isEmpty())
        return acceptEmpty;
    if (text.size() != 13 || !allDigits(text))
        return false;
    const int first = digitAt(text, 0);
    int century;
    switch (first) {
    case 1: case 2: case 7: case 8: case 9: century = 1900; break;
    case 5: case 6: century = 2000; break;
    default: return false;
    }
    if (!QDate(century + twoDigits(text, 1), twoDigits(text, 3), twoDigits(text, 5)).isValid())
        return false;
    static const char weights[] = "279146358279";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digitAt(text, i) * (weights[i] - '0');
    // A remainder of 10 does not fit one digit and becomes 1: a sum of 98 gives 10, so the control
    // digit is 1.
    int control = sum % 11;
    if (control == 10)
        control = 1;
    return control == digitAt(text, 12);
}

QString cnpSex(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("masculin");
    const QChar c = text.at(0);
    return c == QLatin1Char('1') || c == QLatin1Char('5') || c == QLatin1Char('7') || c == QLatin1Char('9')
               ? QStringLiteral("masculin")
               : QStringLiteral("feminin");
}

QDate cnpNascutLa(const QString& text)
{
    // The day ends at index 6, so seven characters are needed: "5010203" gives 3 February 2001.
    // Shorter or non-digit text gives kZeroDate, an impossible date such as month 13 gives 1
    // January 1900.
    if (text.size() <= 6)
        return kZeroDate;
    const int yy = twoDigits(text, 1), mm = twoDigits(text, 3), dd = twoDigits(text, 5);
    if (yy < 0 || mm < 0 || dd < 0)
        return kZeroDate;
    const bool from2000 = text.at(0) == QLatin1Char('5') || text.at(0) == QLatin1Char('6');
    const QDate d((from2000 ? 2000 : 1900) + yy, mm, dd);
    return d.isValid() ? d : QDate(1900, 1, 1);
}

bool validCui(const QString& text)
{
    QString s = text.toUpper();
    s.remove(QLatin1Char(' '));
    if (s.size() < 3)
        return false;
    qsizetype lead = 0;
    while (lead < s.size() && !(s.at(lead) >= QLatin1Char('0') && s.at(lead) <= QLatin1Char('9')))
        ++lead;
    s = s.mid(lead);
    if (!allDigits(s) || s.size() < 3 || s.size() > 10)
        return false;
    // Zeros on the left line the digits up with the weights. "RO 124" becomes "0000000124": the
    // sum is 1*3 + 2*2 = 7, 70 % 11 = 4, which matches the last digit. A remainder of 10 counts as
    // 0.
    s = s.rightJustified(10, QLatin1Char('0'));
    static const char weights[] = "753217532";
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digitAt(s, i) * (weights[i] - '0');
    return (sum * 10) % 11 % 10 == digitAt(s, 9);
}
