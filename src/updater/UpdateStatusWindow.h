#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

// The updater's status window at the bottom right of the screen: what the
// check found and the download's progress. It owns the closing timer.
class UpdateStatusWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 76;
    static constexpr int kCloserMs = 4000;

    explicit UpdateStatusWindow(QWidget* parent = nullptr);

    // Places the window at the bottom right and lets it grow from 1 to 76
    // pixels, one pixel every 5 ms; a visible window stays as it is.
    void showStatusWindow();

    QLabel* Descr;
    QProgressBar* Bar;
    QTimer* Closer;
};
