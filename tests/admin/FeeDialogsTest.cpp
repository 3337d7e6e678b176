/*
 * Runs the fee settings dialog and the surface dialog by their controls inside a sandboxed
 * program. Saved values live in the TAXE section of the settings, and computeFee brings them back
 * into the fields, so a fee follows what was stored and not what was typed and abandoned. The
 * surface dialog is built on the settings dialog and puts its result in the caller's line edit.
 * Calls that open a dialog return once it closes, so the script that fills and closes it is set up
 * beforehand.
 */
#include "support/FormTestSupport.h"
#include "admin/ui/FeeSettingsDialog.h"
#include "admin/ui/FeeDialog.h"
#include "inputs/NumericEdit.h"
#include "support/Sandbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are built in the order written: the sandbox must exist before the dialogs that take its
// program, and fees before input, which receives it.
struct FeeDialogs : ::testing::Test {
    Sandbox s;
    FeeSettingsDialog fees{s.program()};
    FeeDialog input{s.program(), fees};
    const Settings& settings() { return s.program().settings(); }
    // Keys are not always spelled like the controls: the field Vs is stored as VS.
    QString stored(const char* key) { return settings().readSetting(QStringLiteral("TAXE"), QLatin1String(key)); }
};

TEST_F(FeeDialogs, NamesAndCaptions)
{
    expectCaptions(fees, {{"SetTaxe", "Setari"},
                          {"V1", "3"},
                          {"V6", "7"},
                          {"Vs", "0.005"},
                          {"MemoBut", "&Memoreaza"},
                          {"CloseBut", "&Renunt"}});
    expectCaptions(input,
                   {{"TaxaIn", "Calcul Taxa"}, {"Sup", "0"}, {"MemoBut", "&Calculeaza"}, {"CloseBut", "&Renunt"}});
}

TEST_F(FeeDialogs, FeesOfTheInitialValuesWithNothingStored)
{
    // Up to 1000 the fee is a fixed tier. Above it, V6 plus Vs for each unit over 1000, rounded:
    // 1099 gives 7 + 99 * 0.005 = 7.495, so 7, and 1100 gives 7.5, so 8.
    EXPECT_EQ(fees.computeFee(200), 4);
    EXPECT_EQ(fees.computeFee(1000), 7);
    EXPECT_EQ(fees.computeFee(1099), 7);
    EXPECT_EQ(fees.computeFee(1100), 8);
    EXPECT_EQ(fees.computeFee(1200), 8);
    EXPECT_EQ(control<NumericEdit>(fees, "Vs")->text(), QStringLiteral("0.005"));
}

TEST_F(FeeDialogs, ComputationUsesTheStoredTiers)
{
    // Written behind the open object's back: computeFee has to pick up the 40 by itself and also
    // refresh the field.
    settings().writeSetting(QStringLiteral("TAXE"), QStringLiteral("V2"), QStringLiteral("40"));
    EXPECT_EQ(fees.computeFee(200), 40);
    EXPECT_EQ(control<NumericEdit>(fees, "V2")->text(), QStringLiteral("40"));
}

TEST_F(FeeDialogs, ChecksOfMemoreaza)
{
    // Each row breaks one rule. V1 may be neither empty nor 0, and no later tier may be below the
    // one before it. In the third "Valoare incorecta!" row V4 is 4 after a V3 of 5, so the balloon
    // points at V4.
    const struct { const char* v[5]; const char* balloon; const char* at; } cases[] = {
        {{"0", "4", "5", "6", "7"}, "Nu ati scris valoarea!", "V1"},
        {{"", "4", "5", "6", "7"}, "Nu ati scris valoarea!", "V1"},
        {{"5", "4", "5", "6", "7"}, "Valoare incorecta!", "V2"},
        {{"3", "3", "2", "6", "7"}, "Valoare incorecta!", "V3"},
        {{"3", "4", "5", "4", "7"}, "Valoare incorecta!", "V4"},
        {{"3", "4", "5", "6", "5"}, "Valoare incorecta!", "V5"},
    };
    NumericEdit* fields[] = {control<NumericEdit>(fees, "V1"), control<NumericEdit>(fees, "V2"), control<NumericEdit>(fees, "V3"), control<NumericEdit>(fees, "V4"), control<NumericEdit>(fees, "V5")};
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i)
            fields[i]->setText(QLatin1String(c.v[i]));
        // Cleared for each row, so that a size of 1 proves this check stopped at a single balloon.
        s.messages.balloons.clear();
        fees.checkAndSave();
        ASSERT_EQ(s.messages.balloons.size(), 1) << c.balloon;
        EXPECT_EQ(s.messages.balloons[0].text, QLatin1String(c.balloon));
        EXPECT_EQ(s.messages.balloons[0].controlName, QLatin1String(c.at));
        EXPECT_EQ(fees.result(), 0);
    }
}

TEST_F(FeeDialogs, SavedOnlyWithMemoreaza)
{
    const ModalScript saving = whenModal([this](QWidget*) {
        control<NumericEdit>(fees, "V1")->setText(QStringLiteral("3"));
        control<NumericEdit>(fees, "V2")->setText(QStringLiteral("3"));   // equal neighbours are accepted
        control<NumericEdit>(fees, "V6")->setText(QString());
        control<NumericEdit>(fees, "Vs")->setText(QStringLiteral(".00125"));
        QTest::mouseClick(control<QPushButton>(fees, "MemoBut"), Qt::LeftButton);
    });
    // True reports a save. The shorthand .00125 is stored and shown again with its leading zero.
    EXPECT_TRUE(fees.showFeeSettings());
    EXPECT_TRUE(s.messages.balloons.isEmpty());
    EXPECT_EQ(stored("V2"), QStringLiteral("3"));
    EXPECT_EQ(stored("V6"), QStringLiteral("0"));   // an empty V6 is saved as 0
    EXPECT_EQ(stored("VS"), QStringLiteral("0.00125"));
    EXPECT_EQ(control<NumericEdit>(fees, "Vs")->text(), QStringLiteral("0.00125"));

    const ModalScript cancelling = whenModal([this](QWidget*) {
        control<NumericEdit>(fees, "V1")->setText(QStringLiteral("99"));
        // Escape abandons the 99 typed into V1, so the stored 3 survives and the call returns
        // false.
        QTest::keyClick(control<NumericEdit>(fees, "V1"), Qt::Key_Escape);
    });
    EXPECT_FALSE(fees.showFeeSettings());
    EXPECT_EQ(stored("V1"), QStringLiteral("3"));
    EXPECT_EQ(fees.computeFee(100), 3);   // the field shows the stored value again
}

TEST_F(FeeDialogs, SurfaceDialog)
{
    QLineEdit taxa;
    taxa.setText(QStringLiteral("55"));
    const ModalScript tooSmall = whenModal([this](QWidget*) {
        control<NumericEdit>(input, "Sup")->setText(QStringLiteral("0.05"));
        QTest::mouseClick(control<QPushButton>(input, "MemoBut"), Qt::LeftButton);
        EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Suprafata incorecta!"));
        EXPECT_TRUE(input.isVisible());
        // The refused surface keeps the dialog open, so the script has to close it or askFee would
        // not return.
        QTest::mouseClick(control<QPushButton>(input, "CloseBut"), Qt::LeftButton);
    });
    EXPECT_FALSE(input.askFee(&taxa));
    EXPECT_EQ(taxa.text(), QStringLiteral("55"));   // cancelling leaves the fee as it was

    const ModalScript saving = whenModal([this](QWidget*) {
        // 0.1 is accepted where 0.05 was not, and falls in the first tier, whose fee is 3.
        control<NumericEdit>(input, "Sup")->setText(QStringLiteral("0.1"));
        QTest::mouseClick(control<QPushButton>(input, "MemoBut"), Qt::LeftButton);
    });
    EXPECT_TRUE(input.askFee(&taxa));
    EXPECT_EQ(taxa.text(), QStringLiteral("3"));

    const ModalScript enterSaves = whenModal([this](QWidget*) {
        EXPECT_EQ(control<NumericEdit>(input, "Sup")->text(), QStringLiteral("0.1"));   // the last surface stays
        control<NumericEdit>(input, "Sup")->setText(QStringLiteral("1100"));
        // Return in the field does the work of MemoBut: 7 + 100 * 0.005 = 7.5 is rounded to 8.
        QTest::keyClick(control<NumericEdit>(input, "Sup"), Qt::Key_Return);
    });
    EXPECT_TRUE(input.askFee(&taxa));
    EXPECT_EQ(taxa.text(), QStringLiteral("8"));
    EXPECT_EQ(input.lastFee(), 8);
}

} // namespace
