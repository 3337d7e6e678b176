/*
 * Sends simulated keys to a CnpEdit and checks the text, the caret and what the field derives from
 * the text. setText() prepares the starting state and can hold characters that typing refuses,
 * such as the minus in "12-3". Each test has its own widget, but the clipboard belongs to the
 * whole application, so the paste test fills it first.
 */
#include "inputs/CnpEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(CNPEdit, TypingDigitsOnly)
{
    CnpEdit edit;
    EXPECT_EQ(edit.maxLength(), 13);
    EXPECT_FALSE(edit.acceptGol());
    // Empty text is correct only while acceptGol is on, which is off by default.
    EXPECT_FALSE(edit.corect());
    edit.setAcceptGol(true);
    EXPECT_TRUE(edit.corect());

    // The letter, the minus and the space are dropped one by one, so 15 keys leave 12 digits.
    QTest::keyClicks(&edit, QStringLiteral("18a001-0122 114"));
    EXPECT_EQ(edit.text(), QStringLiteral("180010122114"));
    QTest::keyClick(&edit, Qt::Key_4, Qt::KeypadModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1800101221144"));
    EXPECT_TRUE(edit.corect());
    EXPECT_EQ(edit.sex(), QStringLiteral("masculin"));
    EXPECT_EQ(edit.nascutLa(), QDate(1980, 1, 1));
    QTest::keyClicks(&edit, QStringLiteral("9"));   // the maximum length is reached
    EXPECT_EQ(edit.text(), QStringLiteral("1800101221144"));
}

TEST(CNPEdit, ZeroIsReplacedAndEditingKeys)
{
    CnpEdit edit;
    edit.setText(QStringLiteral("0"));
    edit.setCursorPosition(1);
    QTest::keyClicks(&edit, QStringLiteral("6"));
    EXPECT_EQ(edit.text(), QStringLiteral("6"));

    edit.setText(QStringLiteral("12345"));
    // The caret is after the 2: Backspace removes the 2, then Delete removes the 3 that follows.
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("1345"));
    EXPECT_EQ(edit.cursorPosition(), 1);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("145"));
    EXPECT_EQ(edit.cursorPosition(), 1);
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("145"));
    edit.setSelection(1, 2);
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("19"));

    edit.setText(QStringLiteral("12-3"));
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, QStringLiteral("7"));   // before a minus sign nothing is typed
    EXPECT_EQ(edit.text(), QStringLiteral("12-3"));
}

TEST(CNPEdit, PasteAndCutHaveNoEffect)
{
    CnpEdit edit;
    edit.setText(QStringLiteral("123"));
    // Differs from the field's text, so a working cut would show as "123" on the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("456"));
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("456"));
}

} // namespace
