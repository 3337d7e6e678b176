/*
 * Asks for a surface in a modal box and turns it into a fee. askFee() runs the box, and
 * MemoButClick() lets it close as accepted once the surface passes its check. Only then does
 * askFee() hand the value to the fee settings dialog, which reloads the stored tiers before it
 * calculates. A cancelled box leaves both lastFee_ and the target as they were.
 */
#include "admin/FeeDialog.h"

#include "admin/FeeSettingsDialog.h"
#include "inputs/NumericEdit.h"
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
    Sup = new NumericEdit(numericFields::Sup, this);
    MemoBut = new QPushButton(QStringLiteral("&Calculeaza"), this);
    MemoBut->setObjectName(QStringLiteral("MemoBut"));
    CloseBut = new QPushButton(QStringLiteral("&Renunt"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Suprafata (mp)"), this));
    field->addWidget(Sup);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);
    auto* all = new QVBoxLayout(this);
    all->addLayout(field);
    all->addLayout(buttons);

    connect(Sup, &QLineEdit::returnPressed, this, &FeeDialog::MemoButClick);
    connect(MemoBut, &QPushButton::clicked, this, &FeeDialog::MemoButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
}

bool FeeDialog::askFee(QLineEdit* target)
{
    Sup->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    lastFee_ = fees_.computeFee(Sup->value());
    if (target)
        target->setText(QString::number(lastFee_));
    return true;
}

void FeeDialog::MemoButClick()
{
    // A refusal returns before accept(), so the box stays open: 0.09 gets the balloon, 0.2 goes
    // through.
    if (Sup->value() < 0.1) {
        program_.messages().warningBalloon(QStringLiteral("Suprafata incorecta!"), Sup);
        return;
    }
    accept();
}

void FeeDialog::keyPressEvent(QKeyEvent* event)
{
    // A line edit passes Return on to its dialog after emitting returnPressed. QDialog would then
    // click its default button and act on the same key a second time, so the key stops here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
