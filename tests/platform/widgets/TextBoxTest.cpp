/*
 * Puts a multi-line box between two line edits, sends it simulated keys and checks after each step
 * where the focus is and what the box holds.
 */
#include "platform/widgets/TextBox.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// A keyboard user is never stuck in a multi-line box: Tab and Shift+Tab move
// on, Ctrl+Tab writes a tab, and a read-only box takes none.
TEST(TextBox, TabMovesTheFocusAndCtrlTabWritesATab)
{
    QDialog dialog;
    // Qt's tab order follows the order of creation, so before, box and after must be made in this
    // sequence.
    auto* before = new QLineEdit(&dialog);
    auto* box = new widgets::TextBox(&dialog);
    auto* after = new QLineEdit(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(box), static_cast<QWidget*>(after)})
        layout->addWidget(w);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("ab"));
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("c"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("ab\tc"));
    EXPECT_TRUE(box->hasFocus());

    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    box->setFocus();
    // Qt reports Shift+Tab as its own key, Backtab, with the Shift modifier.
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    // Neither of the two moves may have left a tab in the text.
    EXPECT_EQ(box->toPlainText(), QStringLiteral("ab\tc"));

    box->setReadOnly(true);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("ab\tc"));
}
