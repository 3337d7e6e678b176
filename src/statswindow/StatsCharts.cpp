/*
 * Turns the office's figures into ready bar charts, one builder for each kind, chosen by build().
 * Each builder makes a chart, gives it the common look and title, fills styled bar sets, and hands
 * its series to axes(), which puts it in the chart and scales it. The series owns its sets and the
 * chart its series and axes, so the caller receives one object to own. A figure missing for a
 * month becomes a zero bar, so that bars and month captions keep the same positions.
 */
#include "statswindow/StatsCharts.h"

#include "statswindow/StatsPalette.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace statscharts {

namespace {

using stats::OfficeFigures;
using stats::TypeFigures;

// The set comes back without an owner; the caller must append it to a series, which then deletes
// it. The label colour suits numbers written inside the fill, so charts with numbers outside the
// bars set it again.
QBarSet* styledSet(const QString& name, int style)
{
    const statspalette::SeriesStyle s = statspalette::seriesStyle(style);
    auto* set = new QBarSet(name);
    set->setBrush(QBrush(s.fill, s.pattern));
    set->setPen(QPen(statspalette::kOutline, 1));
    set->setLabelColor(s.label);
    QFont f = set->labelFont();
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::PreferNoShaping);
    set->setLabelFont(f);
    return set;
}

// Black text on white, so every caption keeps the contrast of body text.
void plainLook(QChart& chart, const QString& title)
{
    chart.setTitle(title);
    chart.setTitleBrush(statspalette::kText);
    QFont t = chart.titleFont();
    t.setPixelSize(14);
    t.setBold(true);
    t.setStyleStrategy(QFont::PreferNoShaping);
    chart.setTitleFont(t);
    chart.setBackgroundBrush(statspalette::kPage);
    chart.setBackgroundRoundness(0);
    chart.setMargins(QMargins(4, 4, 4, 4));
    chart.legend()->setLabelColor(statspalette::kText);
    QFont l = chart.legend()->font();
    l.setPixelSize(11);
    // No ligatures: a printed PDF's captions are found as typed.
    l.setStyleStrategy(QFont::PreferNoShaping);
    chart.legend()->setFont(l);
    chart.legend()->setAlignment(Qt::AlignBottom);
    chart.setAnimationOptions(QChart::NoAnimation);
}

void plainAxis(QAbstractAxis& axis)
{
    axis.setLabelsBrush(statspalette::kText);
    QFont f = axis.labelsFont();
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::PreferNoShaping);
    axis.setLabelsFont(f);
    axis.setLinePenColor(statspalette::kText);
    axis.setGridLineColor(statspalette::kGrid);
}

// Categories along one side, a value axis along the other with room past
// the longest bar for its number.
void axes(QChart& chart, QAbstractBarSeries* series, const QStringList& categories, double most, bool horizontal,
          const QString& format)
{
    // The order matters: attachAxis works only once both the series and the axis belong to the
    // chart, so the series goes in first and the axes are attached last.
    chart.addSeries(series);
    auto* cat = new QBarCategoryAxis;
    cat->append(categories);
    auto* val = new QValueAxis;
    // A longest bar of 40 gives a range of 0 to 50 before the steps are rounded. With no figures
    // the range is 0 to 1, since 0 to 0 would leave nothing to draw a scale on.
    val->setRange(0, most > 0 ? most * 1.25 : 1);
    val->setLabelFormat(format);
    val->setTickCount(5);
    // Round steps (0, 100, 200 ...) instead of fractions of the longest bar.
    val->applyNiceNumbers();
    plainAxis(*cat);
    plainAxis(*val);
    chart.addAxis(cat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart.addAxis(val, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(cat);
    series->attachAxis(val);
}

QStringList monthCategories(const OfficeFigures& f)
{
    // Compares only the first and last month, so it relies on the months being in order. From
    // December 2025 to January 2026 the captions are "dec 2025" and "ian 2026". The year is needed
    // there because a category axis drops duplicate names, and a second "ian" would shift the
    // captions against the bars.
    const bool years = !f.months.empty() && f.months.front().year() != f.months.back().year();
    QStringList out;
    for (const QDate& m : f.months)
        out << stats::monthCaption(m, years);
    return out;
}

// Each of the program's types keeps its look whatever else is shown.
int typeStyle(const QString& tipcere)
{
    // The position in this list is the index of the palette style, and the match is exact. Any
    // other name gets 3, which registered() also reads as "not one of the three".
    static const QString kOrder[3] = {QStringLiteral("Certificat de urbanism"),
                                      QStringLiteral("Autorizatie de construire"),
                                      QStringLiteral("Autorizatie de desfiintare")};
    for (int i = 0; i < 3; ++i)
        if (tipcere == kOrder[i])
            return i;
    return 3;
}

// The figures a chart without a split by type is drawn from: the chosen type's when a type is set
// and has an entry, otherwise those of all types together. The test for an empty list also guards
// front().
const TypeFigures& shown(const OfficeFigures& f) { return f.type.isEmpty() || f.types.empty() ? f.all : f.types.front(); }

std::unique_ptr<QChart> registered(const OfficeFigures& f)
{
    auto chart = std::make_unique<QChart>();
    plainLook(*chart, title(Registered, f));
    auto* series = new QStackedBarSeries;
    // The program's three types each in their own look; any others together.
    std::vector<int> totals(f.months.size(), 0);
    // Made only when the first such type turns up, so the legend has no "Alte tipuri" entry when
    // there is nothing to put in it.
    QBarSet* others = nullptr;
    for (size_t t = 0; t < f.types.size(); ++t) {
        const TypeFigures& type = f.types[t];
        QBarSet* set = nullptr;
        // With a type chosen, even one outside the three keeps its own name in the legend instead
        // of being folded into "Alte tipuri".
        if (typeStyle(type.tipcere) < 3 || !f.type.isEmpty()) {
            set = styledSet(type.tipcere, typeStyle(type.tipcere));
            series->append(set);
            for (int v : type.registered)
                set->append(v);
        } else {
            if (!others) {
                others = styledSet(QStringLiteral("Alte tipuri"), 3);
                // Filled with a zero for each month first, because at() and replace() below need
                // an entry to work on.
                for (size_t m = 0; m < f.months.size(); ++m)
                    others->append(0);
                series->append(others);
            }
            // Adds month by month: two such types with 2 and 3 requests in March share one bar of
            // 5.
            for (size_t m = 0; m < f.months.size(); ++m)
                others->replace(qsizetype(m), others->at(qsizetype(m)) + type.registered[m]);
        }
        // Bars stand on each other, so the axis has to hold their sum. Types with 5, 3 and 2
        // requests in one month need room for 10, not for 5.
        for (size_t m = 0; m < f.months.size(); ++m)
            totals[m] += type.registered[m];
    }
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsCenter);
    series->setLabelsFormat(QStringLiteral("@value"));
    const int most = totals.empty() ? 0 : *std::max_element(totals.begin(), totals.end());
    axes(*chart, series, monthCategories(f), most, false, QStringLiteral("%d"));
    return chart;
}

std::unique_ptr<QChart> states(const OfficeFigures& f)
{
    auto chart = std::make_unique<QChart>();
    plainLook(*chart, title(States, f));
    const stats::StateCounts& s = shown(f).states;
    // Lying bars keep "peste termen" whole beside its bar; a horizontal
    // series draws its first category lowest, so "in lucru" comes last.
    auto* series = new QHorizontalBarSeries;
    QBarSet* set = styledSet(QStringLiteral("Cereri"), 0);
    // Same order as the category names passed to axes() below; the two lists are matched by
    // position and must change together.
    const QList<int> values{s.respinsa, s.aprobata, s.pastTerm, s.inLucru};
    for (int v : values)
        set->append(v);
    // The numbers stand outside the bars on the white page, where the white label colour of style
    // 0 would not show.
    set->setLabelColor(statspalette::kText);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->legend()->hide();
    axes(*chart, series,
         {QStringLiteral("respinsa"), QStringLiteral("aprobata"), QStringLiteral("peste termen"),
          QStringLiteral("in lucru")},
         *std::max_element(values.begin(), values.end()), true, QStringLiteral("%d"));
    return chart;
}

std::unique_ptr<QChart> days(const OfficeFigures& f)
{
    auto chart = std::make_unique<QChart>();
    plainLook(*chart, title(Days, f));
    const TypeFigures& t = shown(f);
    auto* series = new QBarSeries;
    QBarSet* median = styledSet(QStringLiteral("Mediana"), 0);
    QBarSet* p90 = styledSet(QStringLiteral("Percentila 90"), 1);
    double most = 0;
    for (size_t m = 0; m < f.months.size(); ++m) {
        // A month without a value still gets a bar of 0, since leaving it out would move the later
        // months one place to the left.
        median->append(t.medianDays[m].value_or(0));
        p90->append(t.p90Days[m].value_or(0));
        // The 90th percentile is never below the median of the same days, so it alone decides the
        // height of the axis.
        most = std::max(most, t.p90Days[m].value_or(0));
    }
    for (QBarSet* s : {median, p90}) {
        s->setLabelColor(statspalette::kText);
        series->append(s);
    }
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPrecision(4);
    axes(*chart, series, monthCategories(f), most, false, QStringLiteral("%d"));
    return chart;
}

std::unique_ptr<QChart> fees(const OfficeFigures& f)
{
    auto chart = std::make_unique<QChart>();
    plainLook(*chart, title(Fees, f));
    const TypeFigures& t = shown(f);
    auto* series = new QBarSeries;
    QBarSet* set = styledSet(QStringLiteral("Taxe (lei)"), 1);
    double most = 0;
    for (qint64 b : t.feesBani) {
        // Whole lei on the bars; the table keeps the bani.
        set->append(double((b + 50) / 100));
        most = std::max(most, double(b) / 100);
    }
    set->setLabelColor(statspalette::kText);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    // The default of six significant digits would not write a month's sum such as 1234567 lei in
    // full.
    series->setLabelsPrecision(12);
    // Upright numbers would run into each other over twelve narrow bars.
    series->setLabelsAngle(-90);
    chart->legend()->hide();
    // The upright numbers need more height than flat ones. A highest month of 1000 lei is passed
    // as 1300, and axes() stretches that to 1625 before rounding the steps.
    axes(*chart, series, monthCategories(f), most * 1.3, false, QStringLiteral("%.0f"));
    return chart;
}

std::unique_ptr<QChart> streets(const OfficeFigures& f)
{
    auto chart = std::make_unique<QChart>();
    plainLook(*chart, title(Streets, f));
    auto* series = new QHorizontalBarSeries;
    QBarSet* set = styledSet(QStringLiteral("Cereri"), 0);
    set->setLabelColor(statspalette::kText);
    QStringList names;
    int most = 0;
    // The busiest at the top: a horizontal series draws its first category lowest.
    for (auto it = f.streets.rbegin(); it != f.streets.rend(); ++it) {
        // A name of up to 32 characters stays whole; a longer one keeps its first 31 and an
        // ellipsis, so it takes 32 at most.
        names << (it->street.size() > 32 ? it->street.left(31) + QChar(0x2026) : it->street);
        set->append(it->requests);
        most = std::max(most, it->requests);
    }
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    chart->legend()->hide();
    axes(*chart, series, names, most, true, QStringLiteral("%d"));
    return chart;
}

} // namespace

const char* viewName(Chart chart)
{
    // In the order of the Chart enum, which is the index. A new chart needs a name here, a case in
    // title() and one in build().
    static const char* const kNames[kChartCount] = {"GraficInregistrate", "GraficStadiu", "GraficZile", "GraficTaxe",
                                                    "GraficStrazi"};
    return kNames[chart];
}

QString title(Chart chart, const stats::OfficeFigures& figures)
{
    switch (chart) {
    case Registered:
        return QStringLiteral("Cereri inregistrate pe luni");
    case States:
        return QStringLiteral("Stadiul cererilor inregistrate");
    case Days:
        return QStringLiteral("Zile de la inregistrare la act");
    case Fees:
        // The total comes from shown(), as the bars do, so the title and the chart speak of the
        // same type.
        return QStringLiteral("Taxe incasate pe luni: total %1 lei").arg(stats::leiText(shown(figures).feesBaniTotal));
    case Streets:
        return QStringLiteral("Strazile cu cele mai multe cereri");
    default:
        return {};
    }
}

// Returns an empty pointer for kChartCount, which is a count and not a chart; callers that loop
// over the charts stop below it.
std::unique_ptr<QChart> build(Chart chart, const stats::OfficeFigures& figures)
{
    switch (chart) {
    case Registered:
        return registered(figures);
    case States:
        return states(figures);
    case Days:
        return days(figures);
    case Fees:
        return fees(figures);
    case Streets:
        return streets(figures);
    default:
        return {};
    }
}

} // namespace statscharts
