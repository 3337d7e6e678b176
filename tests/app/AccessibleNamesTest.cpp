// Every control of every window of the program has a name a screen reader
// can say: its hint, its caption or the label that names it.
#include "admin/TownHall.h"
#include "platform/widgets/AccessibleNames.h"
#include "app/ProgramWindows.h"
#include "support/AccessibleControls.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(AccessibleNames, EveryControlOfEveryWindowHasOne)
{
    Sandbox box;
    widgets::nameControlsWhenShown(*qApp);
    admin::TownHall townHall(box.program());
    ProgramWindows windows(box.program(), townHall);
    int checked = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->parentWidget() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        window->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(unnamedControls(window), QStringList()) << window->objectName().toStdString();
        checked += controlCount(window);
        window->hide();
    }
    EXPECT_GT(checked, 100);   // the windows were there to look at
}
