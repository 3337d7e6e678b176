/*
 * Checks the message dialog through its widgets: where the buttons stand, what mesaj returns for
 * each answer, the caption and colours of each kind, and the warning balloon. mesaj does not
 * return until the dialog is answered, so a test queues its answer with whenShown first and then
 * makes the call. What the dialog showed is read from its controls after mesaj has returned. The
 * balloon test queues nothing, because there the dialog itself stays hidden.
 */
#include "platform/widgets/BalloonHint.h"
#include "support/FormTestSupport.h"
#include "platform/widgets/GradientPanel.h"
#include "shared/MessageDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the dialog once it is up, so a modal call can be answered.
void whenShown(MessageDialog& d, std::function<void()> act)
{
    // A timer of zero fires once the event loop runs, which here is the one inside mesaj. With the
    // dialog as context the call is dropped if the dialog is destroyed first. The action is tried
    // once: if the dialog is not visible at that moment it is skipped.
    QTimer::singleShot(0, &d, [&d, act] {
        if (d.isVisible())
            act();
    });
}

} // namespace

// The lefts are evenly spaced, 138 apart for two buttons, 103 for three and 83 for four. The
// middle between the first and the last stays near the 134 of a single button: 134, 133 and 134.5.
TEST(MessageDialog, ButtonLayoutFollowsTheEvenSpacingRule)
{
    EXPECT_EQ(MessageDialog::buttonLefts(1), QList<int>({134}));
    EXPECT_EQ(MessageDialog::buttonLefts(2), QList<int>({65, 203}));
    EXPECT_EQ(MessageDialog::buttonLefts(3), QList<int>({30, 133, 236}));
    EXPECT_EQ(MessageDialog::buttonLefts(4), QList<int>({10, 93, 176, 259}));
}

TEST(MessageDialog, ButtonSetsStandInFixedOrder)
{
    // `buttons` is a sum of bits: 4 shows BE4 and 12 adds BE3, so BE3 is 8, while BE1 and BE2
    // share 3. The places follow the names and not the bits, which puts BE3 to the left of BE4.
    struct Case { int buttons; QStringList shown; QList<int> lefts; };
    const Case cases[] = {
        {3, {"BE1", "BE2"}, {65, 203}},
        {12, {"BE3", "BE4"}, {65, 203}},
        {15, {"BE1", "BE2", "BE3", "BE4"}, {10, 93, 176, 259}},
        {4, {"BE4"}, {134}},
    };
    for (const Case& c : cases) {
        MessageDialog d;
        // Ends the dialog without a click, as no single button is shown in all the cases.
        whenShown(d, [&d] { d.done(2); });
        d.mesaj(QStringLiteral("T"), QStringLiteral("x"), 2, c.buttons);
        QStringList shown;
        QList<int> lefts;
        // The dialog is closed again by now, so isVisible would be false for each button; isHidden
        // still tells which ones were left out of the set.
        for (QPushButton* b : {control<QPushButton>(d, "BE1"), control<QPushButton>(d, "BE2"), control<QPushButton>(d, "BE3"), control<QPushButton>(d, "BE4")})
            if (!b->isHidden()) {
                shown << b->objectName();
                lefts << b->x();
            }
        EXPECT_EQ(shown, c.shown) << c.buttons;
        EXPECT_EQ(lefts, c.lefts) << c.buttons;
    }
}

TEST(MessageDialog, NoButtonsShowsNothingAndGivesCancel)
{
    MessageDialog d;
    // No answer is queued: with an empty set mesaj must return by itself, with the same 2 that
    // Escape gives. If it showed the dialog, the test would hang.
    EXPECT_EQ(d.mesaj(QStringLiteral("T"), QStringLiteral("x"), 2, 0), 2);
    EXPECT_FALSE(d.isVisible());
}

TEST(MessageDialog, KindsSetCaptionAndGradient)
{
    // Kind 7 lies outside the others and gets the caption and colours of kind 1, so an unknown
    // kind shows as an error.
    struct Case { int kind; const char* caption; QColor from, to; };
    const Case cases[] = {
        {0, "Atentie !", QColor(0xB7, 0xB1, 0x8A), QColor(0x38, 0x36, 0x23)},
        {2, "Informatie", QColor(0xE1, 0xDE, 0xFA), QColor(0x00, 0x00, 0xBB)},
        {3, "Confirmare", QColor(0x81, 0xA2, 0xD3), QColor(0x36, 0x5F, 0x9C)},
        {1, "Eroare", QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00)},
        {7, "Eroare", QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00)},
    };
    for (const Case& c : cases) {
        MessageDialog d;
        whenShown(d, [&d] { control<QPushButton>(d, "BE4")->click(); });
        // Set 4 shows BE4 alone, and its click gives 1. The carriage return at the start of the
        // text must reach the label as a line feed.
        EXPECT_EQ(d.mesaj(QStringLiteral("Titlu"), QStringLiteral("\rText"), c.kind, 4), 1);
        EXPECT_EQ(d.windowTitle(), QLatin1String(c.caption)) << c.kind;
        EXPECT_EQ(control<widgets::GradientPanel>(d, "GradientPanel1")->colorFrom(), c.from) << c.kind;
        EXPECT_EQ(control<widgets::GradientPanel>(d, "GradientPanel1")->colorTo(), c.to) << c.kind;
        EXPECT_EQ(control<widgets::GradientPanel>(d, "GradientPanel2")->colorFrom(), c.from) << c.kind;
        EXPECT_EQ(control<widgets::GradientPanel>(d, "GradientPanel2")->colorTo(), c.to) << c.kind;
        EXPECT_EQ(control<QLabel>(d, "Label1")->text(), QStringLiteral("Titlu"));
        EXPECT_EQ(control<QLabel>(d, "EroText")->text(), QStringLiteral("\nText"));   // an empty first line
    }
}

TEST(MessageDialog, ResultsOfButtonsEscapeAndCloseBox)
{
    // The result is a number of its own and not the bit of the button: BE4 is 4 in the set but
    // answers 1. Escape and the close box give the same 2 as BE3.
    struct Case { std::function<void(MessageDialog&)> act; int result; };
    const Case cases[] = {
        {[](MessageDialog& d) { control<QPushButton>(d, "BE1")->click(); }, 6},
        {[](MessageDialog& d) { control<QPushButton>(d, "BE2")->click(); }, 7},
        {[](MessageDialog& d) { control<QPushButton>(d, "BE3")->click(); }, 2},
        {[](MessageDialog& d) { control<QPushButton>(d, "BE4")->click(); }, 1},
        {[](MessageDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
        {[](MessageDialog& d) { d.close(); }, 2},
    };
    for (const Case& c : cases) {
        MessageDialog d;
        // Holding the case by reference is enough, since mesaj returns before the loop goes on to
        // the next one.
        whenShown(d, [&d, &c] { c.act(d); });
        EXPECT_EQ(d.mesaj(QStringLiteral("T"), QStringLiteral("x"), 3, 15), c.result);
    }
}

TEST(MessageDialog, EnterAnswersTheDefaultButton)
{
    // NuIsDefault travels in the same number as the buttons. It adds no button but moves the
    // answer of Enter from 6 to 7.
    struct {
        int buttons;
        int result;
    } const cases[] = {{msg::Da | msg::Nu, 6}, {msg::Da | msg::Nu | msg::NuIsDefault, 7}, {msg::OK, 1}};
    for (const auto& c : cases) {
        MessageDialog d;
        whenShown(d, [&d] {
            // A real key press goes to the widget with the focus, so the key is sent there; the
            // dialog takes it when no widget has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return);
        });
        EXPECT_EQ(d.mesaj(QStringLiteral("T"), QStringLiteral("x"), 3, c.buttons), c.result) << c.buttons;
    }
}

// The text must be escaped before the markup is added: the typed <noua> comes out as &lt;noua&gt;,
// while the <br> made from the carriage return stays a tag.
TEST(MessageDialog, UpdaterCopyShowsOneCentredRichParagraph)
{
    MessageDialog d(MessageDialog::TextStyle::RichText);
    whenShown(d, [&d] { control<QPushButton>(d, "BE4")->click(); });
    d.mesaj(QStringLiteral("T"), QStringLiteral("\rVersiune <noua>"), 2, 4);
    EXPECT_EQ(control<QLabel>(d, "EroText")->textFormat(), Qt::RichText);
    EXPECT_EQ(control<QLabel>(d, "EroText")->text(), QStringLiteral("<p align=\"center\"><br>Versiune &lt;noua&gt;</p>"));
}

TEST(warningBalloon, PointsAtTheControlAndHidesItself)
{
    MessageDialog d;
    QWidget form;
    form.resize(200, 100);
    form.show();
    QWidget* edit = new QWidget(&form);
    // With the control at 20, 30 the expected tip, 10 pixels in from its corner, is at 30, 40 of
    // the form.
    edit->setGeometry(20, 30, 80, 20);
    edit->show();
    d.warningBalloon(QStringLiteral("Nume sau parola incorecta!"), edit);
    EXPECT_TRUE(control<widgets::BalloonHint>(d, "Hint1")->isVisible());
    EXPECT_EQ(control<widgets::BalloonHint>(d, "Hint1")->title(), QStringLiteral("Problema !"));
    EXPECT_EQ(control<widgets::BalloonHint>(d, "Hint1")->text(), QStringLiteral("Nume sau parola incorecta!"));
    EXPECT_EQ(control<widgets::BalloonHint>(d, "Hint1")->tip(), edit->mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(control<widgets::BalloonHint>(d, "Hint1")->width(), 300);
    // Reads the delay that was set and does not wait for the balloon to go.
    EXPECT_EQ(control<widgets::BalloonHint>(d, "Hint1")->hideAfter(), 5000);
    EXPECT_FALSE(d.isVisible());   // the form stays usable

    // Shaped by a mask (no translucency to rely on), the tip inside it, and
    // the body below the control, clear of what was typed in it.
    EXPECT_FALSE(control<widgets::BalloonHint>(d, "Hint1")->testAttribute(Qt::WA_TranslucentBackground));
    const QRegion shape = control<widgets::BalloonHint>(d, "Hint1")->mask();
    ASSERT_FALSE(shape.isEmpty());
    // The mask is in the balloon's own coordinates, so the points of the control are taken to the
    // screen and from there into the balloon.
    const QPoint tip = control<widgets::BalloonHint>(d, "Hint1")->mapFromGlobal(edit->mapToGlobal(QPoint(10, 10)));
    // One pixel to the right and five down is a point within the pointer, not on its edge.
    EXPECT_TRUE(shape.contains(tip + QPoint(1, 5)));   // the pointer starts at the tip
    // The control is 20 high and the tip 10 below its top, so its lower edge lies 10 pixels under
    // the tip, and each label has to start below that.
    const int controlBottom = control<widgets::BalloonHint>(d, "Hint1")->mapFromGlobal(edit->mapToGlobal(QPoint(0, edit->height()))).y();
    const int bodyTop = control<widgets::BalloonHint>(d, "Hint1")->findChild<QLabel*>()->geometry().top();
    for (const QLabel* label : control<widgets::BalloonHint>(d, "Hint1")->findChildren<QLabel*>())
        EXPECT_GT(label->geometry().top(), controlBottom) << label->text().toStdString();
    EXPECT_GT(bodyTop, controlBottom);
    // The balloon is 300 wide, so this is the point 298, 1, near the top right corner and level
    // with the pointer. A mask covering the full rectangle would contain it.
    EXPECT_FALSE(shape.contains(QPoint(control<widgets::BalloonHint>(d, "Hint1")->width() - 2, 1)));   // beside the pointer: not part of it
}
