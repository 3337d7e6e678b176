#include "suggestions/SuggestionDialog.h"

#include "platform/widgets/TextBox.h"
#include "shared/ProgressWindow.h"
#include "platform/widgets/CapsEdit.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"
#include "suggestions/SuggestionService.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kHeading = QStringLiteral("Transmitere Sugestie");
const QString kKeyName = QStringLiteral("SugestieNume");
const QString kKeyPhone = QStringLiteral("Telefon_fax");
const QString kKeyMail = QStringLiteral("Mail");
const QString kKeyLocality = QStringLiteral("SugestieComuna");

} // namespace

SuggestionDialog::SuggestionDialog(Program& program, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), program_(program)
{
    setObjectName(QStringLiteral("Sugestii"));
    setWindowTitle(QStringLiteral("Trimitere sugestie"));
    setModal(true);
    resize(460, 420);

    nume = new widgets::LineEdit(this);
    nume->setObjectName(QStringLiteral("nume"));
    nume->setMaxLength(60);
    telefon_fax = new widgets::CapsEdit(10, this);
    telefon_fax->setObjectName(QStringLiteral("telefon_fax"));
    mail = new widgets::LineEdit(this);
    mail->setObjectName(QStringLiteral("mail"));
    mail->setMaxLength(60);
    comuna = new widgets::CapsEdit(60, this);
    comuna->setObjectName(QStringLiteral("comuna"));
    produs = new widgets::TextBox(this);
    produs->setObjectName(QStringLiteral("produs"));
    produs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* phoneRow = new QHBoxLayout;
    phoneRow->addWidget(telefon_fax);
    phoneRow->addWidget(new QLabel(QStringLiteral("ex: 0721234567"), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Numele dvs."), nume);
    form->addRow(QStringLiteral("Telefon"), phoneRow);
    form->addRow(QStringLiteral("Email"), mail);
    form->addRow(QStringLiteral("Localitate / Judet"), comuna);

    MemoCaption = new QLabel(QStringLiteral("Sugestia dvs."), this);
    MemoCaption->setObjectName(QStringLiteral("MemoCaption"));
    MemoBut = new QPushButton(QStringLiteral("&Trimite sugestia"), this);
    MemoBut->setObjectName(QStringLiteral("MemoBut"));
    CloseBut = new QPushButton(QStringLiteral("&Renunt"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    // Enter moves between the fields; it never presses a button by itself.
    for (QPushButton* b : {MemoBut, CloseBut})
        b->setAutoDefault(false);
    connect(MemoBut, &QPushButton::clicked, this, &SuggestionDialog::MemoButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MemoCaption);
    layout->addWidget(produs);
    layout->addLayout(buttons);

    for (QWidget* w : {static_cast<QWidget*>(nume), static_cast<QWidget*>(telefon_fax),
                       static_cast<QWidget*>(mail), static_cast<QWidget*>(comuna)})
        w->installEventFilter(this);
}

bool SuggestionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterTab(static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SuggestionDialog::enterTab(QWidget* from)
{
    QWidget* order[] = {nume, telefon_fax, mail, comuna, produs};
    for (int i = 0; i < 4; ++i)
        if (order[i] == from)
            order[i + 1]->setFocus(Qt::TabFocusReason);
}

bool SuggestionDialog::showSuggestions(const QString& institution, const QString& countyName)
{
    attempted_ = confirmed_ = false;
    setWindowTitle(QStringLiteral("Trimitere sugestie"));
    MemoCaption->setText(QStringLiteral("Sugestia dvs."));
    const Settings& settings = program_.settings();
    nume->setText(settings.readWorkstationSetting(kKeyName));
    telefon_fax->setText(settings.readWorkstationSetting(kKeyPhone));
    mail->setText(settings.readWorkstationSetting(kKeyMail));
    QString locality = settings.readWorkstationSetting(kKeyLocality);
    if (locality.trimmed().isEmpty())
        locality = institution + QStringLiteral(" / ") + countyName;
    comuna->setText(locality);
    nume->setFocus();

    exec();

    if (!attempted_)
        return false;
    if (confirmed_) {
        settings.writeWorkstationSetting(kKeyName, nume->text());
        settings.writeWorkstationSetting(kKeyPhone, telefon_fax->text());
        settings.writeWorkstationSetting(kKeyMail, mail->text());
        settings.writeWorkstationSetting(kKeyLocality, comuna->text());
        produs->clear();
        program_.messages().mesaj(kHeading,
                                  QStringLiteral("Mesajul a fost transmis!\rRaspunsul il veti primi in curand in "
                                                 "emailul dvs. sau la telefon.\rVa multumim!"),
                                  msg::Information, msg::OK);
    } else {
        program_.messages().mesaj(kHeading,
                                  QStringLiteral("Mesajul nu poate fi transmis!\rVerificati daca aveti internet sau "
                                                 "daca nu ati restrictionat accesul la internet al programului!"),
                                  msg::Error, msg::OK);
    }
    return confirmed_;
}

void SuggestionDialog::MemoButClick()
{
    MessagePort& messages = program_.messages();
    nume->setText(suggestions::clean(nume->text()));
    if (!suggestions::nameValid(nume->text())) {
        messages.warningBalloon(QStringLiteral("Nume incorect!"), nume);
        return;
    }
    telefon_fax->setText(suggestions::clean(telefon_fax->text()));
    if (!suggestions::phoneValid(telefon_fax->text())) {
        messages.warningBalloon(QStringLiteral("Telefon incorect!"), telefon_fax);
        return;
    }
    if (!suggestions::emailValid(mail->text())) {
        messages.warningBalloon(QStringLiteral("Email incorect!"), mail);
        return;
    }
    const QString text = suggestions::clean(produs->toPlainText());
    if (!suggestions::suggestionValid(text)) {
        messages.warningBalloon(QStringLiteral("Sugestia dvs este prea scurta!"), produs);
        return;
    }
    const QString address = suggestions::requestAddress(
        suggestions::baseAddress(program_), {nume->text(), comuna->text(), telefon_fax->text(), mail->text(), text});

    ProgressPort& progress = ProgressWindow::of(program_);
    {
        ProgressScope shown(progress, QStringLiteral("Transmit mesajul..."));
        progress.setMaximum(2);
        progress.setPosition(1);
        attempted_ = true;
        confirmed_ = suggestions::sendSuggestion(program_, address);
        progress.setPosition(2);
        progress.keepAlive();
    }
    accept();
}
