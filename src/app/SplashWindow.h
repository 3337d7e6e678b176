#pragma once
#include "app/StartupSequence.h"
#include "app/StartupView.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;
class Program;

// The splash: the program's first window. It runs the start-up sequence once,
// one second after it is shown, and ends the program when that is done.
class SplashWindow : public QDialog, private StartupView {
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 1000;

    SplashWindow(Program& program, StartupHooks hooks, QStringList arguments, QWidget* parent = nullptr);

    StartupSequence::Outcome outcome() const { return outcome_; }
    bool finished() const { return finished_; }

signals:
    void sequenceFinished(int exitCode);

public slots:
    // Runs the start-up sequence (the start timer's end).
    void runSequence();

protected:
    void showEvent(QShowEvent* event) override;
    // Until the sequence has handed over, Esc and close requests are ignored:
    // closing the splash would end the program in the middle of its start.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showStepText(const QString& text) override;
    void showProgress(int maximum, int position) override;
    void handOver() override;

    Program& program_;
    StartupHooks hooks_;
    QStringList arguments_;
    QLabel* stepText_;
    QProgressBar* progress_;
    QTimer* startTimer_;
    StartupSequence::Outcome outcome_ = StartupSequence::Outcome::Finished;
    bool finished_ = false;
    bool closable_ = false;
};
