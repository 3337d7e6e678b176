/*
 * Shows a button's hint by sending the help event by hand, then checks its text and colour and
 * measures against the real clock how long it stays.
 */
#include "platform/widgets/OfficeHints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

// A short hint is up for five seconds, not Qt's ten, and is white.
TEST(OfficeHints, AHintStaysUpFiveSeconds)
{
    widgets::useOfficeHints(*qApp);
    QPushButton button(QStringLiteral("Salvare"));
    button.setToolTip(QStringLiteral("Salvare sau restaurare date."));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
    // Sent straight to the button, so the test does not depend on the mouse or on the hover delay.
    QApplication::sendEvent(&button, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Salvare sau restaurare date."));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(Qt::white));
    QTest::qWait(4000);
    EXPECT_TRUE(QToolTip::isVisible());
    // The two looks fall about 4 and 6 seconds after the hint appeared, one second either side of
    // the five.
    QTest::qWait(2000);
    EXPECT_FALSE(QToolTip::isVisible());
}
