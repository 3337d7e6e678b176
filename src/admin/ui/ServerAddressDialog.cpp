/*
 * Lets the user enter the PostgreSQL address and the office's shared folder. The constructor fills
 * both boxes from the workstation settings, and the folder can also be picked through the picker
 * port. The dialog neither stores the values nor connects: after it is accepted, its caller takes
 * them from address() and sharedFolder().
 */
#include "admin/ui/ServerAddressDialog.h"

#include "platform/os/ErrorReport.h"
#include "platform/os/PickerPort.h"
#include "startup/Program.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes one text box, owned by the parent. The caption becomes the accessible name, since the
// visible label is made separately and holds an & for its shortcut.
QLineEdit* field(QWidget* parent, const char* name, const QString& caption, const QString& value)
{
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(caption);
    // The value is already in the box when the limit is set, so a longer one is cut to its first
    // 1000 characters.
    e->setMaxLength(1000);
    e->setMinimumWidth(420);
    return e;
}

} // namespace

ServerAddressDialog::ServerAddressDialog(Program& program, QWidget* parent) : QDialog(parent), program_(program)
{
    setObjectName(QStringLiteral("ServerPg"));
    setWindowTitle(QStringLiteral("Server PostgreSQL"));
    setModal(true);
    const Settings& s = program.settings();
    const QString current = s.readWorkstationSetting(QStringLiteral("SERVER"));
    address_ = field(this, "AdresaServer", QStringLiteral("Adresa serverului"),
                     current.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive) ? current : QString());
    address_->setPlaceholderText(QStringLiteral("postgresql://utilizator@server/baza"));
    folder_ = field(this, "FolderComun", QStringLiteral("Folderul comun"),
                    s.readWorkstationSetting(QStringLiteral("SERVERFOLDER")));
    folderButton_ = new QPushButton(QStringLiteral("&Alege..."), this);
    folderButton_->setObjectName(QStringLiteral("AlegeFolderB"));
    folderButton_->setAccessibleName(QStringLiteral("Alege folderul comun"));
    connect(folderButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &ServerAddressDialog::chooseFolder));

    auto* note = new QLabel(QStringLiteral("Parola nu se scrie aici: se pune in ~/.pgpass sau intr-un fisier de servicii."),
                            this);
    note->setObjectName(QStringLiteral("NotaParola"));
    note->setWordWrap(true);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_);
    folderRow->addWidget(folderButton_);
    auto* form = new QFormLayout;
    auto* addressLabel = new QLabel(QStringLiteral("Adresa &serverului:"), this);
    // The & in a label works only with a buddy: Alt+S now moves to the address and Alt+F to the
    // folder. QFormLayout sets a buddy by itself only for labels given as plain text, not for
    // label widgets as here.
    addressLabel->setBuddy(address_);
    auto* folderLabel = new QLabel(QStringLiteral("&Folderul comun:"), this);
    folderLabel->setBuddy(folder_);
    form->addRow(addressLabel, address_);
    form->addRow(folderLabel, folderRow);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Conectare"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ConectareB"));
    ok->setAccessibleName(QStringLiteral("Conectare"));
    // Enter in a text box presses this button, which accepts the dialog.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Renunt"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("RenuntB"));
    cancel->setAccessibleName(QStringLiteral("Renunt"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// Spaces around a pasted address are dropped. Accepting checks nothing, so the caller must be
// ready for an empty address or folder.
QString ServerAddressDialog::address() const { return address_->text().trimmed(); }
QString ServerAddressDialog::sharedFolder() const { return folder_->text().trimmed(); }

// The folder in the box is handed to the picker, and an empty answer leaves that text unchanged.
void ServerAddressDialog::chooseFolder()
{
    const QString picked =
        program_.pickers().chooseFolder(this, QStringLiteral("Indicati folderul comun al biroului"), folder_->text());
    if (!picked.isEmpty())
        folder_->setText(picked);
}
