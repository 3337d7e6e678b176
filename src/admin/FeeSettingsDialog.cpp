/*
 * Edits the fee tiers and computes fees from them, with the input fields as the only working copy.
 * loadFees() fills the fields from section "TAXE", tiers() reads them back as numbers, and
 * saveFees() writes their text. showFeeSettings() loads, runs the box and saves only when
 * MemoButClick() has accepted it. computeFee() loads first too, so it replaces whatever stored
 * keys cover in the fields.
 */
#include "admin/FeeSettingsDialog.h"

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

    V1 = new NumericEdit(numericFields::V1, this);
    V2 = new NumericEdit(numericFields::V2, this);
    V3 = new NumericEdit(numericFields::V3, this);
    V4 = new NumericEdit(numericFields::V4, this);
    V5 = new NumericEdit(numericFields::V5, this);
    V6 = new NumericEdit(numericFields::V6, this);
    Vs = new NumericEdit(numericFields::Vs, this);
    MemoBut = new QPushButton(QStringLiteral("&Memoreaza"), this);
    MemoBut->setObjectName(QStringLiteral("MemoBut"));
    CloseBut = new QPushButton(QStringLiteral("&Renunt"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));

    auto* grid = new QGridLayout;
    const struct { const char* caption; NumericEdit* field; } rows[] = {
        {"Pana la 150 mp inclusiv", V1},          {"Intre 151 mp si 250 mp inclusiv", V2},
        {"Intre 251 mp si 500 mp inclusiv", V3},  {"Intre 501 mp si 750 mp inclusiv", V4},
        {"Intre 751 mp si 1000 mp inclusiv", V5}, {"Peste 1000 mp", V6},
    };
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QLatin1String(row.caption), this), r, 0);
        grid->addWidget(row.field, r, 1);
        grid->addWidget(new QLabel(row.field == V6 ? QStringLiteral("lei + ") : QStringLiteral("lei"), this), r, 2);
        ++r;
    }
    // After the loop r is 6, so r - 1 is the row of V6: the rate per square metre continues that
    // line, and the note below it takes row 6.
    grid->addWidget(Vs, r - 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("lei/mp"), this), r - 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("(la ce depaseste 1000 mp)"), this), r, 3, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);
    auto* all = new QVBoxLayout(this);
    all->addWidget(heading);
    all->addLayout(grid);
    all->addLayout(buttons);

    // Return walks through the fields instead of saving; keyPressEvent() then swallows the key, so
    // that QDialog does not click a button with it.
    for (NumericEdit* f : {V1, V2, V3, V4, V5, V6, Vs})
        connect(f, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(MemoBut, &QPushButton::clicked, this, &FeeSettingsDialog::MemoButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
}

// The cast cuts a fraction off and does not round: a field worth 7.9 would count as 7. Vs keeps
// its decimals.
FeeTiers FeeSettingsDialog::tiers() const
{
    FeeTiers t;
    const NumericEdit* fields[] = {V1, V2, V3, V4, V5, V6};
    for (size_t i = 0; i < 6; ++i)
        t.v[i] = qint64(fields[i]->value());
    t.vs = Vs->value();
    return t;
}

void FeeSettingsDialog::loadFees()
{
    // tiers() is read before any field is rewritten, so a key that is missing or unusable puts
    // back what its field already held. With "V3" absent and 5 in the field, V3 stays 5.
    const FeeTiers t = fees::readFees(program_.settings(), tiers());
    NumericEdit* fields[] = {V1, V2, V3, V4, V5, V6};
    for (size_t i = 0; i < 6; ++i)
        fields[i]->setText(QString::number(t.v[i]));
    Vs->setText(Settings::numberText(t.vs, Vs->maskZec()));
}

void FeeSettingsDialog::saveFees()
{
    const Settings& s = program_.settings();
    const struct { const char* key; NumericEdit* field; } keys[] = {
        {"V1", V1}, {"V2", V2}, {"V3", V3}, {"V4", V4}, {"V5", V5}, {"V6", V6}, {"VS", Vs}};
    // The text is stored as it stands in the fields, which is why MemoButClick() tidies V6 and Vs
    // before it accepts.
    for (const auto& k : keys)
        s.writeSetting(QStringLiteral("TAXE"), QLatin1String(k.key), k.field->text());
}

bool FeeSettingsDialog::showFeeSettings()
{
    loadFees();
    V1->setFocus();
    const bool saved = exec() == QDialog::Accepted;
    if (saved)
        saveFees();
    return saved;
}

// Checks run from the top and stop at the first refusal, with the balloon on the field concerned
// and the box still open.
void FeeSettingsDialog::MemoButClick()
{
    MessagePort& m = program_.messages();
    if (V1->value() == 0) {
        m.warningBalloon(QStringLiteral("Nu ati scris valoarea!"), V1);
        return;
    }
    NumericEdit* order[] = {V1, V2, V3, V4, V5};
    // The fees of V1 to V5 may stay level but not fall: 3, 4, 4, 6, 7 passes, while 3, 4, 2 stops
    // at V3.
    for (int i = 1; i < 5; ++i) {
        if (order[i - 1]->value() > order[i]->value()) {
            m.warningBalloon(QStringLiteral("Valoare incorecta!"), order[i]);
            return;
        }
    }
    // Both fields are rewritten in the form loadFees() gives them, V6 without decimals, because
    // saveFees() copies their text.
    V6->setText(QString::number(qint64(V6->value())));
    Vs->setText(Settings::numberText(Vs->value(), Vs->maskZec()));
    accept();
}

// Loading on each call picks up fees stored since the last one. With V6 = 7 and VS = 0.005, a
// surface of 1300 gives 7 + 0.005 * 300 = 8.5, which rounds to 9.
qint64 FeeSettingsDialog::computeFee(double surface)
{
    loadFees();
    return fees::computeFee(tiers(), surface);
}

void FeeSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
