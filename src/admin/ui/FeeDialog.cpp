/*
 * Asks for a surface and turns it into a fee. Enter in the field and the compute button both lead
 * to calculate(), which closes the dialog as accepted only for a large enough surface. askFee()
 * waits for that result, then has the FeeSettingsDialog work out the fee from the stored tiers.
 */
#include "admin/ui/FeeDialog.h"

#include "admin/ui/FeeSettingsDialog.h"
#include "inputs/NumericEdit.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FeeDialog::FeeDialog(Program& program, FeeSettingsDialog& fees, QWidget* parent) : QDialog(parent), program_(program), fees_(fees)
{
    setObjectName(QStringLiteral("TaxaIn"));
    setWindowTitle(QStringLiteral("Calcul Taxa"));
    setModal(true);
    surfaceEdit_ = new NumericEdit(numericFields::Sup, this);
    computeButton_ = new QPushButton(QStringLiteral("&Calculeaza"), this);
    computeButton_->setObjectName(QStringLiteral("MemoBut"));
    closeButton_ = new QPushButton(QStringLiteral("&Renunt"), this);
    closeButton_->setObjectName(QStringLiteral("CloseBut"));

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Suprafata (mp)"), this));
    field->addWidget(surfaceEdit_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(computeButton_);
    buttons->addWidget(closeButton_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(field);
    all->addLayout(buttons);

    connect(surfaceEdit_, &QLineEdit::returnPressed, this,
            os::guarded(program_.messages(), this, &FeeDialog::calculate));
    connect(computeButton_, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &FeeDialog::calculate));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

// The fee is computed only after exec() returns accepted, so a cancelled dialog leaves both
// lastFee_ and the target as they were.
bool FeeDialog::askFee(QLineEdit* target)
{
    surfaceEdit_->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    lastFee_ = fees_.computeFee(surfaceEdit_->value());
    if (target)
        target->setText(QString::number(lastFee_));
    return true;
}

void FeeDialog::calculate()
{
    // A surface of 0.05 gets the balloon and the dialog stays open for a correction; 0.1 passes.
    if (surfaceEdit_->value() < 0.1) {
        program_.messages().warningBalloon(QStringLiteral("Suprafata incorecta!"), surfaceEdit_);
        return;
    }
    accept();
}

void FeeDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Enter by clicking its default button. Stopping the key here leaves Enter in
    // the field to returnPressed alone, so calculate() runs once.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
