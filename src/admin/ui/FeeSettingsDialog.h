#pragma once
#include "admin/FeeRule.h"

#include <QDialog>

class Program;
class QPushButton;
class NumericEdit;

// "Setari": the fee of each surface tier, shared by every workstation of the
// data folder. Its fields double as the values used when a key is missing.
class FeeSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit FeeSettingsDialog(Program& program, QWidget* parent = nullptr);

    // Loads the stored fees and returns the fee for the surface (square metres).
    qint64 computeFee(double surface);
    // The tiers the fields hold now.
    FeeTiers tiers() const;

public slots:
    void loadFees();
    void saveFees();
    // Returns whether the fees were saved ("&Memoreaza" with its checks passed).
    bool showFeeSettings();
    // "&Memoreaza": checks the tiers (each at least the one before) and saves them.
    void checkAndSave();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Program& program_;
    NumericEdit* tier1Edit_;
    NumericEdit* tier2Edit_;
    NumericEdit* tier3Edit_;
    NumericEdit* tier4Edit_;
    NumericEdit* tier5Edit_;
    NumericEdit* tier6Edit_;
    NumericEdit* perMetreEdit_;
    QPushButton* saveButton_;
    QPushButton* closeButton_;
};
