/*
 * Shows a small always-on-top bar during long work and keeps the form that was active behind it
 * disabled until the work ends. The methods that move the bar also process pending events, so it
 * repaints while the caller is still busy. Two ways of driving it share the one bar: setTotal with
 * advance counts steps and scales them to percent, while setMaximum with setPosition sets the bar
 * directly.
 */
#include "shared/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Contor"));
    setCursor(Qt::WaitCursor);
    setFixedSize(360, 90);

    auto* layout = new QVBoxLayout(this);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("Descr"));
    description_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(true);
    bar_->setFormat(QStringLiteral("%p%"));
    layout->addWidget(description_);
    layout->addWidget(bar_);
}

void ProgressWindow::showProgress()
{
    bar_->setValue(0);
    steps_ = 0;
    // Already shown: only the counts restart. Going on could replace remembered_ and lose the form
    // that hideProgress has to enable again.
    if (isVisible())
        return;
    QWidget* active = QApplication::activeWindow();
    if (active == this)
        active = nullptr;
    remembered_ = active;
    if (active) {
        active->setEnabled(false);
        active->setCursor(Qt::WaitCursor);
    }
    centreOnScreen();
    show();
    QApplication::processEvents();
}

void ProgressWindow::hideProgress()
{
    if (!isVisible())
        return;
    hide();
    // A QPointer, so a form destroyed during the work reads as null here.
    if (remembered_) {
        remembered_->setEnabled(true);
        remembered_->unsetCursor();
        if (remembered_->isVisible()) {
            remembered_->activateWindow();
            remembered_->setFocus();
        }
    }
    remembered_ = nullptr;
}

void ProgressWindow::setTotal(int n)
{
    if (n >= 100) {
        bar_->setMaximum(100);
        ratio_ = n / 100.0;
    } else {
        bar_->setMaximum(n);
        ratio_ = 1;
    }
}

void ProgressWindow::advance()
{
    ++steps_;
    if (ratio_ == 0)
        ratio_ = 1;
    // With 250 steps ratio_ is 2.5: step 1 rounds to 0 and leaves the bar alone, step 2 rounds to
    // 1 and moves it. A ratio of 1 skips this test.
    if (ratio_ != 1 && bar_->value() >= std::lround(steps_ / ratio_))
        return;
    bar_->setValue(bar_->value() + 1);
    QApplication::processEvents();
}

void ProgressWindow::setDescription(const QString& text)
{
    description_->setText(text);
}

void ProgressWindow::begin(const QString& description)
{
    description_->setText(description);
    showProgress();
}

void ProgressWindow::end()
{
    hideProgress();
}

void ProgressWindow::setMaximum(int maximum)
{
    bar_->setMaximum(maximum);
}

void ProgressWindow::setPosition(int position)
{
    bar_->setValue(position);
    QApplication::processEvents();
}

void ProgressWindow::keepAlive()
{
    QApplication::processEvents();
}

void ProgressWindow::centreOnScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}
