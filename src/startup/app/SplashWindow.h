#pragma once
#include "startup/app/StartupSequence.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class Program;

// The splash: the program's first window. It runs the start-up sequence once,
// one second after it is shown, and ends the program when that is done.
class SplashWindow : public QDialog {
    Q_OBJECT
public:
    SplashWindow(Program& program, StartupHooks hooks, QStringList arguments, QWidget* parent = nullptr);

    QLabel* Label2;
    QLabel* Ver1;
    QLabel* Label5;
    QProgressBar* Bar1;
    QTimer* Timer1;

    StartupSequence::Outcome outcome() const { return outcome_; }
    bool finished() const { return finished_; }

signals:
    void sequenceFinished(int exitCode);

public slots:
    void FormCreate();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    // Until the sequence has handed over, Esc and close requests are ignored:
    // closing the splash would end the program in the middle of its start.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void FormShow();

private:
    Program& program_;
    StartupHooks hooks_;
    QStringList arguments_;
    StartupSequence::Outcome outcome_ = StartupSequence::Outcome::Finished;
    bool finished_ = false;
    bool closable_ = false;
};
