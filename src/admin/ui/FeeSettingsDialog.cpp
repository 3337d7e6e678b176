/*
 * Edits the fee tiers and computes fees from them. The fields are the working copy: loadFees()
 * fills them from the settings, tiers() reads them back as numbers and saveFees() writes their
 * text. showFeeSettings() loads, waits for checkAndSave() to accept, and only then saves.
 * computeFee() loads afresh on each call, so it counts with the stored fees and not with edits
 * left in the fields.
 */
#include "admin/ui/FeeSettingsDialog.h"

#include "platform/os/ErrorReport.h"
#include "startup/Settings.h"

#include "inputs/NumericEdit.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FeeSettingsDialog::FeeSettingsDialog(Program& program, QWidget* parent) : QDialog(parent), program_(program)
{
    setObjectName(QStringLiteral("SetTaxe"));
    setWindowTitle(QStringLiteral("Setari"));
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("TAXE PENTRU ELIBERAREA CERTIFICATELOR, AVIZELOR SI AUTORIZATIILOR"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    tier1Edit_ = new NumericEdit(numericFields::V1, this);
    tier2Edit_ = new NumericEdit(numericFields::V2, this);
    tier3Edit_ = new NumericEdit(numericFields::V3, this);
    tier4Edit_ = new NumericEdit(numericFields::V4, this);
    tier5Edit_ = new NumericEdit(numericFields::V5, this);
    tier6Edit_ = new NumericEdit(numericFields::V6, this);
    perMetreEdit_ = new NumericEdit(numericFields::Vs, this);
    saveButton_ = new QPushButton(QStringLiteral("&Memoreaza"), this);
    saveButton_->setObjectName(QStringLiteral("MemoBut"));
    closeButton_ = new QPushButton(QStringLiteral("&Renunt"), this);
    closeButton_->setObjectName(QStringLiteral("CloseBut"));

    auto* grid = new QGridLayout;
    // The rows stand in tier order, and the last tier has to stay last: the per-metre field is
    // placed beside the final row after the loop.
    const struct { const char* caption; NumericEdit* field; } rows[] = {
        {"Pana la 150 mp inclusiv", tier1Edit_},          {"Intre 151 mp si 250 mp inclusiv", tier2Edit_},
        {"Intre 251 mp si 500 mp inclusiv", tier3Edit_},  {"Intre 501 mp si 750 mp inclusiv", tier4Edit_},
        {"Intre 751 mp si 1000 mp inclusiv", tier5Edit_}, {"Peste 1000 mp", tier6Edit_},
    };
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QLatin1String(row.caption), this), r, 0);
        grid->addWidget(row.field, r, 1);
        grid->addWidget(new QLabel(row.field == tier6Edit_ ? QStringLiteral("lei + ") : QStringLiteral("lei"), this), r, 2);
        ++r;
    }
    // After the six rows r is 6, so the per-metre fee goes on row 5, next to the last tier, and
    // its explanation on row 6 below it.
    grid->addWidget(perMetreEdit_, r - 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("lei/mp"), this), r - 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("(la ce depaseste 1000 mp)"), this), r, 3, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(heading);
    all->addLayout(grid);
    all->addLayout(buttons);

    // Enter moves on to the next control instead of saving, so the values can be typed one after
    // another.
    for (NumericEdit* f : {tier1Edit_, tier2Edit_, tier3Edit_, tier4Edit_, tier5Edit_, tier6Edit_, perMetreEdit_})
        connect(f, &QLineEdit::returnPressed, this, os::guarded(program_.messages(), [this] { focusNextChild(); }));
    connect(saveButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &FeeSettingsDialog::checkAndSave));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

// The casts drop decimals, so 120.75 in a tier field counts as 120; the per-metre fee keeps its
// decimals.
FeeTiers FeeSettingsDialog::tiers() const
{
    FeeTiers t;
    // Position i here is t.v[i], and loadFees() writes back in the same order; a change in one of
    // the two lists must be made in the other.
    const NumericEdit* fields[] = {tier1Edit_, tier2Edit_, tier3Edit_, tier4Edit_, tier5Edit_, tier6Edit_};
    for (size_t i = 0; i < 6; ++i)
        t.v[i] = qint64(fields[i]->value());
    t.vs = perMetreEdit_->value();
    return t;
}

void FeeSettingsDialog::loadFees()
{
    // tiers() is evaluated before any field is overwritten, so the fallbacks passed on are the
    // values the fields held until now.
    const FeeTiers t = fees::readFees(program_.settings(), tiers());
    NumericEdit* fields[] = {tier1Edit_, tier2Edit_, tier3Edit_, tier4Edit_, tier5Edit_, tier6Edit_};
    for (size_t i = 0; i < 6; ++i)
        fields[i]->setText(QString::number(t.v[i]));
    // The text is made the same way as in checkAndSave(), with the field's own maskZec(), so a
    // loaded fee and a saved one look alike.
    perMetreEdit_->setText(Settings::numberText(t.vs, perMetreEdit_->maskZec()));
}

// Writes the fields' text as it stands and checks nothing; the checks belong to checkAndSave(),
// which has to pass first.
void FeeSettingsDialog::saveFees()
{
    const Settings& s = program_.settings();
    const struct { const char* key; NumericEdit* field; } keys[] = {
        {"V1", tier1Edit_}, {"V2", tier2Edit_}, {"V3", tier3Edit_}, {"V4", tier4Edit_}, {"V5", tier5Edit_}, {"V6", tier6Edit_}, {"VS", perMetreEdit_}};
    for (const auto& k : keys)
        s.writeSetting(QStringLiteral("TAXE"), QLatin1String(k.key), k.field->text());
}

// Loading first replaces edits left over from an earlier cancelled use wherever a stored value
// exists.
bool FeeSettingsDialog::showFeeSettings()
{
    loadFees();
    tier1Edit_->setFocus();
    const bool saved = exec() == QDialog::Accepted;
    if (saved)
        saveFees();
    return saved;
}

// Writes no setting itself: accept() ends the exec() in showFeeSettings(), which then calls
// saveFees(). A refused value returns early and keeps the dialog open.
void FeeSettingsDialog::checkAndSave()
{
    MessagePort& m = program_.messages();
    if (tier1Edit_->value() == 0) {
        m.warningBalloon(QStringLiteral("Nu ati scris valoarea!"), tier1Edit_);
        return;
    }
    NumericEdit* order[] = {tier1Edit_, tier2Edit_, tier3Edit_, tier4Edit_, tier5Edit_};
    // Each of the first five tiers is compared with its neighbour, and equal values pass. With
    // 100, 100, 90 the check stops at i = 2, since 100 > 90, and the balloon points at the third
    // field.
    for (int i = 1; i < 5; ++i) {
        if (order[i - 1]->value() > order[i]->value()) {
            m.warningBalloon(QStringLiteral("Valoare incorecta!"), order[i]);
            return;
        }
    }
    // The last tier is cut to whole lei before its text is saved: 350.9 becomes 350, the number
    // tiers() would give as well.
    tier6Edit_->setText(QString::number(qint64(tier6Edit_->value())));
    perMetreEdit_->setText(Settings::numberText(perMetreEdit_->value(), perMetreEdit_->maskZec()));
    accept();
}

// Reloading overwrites the fields, so a fee changed in the settings since the last use counts at
// once.
qint64 FeeSettingsDialog::computeFee(double surface)
{
    loadFees();
    return fees::computeFee(tiers(), surface);
}

// Without this, Enter in a field would also reach QDialog, which clicks its default button, and
// the dialog could close while the user is only moving to the next field.
void FeeSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
