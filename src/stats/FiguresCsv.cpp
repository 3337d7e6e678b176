/*
 * Flattens the figures into long form: for one indicator after another, a line per month and type.
 * The series are chosen first, then `put` walks months and series and asks a small function for
 * the value.
 */
#include "stats/FiguresCsv.h"

#include <QStringList>

namespace stats {

namespace {

// Quotes a field only where a comma, quote or line feed requires it, and doubles inner quotes: a"b
// becomes "a""b". The copy is needed because replace() edits in place.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QByteArray figuresCsv(const OfficeFigures& figures)
{
    std::vector<const TypeFigures*> series;
    for (const TypeFigures& t : figures.types)
        series.push_back(&t);
    // A one-type report holds that type only: its "*" would repeat it.
    if (figures.type.isEmpty())
        series.push_back(&figures.all);

    QStringList lines{QStringLiteral("indicator,luna,tip,valoare")};
    // Twelve months with three types and "*" give 48 lines per indicator; no months leave just the
    // header line. Only the type is free text, so it alone goes through csvField.
    auto put = [&](const char* indicator, auto value) {
        for (size_t m = 0; m < figures.months.size(); ++m)
            for (const TypeFigures* t : series)
                lines << QStringList{QLatin1String(indicator), figures.months[m].toString(QStringLiteral("yyyy-MM")),
                                     csvField(t->tipcere), value(*t, m)}
                             .join(QLatin1Char(','));
    };
    put("inregistrate", [](const TypeFigures& t, size_t m) { return QString::number(t.registered[m]); });
    put("emise", [](const TypeFigures& t, size_t m) { return QString::number(t.issued[m]); });
    put("emise_inainte_de_cerere", [](const TypeFigures& t, size_t m) { return QString::number(t.datedBefore[m]); });
    put("zile_mediana", [](const TypeFigures& t, size_t m) { return daysText(t.medianDays[m]); });
    put("zile_p90", [](const TypeFigures& t, size_t m) { return daysText(t.p90Days[m]); });
    put("taxe", [](const TypeFigures& t, size_t m) { return leiText(t.feesBani[m]); });
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace stats
