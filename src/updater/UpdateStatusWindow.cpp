#include "updater/UpdateStatusWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

UpdateStatusWindow::UpdateStatusWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus)
{
    // It tells how the check went while the clerk works in PRM2 (often while
    // typing the login): it must neither take the keyboard nor come to the
    // front of the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("ViewUp"));
    setWindowTitle(QStringLiteral("Actualizare"));
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("Descr"));
    statusText_->setWordWrap(true);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Bar"));
    progress_->setTextVisible(false);
    layout->addWidget(statusText_);
    layout->addWidget(progress_);
    closingTimer_ = new QTimer(this);
    closingTimer_->setObjectName(QStringLiteral("Closer"));
    closingTimer_->setInterval(kCloserMs);
}

void UpdateStatusWindow::showStatusWindow()
{
    if (isVisible())
        return;
    QRect area(0, 0, 1024, 768);
    if (const QScreen* s = QApplication::primaryScreen())
        area = s->availableGeometry();  // leaves out the taskbar
    const int left = area.x() + area.width() - kWidth - 1;
    const int top = area.y() + area.height() - kHeight - 1;
    setMinimumHeight(1);
    setGeometry(left, top, kWidth, 1);
    show();
    for (int h = 1; h <= kHeight; ++h) {
        setGeometry(left, top, kWidth, h);
        repaint();   // drawn at every step, whatever the X server keeps of it
        QElapsedTimer step;
        step.start();
        do {
            QApplication::processEvents();
            QThread::msleep(1);
        } while (step.elapsed() < 5);
    }
}

void UpdateStatusWindow::setStatusText(const QString& text) { statusText_->setText(text); }

QString UpdateStatusWindow::statusText() const { return statusText_->text(); }

void UpdateStatusWindow::setProgressMaximum(qint64 maximum)
{
    progress_->setMaximum(int(qMin<qint64>(maximum, std::numeric_limits<int>::max())));
}

void UpdateStatusWindow::setProgress(qint64 position)
{
    progress_->setValue(int(qMin<qint64>(position, progress_->maximum())));
}

void UpdateStatusWindow::advanceProgress()
{
    if (progress_->value() < progress_->maximum())
        progress_->setValue(progress_->value() + 1);
}
