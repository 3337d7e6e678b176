/*
 * Checks both ends of a scripted dialog answer: the action runs on the very window whose exec() is
 * under way, and a script that no window used fails its test, whether it is destroyed or asked for
 * its window.
 */
#include "support/FormTestSupport.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(ModalScript, AnswersTheWindowThatOpens)
{
    QDialog dialog;
    bool answered = false;
    ModalScript script = whenModal([&answered](QWidget* d) {
        answered = true;
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(script.window(), &dialog);
    EXPECT_TRUE(answered);
}

TEST(ModalScript, FailsTheTestWhenNoWindowOpens)
{
    EXPECT_NONFATAL_FAILURE({ const ModalScript script = whenModal([](QWidget*) {}); }, "no modal window opened");
    EXPECT_NONFATAL_FAILURE(
        {
            ModalScript script = whenModal([](QWidget*) {});
            EXPECT_EQ(script.window(), nullptr);
        },
        "no modal window opened");
}
