/*
 * Shows a modal form for a suggestion, checks the fields and sends them. showSuggestions() fills
 * the form and runs it; while it is open, send() stops at the first invalid field or makes one
 * request and closes the dialog. The outcome passes between the two through attempted_ and
 * confirmed_, which showSuggestions() reads after exec() returns to choose the message and decide
 * what to store. The field checks, the request's address and the sending itself are left to the
 * functions in the suggestions namespace.
 */
#include "suggestions/SuggestionDialog.h"

#include "platform/os/ErrorReport.h"
#include "platform/widgets/TextBox.h"
#include "platform/os/ProgressPort.h"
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
// The workstation settings that hold the sender's details between runs. Under a changed name, the
// values already stored would no longer be found.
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

    nameEdit_ = new widgets::LineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nume"));
    nameEdit_->setMaxLength(60);
    phoneEdit_ = new widgets::CapsEdit(10, this);
    phoneEdit_->setObjectName(QStringLiteral("telefon_fax"));
    mailEdit_ = new widgets::LineEdit(this);
    mailEdit_->setObjectName(QStringLiteral("mail"));
    mailEdit_->setMaxLength(60);
    localityEdit_ = new widgets::CapsEdit(60, this);
    localityEdit_->setObjectName(QStringLiteral("comuna"));
    suggestionEdit_ = new widgets::TextBox(this);
    suggestionEdit_->setObjectName(QStringLiteral("produs"));
    suggestionEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* phoneRow = new QHBoxLayout;
    phoneRow->addWidget(phoneEdit_);
    phoneRow->addWidget(new QLabel(QStringLiteral("ex: 0721234567"), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Numele dvs."), nameEdit_);
    form->addRow(QStringLiteral("Telefon"), phoneRow);
    form->addRow(QStringLiteral("Email"), mailEdit_);
    form->addRow(QStringLiteral("Localitate / Judet"), localityEdit_);

    suggestionLabel_ = new QLabel(QStringLiteral("Sugestia dvs."), this);
    suggestionLabel_->setObjectName(QStringLiteral("MemoCaption"));
    sendButton_ = new QPushButton(QStringLiteral("&Trimite sugestia"), this);
    sendButton_->setObjectName(QStringLiteral("MemoBut"));
    closeButton_ = new QPushButton(QStringLiteral("&Renunt"), this);
    closeButton_->setObjectName(QStringLiteral("CloseBut"));
    // Enter moves between the fields; it never presses a button by itself.
    for (QPushButton* b : {sendButton_, closeButton_})
        b->setAutoDefault(false);
    connect(sendButton_, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &SuggestionDialog::send));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sendButton_);
    buttons->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(suggestionLabel_);
    layout->addWidget(suggestionEdit_);
    layout->addLayout(buttons);

    // Only the four fields above the text are watched; Enter inside the suggestion box does not
    // pass through this filter.
    for (QWidget* w : {static_cast<QWidget*>(nameEdit_), static_cast<QWidget*>(phoneEdit_),
                       static_cast<QWidget*>(mailEdit_), static_cast<QWidget*>(localityEdit_)})
        w->installEventFilter(this);
}

bool SuggestionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt::Key_Return is the main Enter key and Qt::Key_Enter the one on the numeric keypad.
        // Returning true consumes the press, so neither the field nor the dialog handles it again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterTab(static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SuggestionDialog::enterTab(QWidget* from)
{
    // The order in which Enter moves, which must follow the rows of the form. The loop stops at 4
    // because it reaches for order[i + 1]: from mailEdit_, at index 2, the focus goes to
    // localityEdit_, at index 3. The text box is only a destination.
    QWidget* order[] = {nameEdit_, phoneEdit_, mailEdit_, localityEdit_, suggestionEdit_};
    for (int i = 0; i < 4; ++i)
        if (order[i] == from)
            order[i + 1]->setFocus(Qt::TabFocusReason);
}

bool SuggestionDialog::showSuggestions(const QString& institution, const QString& countyName)
{
    // The dialog object is used again, so the flags of the last opening must go: a success left in
    // them would show the success message again after a plain cancel.
    attempted_ = confirmed_ = false;
    setWindowTitle(QStringLiteral("Trimitere sugestie"));
    suggestionLabel_->setText(QStringLiteral("Sugestia dvs."));
    // The details are read afresh at each opening, so edits that were not stored are lost. The
    // suggestion box is not touched here and keeps its text.
    const Settings& settings = program_.settings();
    nameEdit_->setText(settings.readWorkstationSetting(kKeyName));
    phoneEdit_->setText(settings.readWorkstationSetting(kKeyPhone));
    mailEdit_->setText(settings.readWorkstationSetting(kKeyMail));
    QString locality = settings.readWorkstationSetting(kKeyLocality);
    // A stored value of blanks alone counts as none and also gets the default.
    if (locality.trimmed().isEmpty())
        locality = institution + QStringLiteral(" / ") + countyName;
    localityEdit_->setText(locality);
    nameEdit_->setFocus();

    // Blocks until the dialog closes, either through reject() or through accept() at the end of
    // send().
    exec();

    // Closed without a send: no message appears and no setting is written.
    if (!attempted_)
        return false;
    // Only a confirmed send stores the details and empties the text. After a failed one the text
    // stays, so the user can open the dialog and try again without retyping it.
    if (confirmed_) {
        settings.writeWorkstationSetting(kKeyName, nameEdit_->text());
        settings.writeWorkstationSetting(kKeyPhone, phoneEdit_->text());
        settings.writeWorkstationSetting(kKeyMail, mailEdit_->text());
        settings.writeWorkstationSetting(kKeyLocality, localityEdit_->text());
        suggestionEdit_->clear();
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

// Each failed check shows a balloon at its field and returns with the dialog still open and both
// flags unchanged, so closing it afterwards counts as no attempt.
void SuggestionDialog::send()
{
    MessagePort& messages = program_.messages();
    // The cleaned name goes back into the field, so what the user sees is what is checked, sent
    // and, after a confirmation, stored. The phone is treated the same way.
    nameEdit_->setText(suggestions::clean(nameEdit_->text()));
    if (!suggestions::nameValid(nameEdit_->text())) {
        messages.warningBalloon(QStringLiteral("Nume incorect!"), nameEdit_);
        return;
    }
    phoneEdit_->setText(suggestions::clean(phoneEdit_->text()));
    if (!suggestions::phoneValid(phoneEdit_->text())) {
        messages.warningBalloon(QStringLiteral("Telefon incorect!"), phoneEdit_);
        return;
    }
    // Checked as typed, without clean(): emailValid() already refuses anything but ASCII letters,
    // digits, "-", "." and "_" around the "@".
    if (!suggestions::emailValid(mailEdit_->text())) {
        messages.warningBalloon(QStringLiteral("Email incorect!"), mailEdit_);
        return;
    }
    // Only the local copy is cleaned; the box keeps the user's own wording, which matters if the
    // send fails.
    const QString text = suggestions::clean(suggestionEdit_->toPlainText());
    if (!suggestions::suggestionValid(text)) {
        messages.warningBalloon(QStringLiteral("Sugestia dvs este prea scurta!"), suggestionEdit_);
        return;
    }
    // The fields are filled by position, and here the locality comes before the phone, unlike on
    // the form. Swapped values would still compile, since they are all strings.
    const QString address = suggestions::requestAddress(
        suggestions::baseAddress(program_), {nameEdit_->text(), localityEdit_->text(), phoneEdit_->text(), mailEdit_->text(), text});

    ProgressPort& progress = program_.progress();
    {
        // The inner block ends the life of this scope object before accept() closes the dialog.
        ProgressScope shown(progress, QStringLiteral("Transmit mesajul..."));
        progress.setMaximum(2);
        progress.setPosition(1);
        // Set before the call, so that even a send left through an exception counts as an attempt.
        attempted_ = true;
        confirmed_ = suggestions::sendSuggestion(program_, address);
        progress.setPosition(2);
        progress.keepAlive();
    }
    // Closes the dialog after a failed send too; the result is carried by confirmed_, not by the
    // dialog's return code.
    accept();
}
