#include "updater/UpdateStatusWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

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
    Descr = new QLabel(this);
    Descr->setObjectName(QStringLiteral("Descr"));
    Descr->setWordWrap(true);
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setTextVisible(false);
    layout->addWidget(Descr);
    layout->addWidget(Bar);
    Closer = new QTimer(this);
    Closer->setObjectName(QStringLiteral("Closer"));
    Closer->setInterval(kCloserMs);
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
