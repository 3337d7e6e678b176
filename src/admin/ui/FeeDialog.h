#pragma once
#include <QDialog>

class Program;
class QLineEdit;
class QPushButton;
class NumericEdit;
class FeeSettingsDialog;

// "Calcul Taxa": asks for the surface and computes the fee from the stored
// tiers. The surface typed stays for the next use.
class FeeDialog : public QDialog {
    Q_OBJECT
public:
    FeeDialog(Program& program, FeeSettingsDialog& fees, QWidget* parent = nullptr);

    // Shows the dialog; closed with "&Calculeaza", writes the fee in whole lei
    // into `target` (when given) and returns true. Otherwise `target` stays.
    bool askFee(QLineEdit* target);
    qint64 lastFee() const { return lastFee_; }

public slots:
    // "&Calculeaza": the fee of the surface typed, unless the surface is too small.
    void calculate();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Program& program_;
    NumericEdit* surfaceEdit_;
    QPushButton* computeButton_;
    QPushButton* closeButton_;
    FeeSettingsDialog& fees_;
    qint64 lastFee_ = 0;
};
