#pragma once
// One SQL value as the executor computes with it. Blank fields are Null.
#include <QDate>
#include <QString>
#include <optional>
#include <QVariant>

namespace db {

struct Value {
    enum Kind : unsigned char { Null, Text, Number, Date, Bool };
    Kind kind = Null;
    double num = 0;      // Number; Bool as 0/1
    qint64 day = 0;      // Date: Julian day number
    QString text;        // Text (fields come without their trailing blanks)

    static Value null() { return {}; }
    static Value ofText(QString s);
    static Value ofNumber(double n) { Value v; v.kind = Number; v.num = n; return v; }
    static Value ofDate(qint64 julianDay) { Value v; v.kind = Date; v.day = julianDay; return v; }
    static Value ofDate(const QDate& d) { return d.isValid() ? ofDate(d.toJulianDay()) : Value(); }
    static Value ofBool(bool b) { Value v; v.kind = Bool; v.num = b ? 1 : 0; return v; }

    bool isNull() const { return kind == Null; }
    bool truth() const { return kind == Bool ? num != 0 : (kind == Number ? num != 0 : false); }
};

// The value as callers read fields: NULL as an invalid QVariant.
QVariant toVariant(const Value& v);

// Text compares without its trailing blanks.
inline QStringView withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    const QChar* d = s.constData();
    while (n > 0 && d[n - 1] == QLatin1Char(' '))
        --n;
    return QStringView(d, n);
}

// "dd.MM.yyyy" (also d.M.yyyy and yyyy-MM-dd); an invalid QDate otherwise.
QDate parseDateText(const QString& text);
// The date a value is written as into a date field; nullopt for a blank, and
// for a text that is no date, a number or a year outside 1..9999, which set
// *problem to the reason.
std::optional<QDate> dateFieldValue(const Value& v, QString* problem);
// A decimal number with "." (blanks around allowed); false when it is not one.
bool parseNumberText(const QString& text, double& out);
// A number as a whole number, held within +-1e15 (days, positions, counts).
inline qint64 clampedWhole(double d)
{
    if (!(d == d)) return 0;   // NaN
    if (d > 1e15) return qint64(1e15);
    if (d < -1e15) return -qint64(1e15);
    return qint64(d);
}

// Numbers as the program writes them: "." and no needless decimals.
QString formatNumber(double n);
QString formatDate(qint64 julianDay);
// Text form of a value (dates dd.MM.yyyy, numbers with ".", Null empty).
QString valueToText(const Value& v);

// Ordering used by ORDER BY, DISTINCT and GROUP BY: Null first, then by
// kind; text compares by code unit, ignoring trailing blanks.
int compareMixed(const Value& a, const Value& b);
inline int compareForSort(const Value& a, const Value& b)
{
    if (a.kind == b.kind) {
        switch (a.kind) {
        case Value::Null: return 0;
        case Value::Text: {
            const int c = withoutTrailingBlanks(a.text).compare(withoutTrailingBlanks(b.text), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case Value::Date: return a.day < b.day ? -1 : (a.day > b.day ? 1 : 0);
        default: return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
        }
    }
    return compareMixed(a, b);
}

} // namespace db
