/*
 * Works out the figures a second time with plain loops, independent of the stats code, for the
 * tests to compare against. csv builds the expected map from the rows, and parsed brings real CSV
 * output into the same shape. Values are compared as text, so days and lei have to format exactly
 * as the program does.
 */
#pragma once
// The figures of a StatsFolder worked out by the test's own counting over
// the rows it wrote, as the CSV lines "indicator,luna,tip" -> value.
#include "support/StatsFolder.h"

#include <QMap>
#include <QString>
#include <algorithm>

namespace expected {

// The order is relied on: index 0 is the certificate, 1 and 2 are the permits, here and in the
// tests that use this array.
inline const QString kStandard[3] = {"Certificat de urbanism", "Autorizatie de construire",
                                     "Autorizatie de desfiintare"};

// A whole number of days, or a half from the mean of two.
inline QString days(double d) { return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'f', 1); }

// The median and the 90th percentile: the smallest value that at least nine
// tenths of the values do not exceed.
inline QString median(std::vector<int> v)
{
    // No values give an empty text and not "0", which would read as documents issued on the day of
    // the request.
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return days(n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0);
}
inline QString p90(std::vector<int> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    // The values are sorted, so the first that passes is the smallest. Multiplying both sides
    // avoids fractions: with 1 to 11, the value 9 gives 90 against 99 and fails, and 10 gives 100
    // and is the answer.
    for (int x : v)
        if (10 * std::count_if(v.begin(), v.end(), [&](int y) { return y <= x; }) >= 9 * qint64(v.size()))
            return days(x);
    return {};
}
// 123405 gives "1234.05". Amounts are expected to be zero or more, as a negative one would carry
// its sign into the remainder too.
inline QString lei(qint64 bani) { return QString::asprintf("%lld.%02lld", bani / 100, bani % 100); }

inline bool isPermit(const QString& t) { return t == kStandard[1] || t == kStandard[2]; }

// `type` empty: every type, with a "*" line for all of them.
inline QMap<QString, QString> csv(const QVector<StatsRow>& rows, const QDate& from, const QDate& to,
                                  const QString& type)
{
    QStringList tips;
    if (!type.isEmpty()) {
        tips << type;
    } else {
        for (const QString& t : kStandard)
            tips << t;
        // Other types get lines only if a request or a receipt of theirs falls in the period,
        // while the three standard ones are listed even with no rows.
        QStringList others;
        for (const StatsRow& r : rows)
            if (!r.tipcere.isEmpty() && !tips.contains(r.tipcere) && !others.contains(r.tipcere) &&
                ((r.datacere.isValid() && r.datacere >= from && r.datacere <= to) ||
                 (r.chitdata.isValid() && r.chitdata >= from && r.chitdata <= to)))
                others << r.tipcere;
        others.sort();
        tips << others << QStringLiteral("*");
    }
    QMap<QString, QString> out;
    // Months start on the 1st even if the period does not, and `in` cuts them to it: 17.11.2025 to
    // 09.01.2026 gives three months, with November counted from the 17th.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1)) {
        const QDate end = m.addMonths(1).addDays(-1);
        auto in = [&](const QDate& d) { return d.isValid() && d >= m && d <= end && d >= from && d <= to; };
        for (const QString& tip : tips) {
            // "*" also takes in rows with an empty type, which have no line of their own.
            auto of = [&](const StatsRow& r) { return tip == QLatin1String("*") || r.tipcere == tip; };
            int registered = 0, issued = 0, before = 0;
            qint64 fees = 0;
            std::vector<int> took;
            for (const StatsRow& r : rows) {
                if (!of(r))
                    continue;
                // Each figure goes by its own date, so one row can count as registered in one
                // month, paid in another and issued in a third.
                registered += in(r.datacere);
                if (in(r.chitdata))
                    fees += r.taxaBani;
                const bool cu = r.tipcere == kStandard[0];
                // A type that is neither certificate nor permit gets an invalid date, which `in`
                // refuses, so it never counts as issued.
                const QDate doc = cu ? r.datacert : isPermit(r.tipcere) ? r.dataaut : QDate();
                const bool numbered = cu ? r.nrcert > 0 : !r.nraut.isEmpty() && r.nraut != QLatin1String("0");
                if (!in(doc) || !numbered)
                    continue;
                ++issued;
                // A document with no valid request date, or dated before it, is issued but adds no
                // days to the median and percentile. One from the same day adds 0.
                if (!r.datacere.isValid() || doc < r.datacere)
                    ++before;
                else
                    took.push_back(int(r.datacere.daysTo(doc)));
            }
            const QString key = QStringLiteral(",%1,%2").arg(m.toString(QStringLiteral("yyyy-MM")), tip);
            out[QStringLiteral("inregistrate") + key] = QString::number(registered);
            out[QStringLiteral("emise") + key] = QString::number(issued);
            out[QStringLiteral("emise_inainte_de_cerere") + key] = QString::number(before);
            out[QStringLiteral("zile_mediana") + key] = median(took);
            out[QStringLiteral("zile_p90") + key] = p90(took);
            out[QStringLiteral("taxe") + key] = lei(fees);
        }
    }
    return out;
}

// The CSV's lines in the same form; the header apart.
inline QMap<QString, QString> parsed(const QByteArray& csv, QString* header)
{
    QStringList lines = QString::fromUtf8(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    *header = lines.isEmpty() ? QString() : lines.takeFirst();
    QMap<QString, QString> out;
    for (const QString& l : lines) {
        // The value has no comma, so the last one on the line separates it from the key, whatever
        // the type's name contains.
        const qsizetype cut = l.lastIndexOf(QLatin1Char(','));
        out[l.left(cut)] = l.mid(cut + 1);
    }
    return out;
}

} // namespace expected
