// Every control of every window of the program has a name a screen reader
// can say: its caption, the label that names it or, without words, its hint.
#include "admin/TownHall.h"
#include "platform/widgets/AccessibleNames.h"
#include "app/ProgramWindows.h"
#include "support/AccessibleControls.h"
#include "support/Sandbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>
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

// What a clerk reads on a button is in the name a screen reader says for it
// (a clerk who speaks "Tipizate" finds "Tipizate"); its hint is the
// description, said after the name.
TEST(AccessibleNames, AButtonIsNamedByItsCaptionAndDescribedByItsHint)
{
    Sandbox box;
    widgets::nameControlsWhenShown(*qApp);
    admin::TownHall townHall(box.program());
    ProgramWindows windows(box.program(), townHall);
    int buttons = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->parentWidget() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        window->show();
        QCoreApplication::processEvents();
        for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            const QString caption = b->text().remove(QLatin1Char('&')).simplified();
            // "..." and "=" are glyphs, read by the hint that names them.
            const bool words = std::any_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.isLetter(); });
            if (!words || !b->isVisibleTo(window))
                continue;
            ++buttons;
            EXPECT_TRUE(b->accessibleName().contains(caption, Qt::CaseInsensitive))
                << window->objectName().toStdString() << "/" << b->objectName().toStdString() << ": "
                << b->accessibleName().toStdString();
            if (!b->toolTip().isEmpty() && b->toolTip() != b->accessibleName())
                EXPECT_EQ(b->accessibleDescription(), b->toolTip()) << b->objectName().toStdString();
        }
        window->hide();
    }
    EXPECT_GT(buttons, 30);
}
