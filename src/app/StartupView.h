#pragma once
#include <QString>

// What the start-up sequence shows while it runs: the splash window, or
// nothing at all (tests, the start-up bench).
class StartupView {
public:
    virtual ~StartupView() = default;

    // The step's text under the title; a null text leaves it as it is.
    virtual void showStepText(const QString& text) = 0;
    // The bar's end and position; a negative value leaves that one as it is.
    virtual void showProgress(int maximum, int position) = 0;
    // The sequence is about to show the main window: the view goes away.
    virtual void handOver() = 0;
};
