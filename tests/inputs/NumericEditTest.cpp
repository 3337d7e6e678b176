/*
 * Types, pastes and cuts in NumericEdit fields and compares the text that remains, then checks
 * value() and isValid(). The limits come from a NumericSpec in numericFields or from setMaskInt()
 * and setMaskZec(); without them any length is allowed. A refused edit must leave the text as it
 * was, so many cases expect their starting text back. The caret or selection is set after
 * setText(), because setText() resets both.
 */
#include "inputs/NumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Types `keys` at the caret; "<" stands for Backspace, "#" for Delete.
void type(NumericEdit& edit, const QString& keys)
{
    // Keys go one at a time, so each is judged against the text the previous one left, and a
    // refused key does not stop the rest.
    for (QChar c : keys) {
        if (c == QLatin1Char('<'))
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else if (c == QLatin1Char('#'))
            QTest::keyClick(&edit, Qt::Key_Delete);
        else
            QTest::keyClicks(&edit, QString(c));
    }
}

struct KeyCase {
    // Points to one of the shared specs in numericFields; the row does not own it.
    const NumericSpec* spec;
    const char* start;
    int caret;   // -1: at the end
    const char* keys;
    const char* expected;
};

TEST(NumericF, KeyHandling)
{
    using namespace numericFields;
    // In the first Vs row the caret stands before the 5 of 0.005: the 1 gives 0.0015 and the 2
    // gives 0.00125, five decimals, after which the next row refuses a sixth. Backspace may leave
    // a single leading 0, as in 105 to 05, but not two.
    const KeyCase cases[] = {
        {&Valoare, "", 0, "1234567890.12", "1234567890.12"},   // ten integer digits and two decimals
        {&Valoare, "1234567890.12", -1, "3", "1234567890.12"}, // a third decimal
        {&Valoare, "1234567890", -1, "1", "1234567890"},       // an eleventh integer digit
        {&Valoare, "12", 0, "-", "12"},                         // MaskInt above 0 forbids the minus
        {&Vs, "0.005", 4, "12", "0.00125"},
        {&Vs, "0.00125", -1, "5", "0.00125"},
        {&NrCere, "5", 0, "0", "5"},                            // a 0 in front of 5
        {&NrCere, "0", -1, "5", "5"},                           // a digit replaces a lone 0
        {&NrCere, "0", 0, "5", "5"},
        {&NrCere, "7", -1, "<", "0"},                           // Backspace on one digit
        {&NrCere, "75", -1, "<", "7"},
        {&NrCere, "75", 0, "<", "75"},
        {&NrCere, "100", 1, "<", "100"},                        // would leave "00"
        {&NrCere, "105", 1, "<", "05"},
        {&NrCere, "75", 0, "#", "75"},                          // Delete does nothing
        {&NrCere, "12", -1, ".", "12"},                         // no decimals allowed
        {&NrCere, "12", -1, "a+ ", "12"},
        {&AnCerere, "2026", -1, "1", "2026"},
        {&Sup, "12", -1, ".5.", "12.5"},                        // a second separator
        {&Sup, "125", 0, ".", "125"},                           // would give three decimals
        {&Sup, "0", -1, ".25", "0.25"},
        {&Sup, "1.5", 2, "0", "1.05"},                          // a 0 after the separator is fine
        {&Vs, "0", -1, ",01", "0.01"},                          // a typed comma is the separator
        {&Sup, "12", -1, ",5,", "12.5"},
        {&Taxa, "12", -1, ",50", "12.50"},
        {&NrCere, "12", -1, ",50", "1250"},                     // refused in a whole number: "," beeps
    };
    // A new field for each row, so no text, caret or limit carries over from the row before.
    for (const KeyCase& c : cases) {
        NumericEdit edit(*c.spec);
        edit.setText(QLatin1String(c.start));
        edit.setCursorPosition(c.caret < 0 ? int(edit.text().size()) : c.caret);
        type(edit, QLatin1String(c.keys));
        EXPECT_EQ(edit.text(), QLatin1String(c.expected)) << c.spec->name << " '" << c.start << "' + " << c.keys;
    }
}

TEST(NumericF, MinusSignWhenAllowed)
{
    NumericEdit edit;   // both masks 0: any length, minus allowed
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The caret is behind the initial 0. That 0 is not kept: the result is -12 and not 0-12 or
    // -012.
    edit.setCursorPosition(1);
    type(edit, QStringLiteral("-12"));
    EXPECT_EQ(edit.text(), QStringLiteral("-12"));
    edit.setCursorPosition(0);
    type(edit, QStringLiteral("5-"));   // nothing goes before the minus sign
    EXPECT_EQ(edit.text(), QStringLiteral("-12"));
    edit.setCursorPosition(1);
    type(edit, QStringLiteral("0"));    // no 0 in front of 1 after the minus
    EXPECT_EQ(edit.text(), QStringLiteral("-12"));
    // Between the 1 and the 2, where a minus sign is refused even though this field allows one in
    // front.
    edit.setCursorPosition(2);
    type(edit, QStringLiteral("-"));
    EXPECT_EQ(edit.text(), QStringLiteral("-12"));

    NumericEdit negative;
    // The negative mask allows the minus sign, and three integer digits fit. With one decimal
    // allowed, the last key of -123.45 is refused. The lone 0 disappears even though the caret
    // stands before it.
    negative.setMaskInt(-3);
    negative.setMaskZec(1);
    negative.setText(QStringLiteral("0"));
    negative.setCursorPosition(0);
    type(negative, QStringLiteral("-123.45"));
    EXPECT_EQ(negative.text(), QStringLiteral("-123.4"));
    EXPECT_DOUBLE_EQ(negative.value(), -123.4);
}

TEST(NumericF, SelectionIsReplacedOnlyByAnAcceptedKey)
{
    NumericEdit edit(numericFields::Taxa);
    edit.setText(QStringLiteral("250"));
    edit.selectAll();
    type(edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("250"));
    edit.selectAll();
    type(edit, QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("9"));
    edit.selectAll();
    // Deleting the whole text leaves 0, not an empty field.
    type(edit, QStringLiteral("<"));
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
}

TEST(NumericF, PasteAndCutKeepTheTextValid)
{
    NumericEdit edit(numericFields::Valoare);
    // A paste is accepted or refused as a whole: 12.345 is not shortened to 12.34.
    QApplication::clipboard()->setText(QStringLiteral("12.345"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));   // three decimals refused
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    QApplication::clipboard()->setText(QStringLiteral("1200.5"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1200.5"));
    // Back to a lone 0, which a paste replaces; otherwise the new number would be inserted into
    // 1200.5.
    edit.setText(QStringLiteral("0"));
    QApplication::clipboard()->setText(QStringLiteral("1200,75"));   // copied from a Romanian document
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1200.75"));

    edit.setText(QStringLiteral("100"));
    edit.setSelection(0, 1);   // cutting the 1 would leave "00"
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    // The arguments are start and length, so this selects both zeros. The cut is accepted because
    // 1 remains, and the zeros go to the clipboard.
    edit.setSelection(1, 2);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("00"));
}

TEST(NumericF, KeypadDigitsAndSeparator)
{
    NumericEdit edit(numericFields::Sup);
    // Behind the initial 0, which the 4 replaces. The keypad comma then arrives as a point.
    edit.setCursorPosition(1);
    QTest::keyClick(&edit, Qt::Key_4, Qt::KeypadModifier);
    QTest::keyClick(&edit, Qt::Key_Comma, Qt::KeypadModifier);
    QTest::keyClick(&edit, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("4.5"));
}

TEST(NumericF, EnteringSelectsTheWholeText)
{
    NumericEdit edit(numericFields::NrCere);
    edit.setText(QStringLiteral("125"));
    edit.show();
    edit.activateWindow();
    // Keyboard focus reaches a widget only in an active window, so without one the rest of the
    // test would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    // Waits up to 200 x 10 ms, two seconds, because the selection need not be there as soon as
    // setFocus() returns.
    for (int i = 0; i < 200 && edit.selectedText().isEmpty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("125"));
    QTest::keyClicks(&edit, QStringLiteral("7"));   // typing replaces it
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
}

TEST(NumericF, ValueAndIsValid)
{
    struct ValueCase { const char* text; double value; };
    // Text that is no number reads as 0, so value() alone cannot tell "abc" or a bare minus from a
    // real zero.
    const ValueCase values[] = {{"12.5", 12.5}, {".5", 0.5}, {"-.5", -0.5}, {"-", 0}, {"", 0}, {"abc", 0}, {"0.005", 0.005}};
    NumericEdit edit;
    for (const ValueCase& v : values) {
        edit.setText(QLatin1String(v.text));
        EXPECT_DOUBLE_EQ(edit.value(), v.value) << v.text;
    }

    NumericEdit vs(numericFields::Vs);
    struct ValidCase { const char* text; bool valid; };
    // Vs takes four integer digits and five decimals: 1234.5 passes and 12345 does not, 0.00125
    // passes and 0.001255 does not. The texts are passed as arguments, so the field's own text
    // plays no part.
    const ValidCase valid[] = {{"", true},        {"0.00125", true}, {"0.001255", false}, {"1234.5", true},
                               {"12345", false},  {"001", false},    {"-1.5", true},      {"1234", true}};
    for (const ValidCase& v : valid)
        EXPECT_EQ(vs.isValid(QLatin1String(v.text)), v.valid) << v.text;
    NumericEdit unlimited;
    EXPECT_TRUE(unlimited.isValid(QStringLiteral("123456789012.123456")));
    // Two leading zeros are refused even without limits, and the minus sign does not hide them.
    EXPECT_FALSE(unlimited.isValid(QStringLiteral("-00")));
}

} // namespace
