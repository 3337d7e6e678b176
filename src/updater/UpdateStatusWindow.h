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

    void setStatusText(const QString& text);
    QString statusText() const;
    // The bar counts the blocks of a download; it never goes past its end.
    void setProgressMaximum(qint64 maximum);
    void setProgress(qint64 position);
    void advanceProgress();
    // Closes the updater when it runs out, once the closing has started.
    QTimer* closingTimer() const { return closingTimer_; }

private:
    QLabel* statusText_;
    QProgressBar* progress_;
    QTimer* closingTimer_;
};
