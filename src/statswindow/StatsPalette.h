#pragma once
#include <QColor>
#include <Qt>

// The colours of the charts. Each series has a fill, a pattern and the
// colour of the numbers written on it: the numbers keep at least 4.5:1
// contrast (WCAG AA for text) against the fill and against the white page
// (a pattern leaves the page showing through), and the series stay apart on
// a grey printout by their grey level or their pattern. Every bar is drawn
// with a black outline, so even a light fill keeps its edge on white.
namespace statspalette {

struct SeriesStyle {
    QColor fill;
    Qt::BrushStyle pattern;
    QColor label;
};

constexpr int kSeriesStyles = 4;
// The style of series `i`; past the last they repeat.
SeriesStyle seriesStyle(int i);

inline const QColor kText{0, 0, 0};
inline const QColor kPage{255, 255, 255};
inline const QColor kOutline{0, 0, 0};
inline const QColor kGrid{200, 200, 200};

// The relative luminance of WCAG 2 (0 black to 1 white).
double luminance(const QColor& c);
// (L1 + 0.05) / (L2 + 0.05) of the lighter over the darker: 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

} // namespace statspalette
