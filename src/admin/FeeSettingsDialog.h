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

    NumericEdit* V1;
    NumericEdit* V2;
    NumericEdit* V3;
    NumericEdit* V4;
    NumericEdit* V5;
    NumericEdit* V6;
    NumericEdit* Vs;
    QPushButton* MemoBut;
    QPushButton* CloseBut;

public slots:
    void loadFees();
    void saveFees();
    // Returns whether the fees were saved ("&Memoreaza" with its checks passed).
    bool showFeeSettings();
    void MemoButClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Program& program_;
};
