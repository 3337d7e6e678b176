#pragma once
#include "platform/os/ProgressPort.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The progress window of long operations: borderless, on top, centred, with
// the hourglass cursor. The caller sets the description before showing it.
// The run names it as its progress port (Program::progress()).
//
//   ProgressWindow c;
//   c.setDescription("Salvez datele...");
//   c.showProgress(); c.setTotal(rows);
//   for (...) { ...; c.advance(); }
//   c.hideProgress();
class ProgressWindow : public QWidget, public ProgressPort {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    // The text above the bar; set before the window is shown.
    void setDescription(const QString& text);

    // bar_ and step counter back to 0; shows the window unless it is shown
    // already, disabling the active form behind it.
    void showProgress();
    // Hides the window and gives the remembered form back its input and cursor.
    void hideProgress();
    // n of 100 or more: 100 steps of n / 100 each; fewer: n steps of 1.
    void setTotal(int n);
    // One step of the work; the bar moves only when the work has caught up
    // with the next percent, and then pending window messages are processed.
    void advance();

    int stepCounter() const { return steps_; }
    double stepRatio() const { return ratio_; }

    // ProgressPort, for the services.
    void begin(const QString& description) override;
    void end() override;
    void setMaximum(int maximum) override;
    void setPosition(int position) override;
    void keepAlive() override;

private:
    void centreOnScreen();

    QLabel* description_ = nullptr;
    QProgressBar* bar_ = nullptr;
    int steps_ = 0;
    double ratio_ = 0;
    QPointer<QWidget> remembered_;
};
