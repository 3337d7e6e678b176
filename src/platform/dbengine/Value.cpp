/*
 * Converts the engine's values to and from text, dates, numbers and QVariant, and orders values of
 * different kinds. A value keeps its content in the member that fits its kind: text, num (for
 * booleans too) or day, a Julian day number.
 */
#include "platform/dbengine/Value.h"
#include <cmath>

namespace db {

Value Value::ofText(QString s)
{
    Value v;
    v.kind = Text;
    v.text = std::move(s);
    return v;
}


// An empty result has two meanings: blank text leaves *problem untouched, while a refused value
// fills it. The caller therefore needs *problem empty before the call.
std::optional<QDate> dateFieldValue(const Value& v, QString* problem)
{
    qint64 day = 0;
    if (v.kind == Value::Date) {
        day = v.day;
    } else if (v.kind == Value::Text) {
        if (v.text.trimmed().isEmpty())
            return std::nullopt;
        const QDate d = parseDateText(v.text);
        if (!d.isValid()) {
            *problem = QStringLiteral("\"%1\" nu este o data").arg(v.text);
            return std::nullopt;
        }
        day = d.toJulianDay();
    } else {
        *problem = QStringLiteral("un numar nu poate fi scris intr-un camp data");
        return std::nullopt;
    }
    const QDate d = QDate::fromJulianDay(day);
    // Julian days reach beyond the four-digit years, so a day taken directly from a date value is
    // checked as well.
    if (d.year() < 1 || d.year() > 9999) {
        *problem = QStringLiteral("data este in afara domeniului");
        return std::nullopt;
    }
    return d;
}

QDate parseDateText(const QString& raw)
{
    const QString t = raw.trimmed();
    if (t.isEmpty())
        return {};
    // Tried from the strictest form on: "05.03.2024", then "5.3.2024", then "2024-03-05", all the
    // fifth of March.
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

bool parseNumberText(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // QString::toDouble is locale independent ("C"), which is what we want.
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

QString formatNumber(double n)
{
    // Whole numbers below 1e15 are exact in a double and fit a qint64, so they are printed without
    // a decimal point.
    if (n == std::floor(n) && std::fabs(n) < 1e15)
        return QString::number(static_cast<qint64>(n));
    QString s = QString::number(n, 'f', 10);
    // 2.5 is first "2.5000000000" and loses its trailing zeros. For a whole number from 1e15 up
    // the point stops the loop, so the zeros before it stay, and then the point itself goes.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString formatDate(qint64 julianDay)
{
    return QDate::fromJulianDay(julianDay).toString(QStringLiteral("dd.MM.yyyy"));
}

QString valueToText(const Value& v)
{
    switch (v.kind) {
    case Value::Null: return {};
    case Value::Text: return v.text;
    case Value::Number: return formatNumber(v.num);
    case Value::Date: return formatDate(v.day);
    case Value::Bool: return v.num != 0 ? QStringLiteral("T") : QStringLiteral("F");
    }
    return {};
}

int compareMixed(const Value& a, const Value& b)
{
    if (a.kind == Value::Null) return -1;
    if (b.kind == Value::Null) return 1;
    // Booleans keep 0 or another number in num, so they compare with numbers directly. Two other
    // kinds that differ are ordered by their place in the enum.
    if ((a.kind == Value::Number || a.kind == Value::Bool) && (b.kind == Value::Number || b.kind == Value::Bool))
        return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
    return a.kind < b.kind ? -1 : 1;
}

QVariant toVariant(const Value& v)
{
    switch (v.kind) {
    case Value::Null: return {};
    case Value::Text: return v.text;
    case Value::Number: return v.num;
    case Value::Date: return QDate::fromJulianDay(v.day);
    case Value::Bool: return v.num != 0;
    }
    return {};
}

} // namespace db
