/*
 * Puts a ProgressWindow over a plain form and drives its bar with setTotal and advance. The first
 * test follows one show and hide and looks at both the window and the form it blocks. The second
 * runs a table of totals through a single window, so each round relies on showProgress clearing
 * the bar and the step counter left by the round before.
 */
#include "shared/ProgressWindow.h"
#include "support/FormTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(ProgressWindow, ShowDisablesTheActiveFormAndHideGivesItBack)
{
    QWidget form;
    form.show();
    // showProgress is expected to block whichever form is active, so the form has to be active
    // before the call.
    QApplication::setActiveWindow(&form);
    ProgressWindow c;
    EXPECT_TRUE(c.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(c.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(c.cursor().shape(), Qt::WaitCursor);

    control<QLabel>(c, "Descr")->setText("Salvez datele...");
    // A bar away from 0 gives the check after showProgress something to prove.
    control<QProgressBar>(c, "Bar")->setValue(40);
    c.showProgress();
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(control<QProgressBar>(c, "Bar")->value(), 0);
    EXPECT_FALSE(form.isEnabled());
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);

    control<QProgressBar>(c, "Bar")->setValue(3);
    c.showProgress();   // already shown: only the bar starts again
    EXPECT_EQ(control<QProgressBar>(c, "Bar")->value(), 0);

    c.hideProgress();
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    c.hideProgress();   // hidden already: harmless
}

TEST(ProgressWindow, StepRatioRule)
{
    struct Case { int total; int advances; int maximum; int position; double ratio; };
    // Up to a total of 100 the bar moves one position per advance. Above that the ratio is total /
    // 100 and the position is advances / ratio, rounded: 250 gives 2.5, so 125 advances stand at
    // 50.
    const Case cases[] = {
        {0, 2, 0, 2, 1},         // no total yet: a ratio of 0 counts as 1
        {5, 3, 5, 3, 1},
        {99, 99, 99, 99, 1},
        {100, 37, 100, 37, 1},
        {250, 1, 100, 0, 2.5},   // 1 / 2.5 rounds to 0: the bar waits
        {250, 2, 100, 1, 2.5},   // 2 / 2.5 rounds to 1
        {250, 125, 100, 50, 2.5},
        {250, 250, 100, 100, 2.5},
        {1000, 14, 100, 1, 10},
        {1000, 15, 100, 2, 10},  // 1.5 rounds up
    };
    ProgressWindow c;
    for (const Case& k : cases) {
        c.showProgress();
        if (k.total > 0)
            c.setTotal(k.total);
        for (int i = 0; i < k.advances; ++i)
            c.advance();
        if (k.total > 0) {
            EXPECT_EQ(control<QProgressBar>(c, "Bar")->maximum(), k.maximum) << k.total;
            EXPECT_DOUBLE_EQ(c.stepRatio(), k.ratio) << k.total;
        }
        EXPECT_EQ(control<QProgressBar>(c, "Bar")->value(), k.position) << k.total << " / " << k.advances;
        // The counter holds the advances themselves, not bar positions: after 1 of 250 it is 1
        // while the bar is still at 0.
        EXPECT_EQ(c.stepCounter(), k.advances);
        c.hideProgress();
    }
}
