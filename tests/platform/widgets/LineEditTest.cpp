#include "platform/widgets/LineEdit.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// A long text the program fills in opens at its start; while the clerk types,
// the caret stays where the typing is.
TEST(LineEdit, TextFilledByTheProgramIsShownFromItsStart)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* box = new widgets::LineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(box);
    box->setFixedWidth(60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    box->setText(QStringLiteral("Primaria Municipiului Sebes, judetul Alba"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->cursorPosition(), 0);

    box->setFocus();
    box->setText(QString());
    QTest::keyClicks(box, QStringLiteral("Sebes"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->cursorPosition(), 5);
    EXPECT_EQ(box->text(), QStringLiteral("Sebes"));
}
