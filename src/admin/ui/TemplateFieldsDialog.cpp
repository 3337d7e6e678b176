/*
 * Shows the help on template placeholders in a read-only text box. The text comes whole from
 * documents::templateFieldsHelp() when the dialog is made and does not change afterwards; text()
 * returns it as shown.
 */
#include "admin/ui/TemplateFieldsDialog.h"

#include "documents/TemplateFields.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TemplateFieldsDialog::TemplateFieldsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CampuriModele"));
    setWindowTitle(QStringLiteral("Campuri de completare"));
    setModal(true);
    text_ = new QPlainTextEdit(documents::templateFieldsHelp(), this);
    text_->setObjectName(QStringLiteral("CampuriText"));
    text_->setReadOnly(true);
    // Read-only, the text still takes the focus, so it scrolls by keyboard.
    text_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Reuses the window title as the accessible name, so the title has to be set before this line.
    text_->setAccessibleName(windowTitle());
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* buttons = new QDialogButtonBox(this);
    // With the reject role the button ends the dialog just as Escape does; there is no result to
    // accept.
    QPushButton* close = buttons->addButton(QStringLiteral("&Inchide"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("InchideBut"));
    close->setAccessibleName(QStringLiteral("Inchide"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(760, 560);
}

QString TemplateFieldsDialog::text() const { return text_->toPlainText(); }
