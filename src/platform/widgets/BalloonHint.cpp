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
constexpr int kArrow = 12;   // height of the pointer below the body
}

BalloonHint::BalloonHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    icon_ = new QLabel(this);
    title_ = new QLabel(this);
    text_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_->setWordWrap(true);
    auto* grid = new QGridLayout(this);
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

void BalloonHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(0.5, kArrow + 0.5, width() - 1.0, height() - kArrow - 1.0), 6, 6);
    QPainterPath arrow;
    const qreal ax = qBound(8, tip_.x() - x(), width() - 24);
    arrow.moveTo(ax, 0.5);
    arrow.lineTo(ax, kArrow + 1.0);
    arrow.lineTo(ax + 14, kArrow + 1.0);
    arrow.closeSubpath();
    p.setPen(QColor(0x76, 0x76, 0x76));
    p.setBrush(QColor(0xFF, 0xFF, 0xE1));
    p.drawPath(body.united(arrow));
}

} // namespace widgets
