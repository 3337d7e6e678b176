#include "platform/widgets/BalloonHint.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>

namespace widgets {

namespace {
constexpr int kArrow = 12;   // the shortest pointer above the body
constexpr int kClearance = 3;  // between the control's lower edge and the body
}

BalloonHint::BalloonHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // Shaped by a mask, not by a translucent background: without a
    // compositor a translucent window is drawn with a black strip.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    icon_ = new QLabel(this);
    title_ = new QLabel(this);
    text_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_->setWordWrap(true);
    grid_ = new QGridLayout(this);
    QGridLayout* grid = grid_;
    grid->setContentsMargins(10, 8 + kArrow, 10, 8);
    grid->addWidget(icon_, 0, 0, Qt::AlignTop);
    grid->addWidget(title_, 0, 1);
    grid->addWidget(text_, 1, 1);
    grid->setColumnStretch(1, 1);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

QString BalloonHint::title() const { return title_->text(); }
QString BalloonHint::text() const { return text_->text(); }

void BalloonHint::showAt(QWidget* control, const QPoint& spot, const QString& title, const QString& text, Icon icon,
                         int width, int hideAfterMs, int fadeInMs)
{
    control_ = control;
    const QStyle::StandardPixmap pix = icon == Icon::Error     ? QStyle::SP_MessageBoxCritical
                                       : icon == Icon::Warning ? QStyle::SP_MessageBoxWarning
                                                               : QStyle::SP_MessageBoxInformation;
    icon_->setPixmap(style()->standardIcon(pix).pixmap(24, 24));
    title_->setText(title);
    text_->setText(text);
    // The pointer reaches down past the control, so the body never covers
    // the text the clerk typed there.
    arrow_ = control ? qMax(kArrow, control->height() - spot.y() + kClearance) : kArrow;
    grid_->setContentsMargins(10, 8 + arrow_, 10, 8);
    setFixedWidth(width);
    adjustSize();
    tip_ = control ? control->mapToGlobal(spot) : spot;
    // The balloon hangs below its tip, the pointer near its left edge.
    QPoint topLeft(tip_.x() - 20, tip_.y());
    if (const QScreen* screen = control ? control->screen() : QApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() - width)));
    }
    move(topLeft);
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    setWindowOpacity(0.0);
    show();
    raise();
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(fadeInMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    hideTimer_.start(hideAfterMs);
}

QPainterPath BalloonHint::outline() const
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0, arrow_, width(), height() - arrow_), 6, 6);
    QPainterPath pointer;
    const qreal ax = qBound(8, tip_.x() - x(), width() - 24);
    pointer.moveTo(ax, 0);
    pointer.lineTo(ax, arrow_ + 1.0);
    pointer.lineTo(ax + 14, arrow_ + 1.0);
    pointer.closeSubpath();
    return body.united(pointer);
}

void BalloonHint::paintEvent(QPaintEvent*)
{
    // The mask cuts the outer half of the pen: a one-pixel border remains.
    QPainter p(this);
    p.setPen(QPen(QColor(0x76, 0x76, 0x76), 2));
    p.setBrush(QColor(0xFF, 0xFF, 0xE1));
    p.drawPath(outline());
}

} // namespace widgets
