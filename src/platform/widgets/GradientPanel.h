#pragma once
#include <QColor>
#include <QWidget>

namespace widgets {

// A panel filled with a gradient of a fixed number of bands, drawn from the
// right edge (`from`) to the left edge (`to`).
class GradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit GradientPanel(QWidget* parent = nullptr);

    void setColors(const QColor& from, const QColor& to);
    QColor colorFrom() const { return from_; }
    QColor colorTo() const { return to_; }
    void setSteps(int steps);
    int steps() const { return steps_; }

    // Colour of band i (0 = rightmost) of `steps` bands.
    static QColor bandColor(const QColor& from, const QColor& to, int i, int steps);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor from_ = Qt::white;
    QColor to_ = Qt::black;
    int steps_ = 64;
};

} // namespace widgets
