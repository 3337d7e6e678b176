/*
 * Paints a stepped gradient from right to left, one filled rectangle per band.
 */
#include "platform/widgets/GradientPanel.h"

#include <QPainter>

namespace widgets {

GradientPanel::GradientPanel(QWidget* parent) : QWidget(parent)
{
    // The bands cover the whole panel, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::setColors(const QColor& from, const QColor& to)
{
    from_ = from;
    to_ = to;
    update();
}

void GradientPanel::setSteps(int steps)
{
    steps_ = qMax(1, steps);
    update();
}

QColor GradientPanel::bandColor(const QColor& from, const QColor& to, int i, int steps)
{
    // A single band would divide by zero below.
    if (steps <= 1)
        return from;
    auto mix = [&](int a, int b) { return a + (b - a) * i / (steps - 1); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    for (int i = 0; i < steps_; ++i) {
        // Each band's left edge is the next one's right edge, so rounding leaves no gaps: 100
        // pixels in 3 bands split at 67 and 34.
        const int right = w - w * i / steps_;
        const int left = w - w * (i + 1) / steps_;
        p.fillRect(QRect(left, 0, right - left, height()), bandColor(from_, to_, i, steps_));
    }
}

} // namespace widgets
