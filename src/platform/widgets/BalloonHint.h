#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPainterPath;

namespace widgets {

// A balloon tooltip pointing at a spot of a control: icon, bold title, text.
// It never takes the focus and never blocks; it hides itself after a while.
class BalloonHint : public QWidget {
    Q_OBJECT
public:
    explicit BalloonHint(QWidget* parent = nullptr);

    enum class Icon { Information, Warning, Error };

    // Shows the balloon with its tip at `spot` (in the control's coordinates).
    void showAt(QWidget* control, const QPoint& spot, const QString& title, const QString& text, Icon icon,
                int width, int hideAfterMs, int fadeInMs);

    QString title() const;
    QString text() const;
    QWidget* control() const { return control_; }
    QPoint tip() const { return tip_; }   // global position the balloon points at
    int hideAfter() const { return hideTimer_.interval(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The body and its pointer, in the balloon's coordinates.
    QPainterPath outline() const;
    QGridLayout* grid_;
    int arrow_ = 0;
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    QPointer<QWidget> control_;
    QPoint tip_;
    QTimer hideTimer_;
};

} // namespace widgets
