#include "statswindow/StatsPalette.h"

#include <cmath>

namespace statspalette {

SeriesStyle seriesStyle(int i)
{
    // A dark solid, a light solid, a mid hatch and a light cross-hatch: four
    // looks a grey printer cannot merge.
    static const SeriesStyle kStyles[kSeriesStyles] = {
        {QColor(0x1b, 0x3f, 0x6b), Qt::SolidPattern, QColor(255, 255, 255)},
        {QColor(0xe6, 0x9f, 0x00), Qt::SolidPattern, QColor(0, 0, 0)},
        {QColor(0x2a, 0x7a, 0xb8), Qt::BDiagPattern, QColor(0, 0, 0)},
        {QColor(0x8a, 0x8a, 0x8a), Qt::DiagCrossPattern, QColor(0, 0, 0)},
    };
    return kStyles[((i % kSeriesStyles) + kSeriesStyles) % kSeriesStyles];
}

double luminance(const QColor& c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace statspalette
