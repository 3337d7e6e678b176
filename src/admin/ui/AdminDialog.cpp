/*
 * Builds and runs the modal dialog that edits the town hall's data, legal terms, working paths,
 * the current user's password and the list of users. The constructor creates the controls group by
 * group, then lays them out and connects them, each step relying on members set by the earlier
 * ones. Names, terms and the status page address stay in the widgets until saveAndClose has
 * checked them all, while changes of paths, password and users are carried out as soon as they are
 * confirmed. The shared state is townHall_, whose signals refill the widgets. A successful change
 * of server sets endProgram_ and closes the dialog without saving the typed fields.
 */
#include "admin/ui/AdminDialog.h"

#include "admin/ui/FeeSettingsDialog.h"
#include "admin/ui/ServerAddressDialog.h"
#include "admin/ui/TemplateFieldsDialog.h"
#include "admin/TownHall.h"
#include "statuscode/StatusPageAddress.h"
#include "admin/UsersFile.h"
#include "admin/WorkingPaths.h"
#include "database/ChangeLog.h"
#include "documents/PdfCopy.h"
#include "documents/RtfReplacer.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/PickerPort.h"
#include "platform/widgets/NameListItem.h"
#include "platform/widgets/CapsEdit.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"
#include "terms/TermSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the pointer with its own type, so a control can be created, named and assigned to its
// member in one expression. It works for widgets, menus and actions alike, since they all inherit
// setObjectName from QObject.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The icon is taken from the parent's style, so the parent must not be null here, although Qt
// itself would accept a button without one.
QToolButton* glyphButton(QWidget* parent, const char* name, QStyle::StandardPixmap glyph, const char* hint)
{
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setToolTip(QLatin1String(hint));
    b->setAutoRaise(true);
    return b;
}

// The limit holds for text set by the program as well: QLineEdit cuts a longer setText() to
// maxLength, so a longer stored value would be shown, and saved again, shortened.
QLineEdit* textField(QWidget* parent, const char* name, int maxLength)
{
    auto* e = named(new widgets::LineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

// Both references are used by the slots for as long as the dialog lives, so the program and the
// town hall object must outlive it.
AdminDialog::AdminDialog(Program& program, admin::TownHall& townHall, QWidget* parent)
    : QDialog(parent), program_(program), townHall_(townHall)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Administrator program"));
    setModal(true);

    // The build functions must all run before layOutControls and wireControls, which use the
    // member pointers they set. Their order also matters to the keyboard: Qt's default tab order
    // follows the creation of the widgets, and Enter in a field moves on with focusNextChild().
    buildTownHallFields();
    buildPathControls();
    buildDocumentControls();
    buildTermsGroup();
    buildCloseButtons();
    buildPasswordGroup();
    buildUsersGroup();
    layOutControls();
    wireControls();

    connect(&townHall_, &admin::TownHall::loaded, this, os::guarded(program_.messages(), this, &AdminDialog::showLoaded));
    connect(&townHall_, &admin::TownHall::pathsChanged, this,
            os::guarded(program_.messages(), this, &AdminDialog::showPaths));
    // The first fill shows what townHall_ holds already. The PDF box and the user list are left
    // out; they are filled by showLoaded, and the list also each time the dialog is shown.
    showTownHallData();
    showTerms();
    showPaths();
}

void AdminDialog::buildTownHallFields()
{
    mayorEdit_ = textField(this, "Primar", 40);
    secretaryEdit_ = textField(this, "Secretar", 40);
    architectEdit_ = textField(this, "ArhitectSef", 40);
    countyBox_ = named(new QComboBox(this), "JudetC");
    // The county travels through TownHallData as a position in this list, not as a name, so
    // reordering countyList() would make an already saved number select another county.
    countyBox_->addItems(countyList());
    townHallEdit_ = textField(this, "Primaria", 80);
    statusPageEdit_ = textField(this, "AdresaStare", statuscode::kMaxAddressLength);
    statusPageEdit_->setPlaceholderText(QStringLiteral("https://..."));
    statusPageEdit_->setToolTip(QStringLiteral("Adresa paginii \"Unde este cererea mea?\", tiparita pe dovezile de "
                                               "inregistrare; goala: fara pagina."));
}

void AdminDialog::buildPathControls()
{
    serverFolderLabel_ = named(new QLabel(this), "CaleServer");
    backupFolderLabel_ = named(new QLabel(this), "CaleSalvari");
    scansFolderLabel_ = named(new QLabel(this), "CaleScanari");
    pickServerButton_ = glyphButton(this, "ModiCaleB", QStyle::SP_DirOpenIcon, "Modificare cale server.");
    dropServerButton_ = glyphButton(this, "DelCaleB", QStyle::SP_DialogDiscardButton, "Stergere cale server. Lucru local.");
    databaseServerButton_ = glyphButton(this, "ServerPgB", QStyle::SP_DriveNetIcon, "Conectare la un server PostgreSQL.");
    pickScansButton_ = glyphButton(this, "BitBtn3", QStyle::SP_DirOpenIcon, "Stabileste Directorul cu scanari");
    dropScansButton_ = glyphButton(this, "BitBtn4", QStyle::SP_DialogDiscardButton, "Sterge Cale scanari");
    pickBackupButton_ = glyphButton(this, "ModiSaveB", QStyle::SP_DirOpenIcon, "Modificare cale salvari automate.");
    dropBackupButton_ = glyphButton(this, "DelSaveB", QStyle::SP_DialogDiscardButton, "Stergere cale salvari automate.");
}

void AdminDialog::buildDocumentControls()
{
    feesButton_ = named(new QPushButton(QStringLiteral("Taxe pentru eliberarea C.U., Avizelor si Autorizatiilor"), this), "Button1");
    templatesButton_ = named(new QPushButton(QStringLiteral("Modele de Listare"), this), "ModeleB");
    templatesMenu_ = named(new QMenu(templatesButton_), "PopupMenu1");
    // Each row holds the action's object name, the caption in the menu and the file name of the
    // template.
    static const char* const kTemplates[][3] = {
        {"ModelAut", "Model Autorizatie", "ModelAut.rtf"},       {"ModelCert", "Model C.U.", "ModelCertif.rtf"},
        {"AvizAC", "Aviz Consiliu A.C.", "AvizConsiliuAC.rtf"},   {"AvizCU", "Aviz Consiliu C.U.", "AvizConsiliuCU.rtf"},
        {"PrelAC", "Cerere Prelungire A.C.", "PrelungireAC.rtf"}, {"PrelCU", "Cerere Prelungire C.U.", "PrelungireCU.rtf"},
    };
    for (const auto& t : kTemplates) {
        // The lambda runs long after this loop has ended, so it captures its own copy of the file
        // name by value.
        const QString file = QLatin1String(t[2]);
        named(templatesMenu_->addAction(QLatin1String(t[1]), this,
                                        os::guarded(program_.messages(), [this, file] { editTemplate(file); })),
              t[0]);
    }
    templatesMenu_->addSeparator();
    named(templatesMenu_->addAction(QStringLiteral("Campuri de completare..."), this,
                                    os::guarded(program_.messages(), this, &AdminDialog::showTemplateFields)),
          "CampuriModeleItem");
    // The menu drops down below the button's bottom-left corner.
    templatesButton_->setMenu(templatesMenu_);
    pdfCopyBox_ = named(new QCheckBox(QStringLiteral("Copie &PDF a documentelor listate"), this), "CopiePDF");
    // Without the office program the box is disabled, yet showLoaded still sets it and
    // saveSettings still stores it. A choice made earlier therefore survives a save on a machine
    // where it cannot be changed.
    if (documents::officeProgram().isEmpty()) {
        pdfCopyBox_->setEnabled(false);
        pdfCopyBox_->setToolTip(QStringLiteral("Copia PDF se face cu LibreOffice, care nu este instalat."));
    } else {
        pdfCopyBox_->setToolTip(QStringLiteral("LibreOffice salveaza fiecare document listat si ca PDF, langa el."));
    }
}

void AdminDialog::buildTermsGroup()
{
    termsGroup_ = named(new QGroupBox(QStringLiteral("Termene legale"), this), "TermeneGroup");
    auto* termsForm = new QFormLayout(termsGroup_);
    // Edit box i belongs to entry i of terms::daySettings() here, in showTerms and in readTerms.
    // The three loops and the termEdits_ array must keep the same count; a sixth setting would
    // need all of them changed.
    for (int i = 0; i < 5; ++i) {
        const terms::DaySetting& setting = terms::daySettings()[i];
        termEdits_[i] = named(new widgets::LineEdit(termsGroup_), setting.key);
        termEdits_[i]->setMaxLength(6);
        termsForm->addRow(QLatin1String(setting.caption), termEdits_[i]);
        connect(termEdits_[i], &QLineEdit::returnPressed, this,
                os::guarded(program_.messages(), [this] { focusNextChild(); }));
    }
    workingDaysBox_ =
        named(new QCheckBox(QStringLiteral("Termenele in &zile lucratoare"), termsGroup_), "ZileLucratoare");
    workingDaysBox_->setToolTip(
        QStringLiteral("Fara sambete, duminici si sarbatorile legale; altfel, zile calendaristice."));
    termsForm->addRow(workingDaysBox_);
}

void AdminDialog::buildCloseButtons()
{
    saveButton_ = named(new QPushButton(QStringLiteral("&Salveaza si inchide"), this), "SaveBut");
    cancelButton_ = named(new QPushButton(QStringLiteral("&Renunt"), this), "MemoBut");
}

void AdminDialog::buildPasswordGroup()
{
    passwordGroup_ = named(new QGroupBox(QStringLiteral(" Schimbare parola  "), this), "GroupBox1");
    // Both boxes take the same limit, that of the password field in the users file. With different
    // limits a long password typed twice could be cut differently, and changePassword would refuse
    // it as not matching.
    newPasswordEdit_ = named(new widgets::CapsEdit(users::kFieldChars, passwordGroup_), "Edit1");
    newPasswordEdit_->setMaskCharacter(QLatin1Char('*'));
    repeatPasswordEdit_ = named(new widgets::CapsEdit(users::kFieldChars, passwordGroup_), "Edit2");
    repeatPasswordEdit_->setMaskCharacter(QLatin1Char('*'));
    changePasswordButton_ = named(new QPushButton(QStringLiteral("&Schimba parola"), this), "BitBtn1");
}

void AdminDialog::buildUsersGroup()
{
    usersGroup_ = named(new QGroupBox(QStringLiteral("Utilizatori"), this), "GroupBox2");
    // Longer names are cut to 32 when stored.
    newUserEdit_ = named(new widgets::CapsEdit(32767, usersGroup_), "Utz");
    userList_ = named(new QListWidget(usersGroup_), "Lista");
    // With sorting on, an added name goes to its place in the order and not to the end. Row
    // numbers therefore shift and do not identify a user; deleteUser works with the item itself.
    userList_->setSortingEnabled(true);
    addUserButton_ = named(new QPushButton(QStringLiteral("Adauga"), usersGroup_), "Button2");
    deleteUserButton_ = named(new QPushButton(QStringLiteral("Sterge"), usersGroup_), "DelUtzB");
}

void AdminDialog::layOutControls()
{
    auto* data = new QFormLayout;
    data->addRow(QStringLiteral("Primar"), mayorEdit_);
    data->addRow(QStringLiteral("Secretar"), secretaryEdit_);
    data->addRow(QStringLiteral("Arhitect Sef"), architectEdit_);
    data->addRow(QStringLiteral("Judetul"), countyBox_);
    data->addRow(QStringLiteral("Denumire institutie"), townHallEdit_);
    data->addRow(QStringLiteral("Pagina de stare"), statusPageEdit_);
    // The label takes all the spare width, and the two buttons stay at its right in the order set,
    // clear.
    auto pathRow = [](QLabel* path, QToolButton* set, QToolButton* clear) {
        auto* row = new QHBoxLayout;
        row->addWidget(path, 1);
        row->addWidget(set);
        row->addWidget(clear);
        return row;
    };
    QHBoxLayout* serverRow = pathRow(serverFolderLabel_, pickServerButton_, dropServerButton_);
    // The row already holds the label at 0, the picker at 1 and the clear button at 2. Inserting
    // at 2 puts the database button between the two and moves the clear button to 3.
    serverRow->insertWidget(2, databaseServerButton_);
    data->addRow(QStringLiteral("Cale Server :"), serverRow);
    data->addRow(QStringLiteral("Cale Scanari :"), pathRow(scansFolderLabel_, pickScansButton_, dropScansButton_));
    data->addRow(QStringLiteral("Cale Salvari :"), pathRow(backupFolderLabel_, pickBackupButton_, dropBackupButton_));

    auto* password = new QFormLayout(passwordGroup_);
    password->addRow(QStringLiteral("Parola noua"), newPasswordEdit_);
    password->addRow(QStringLiteral("Inca odata"), repeatPasswordEdit_);
    // This button was created with the dialog as its parent; adding it to the group's layout makes
    // the group its parent, so it is shown and disabled together with the group.
    password->addRow(changePasswordButton_);

    auto* usersBox = new QGridLayout(usersGroup_);
    usersBox->addWidget(newUserEdit_, 0, 0);
    usersBox->addWidget(addUserButton_, 0, 1);
    usersBox->addWidget(userList_, 1, 0);
    // Without the alignment the button would be centred beside the tall list instead of standing
    // level with its first row.
    usersBox->addWidget(deleteUserButton_, 1, 1, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    right->addWidget(passwordGroup_);
    right->addWidget(usersGroup_);
    auto* left = new QVBoxLayout;
    left->addLayout(data);
    left->addWidget(termsGroup_);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(feesButton_);
    bottom->addWidget(templatesButton_);
    bottom->addWidget(pdfCopyBox_);
    bottom->addStretch();
    bottom->addWidget(saveButton_);
    bottom->addWidget(cancelButton_);
    // This is the layout installed on the dialog itself. The layouts created above without a
    // parent become owned through it when they are added, so none of them needs deleting.
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addLayout(bottom);
}

// The slots that do real work are wrapped in os::guarded with the program's message port, since
// the calls behind them can throw os::Failure and Qt does not support exceptions leaving a slot
// through signal delivery. A new slot that touches files or the database needs the same wrapping.
// Cancel goes straight to QDialog::reject, which has nothing to report.
void AdminDialog::wireControls()
{
    for (QLineEdit* e : {mayorEdit_, secretaryEdit_, architectEdit_, townHallEdit_, statusPageEdit_})
        connect(e, &QLineEdit::returnPressed, this, os::guarded(program_.messages(), [this] { focusNextChild(); }));
    connect(pickServerButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::connectToServer));
    connect(dropServerButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::disconnectFromServer));
    connect(databaseServerButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::connectToDatabaseServer));
    connect(pickScansButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::chooseScansFolder));
    connect(dropScansButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::dropScansFolder));
    connect(pickBackupButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::chooseBackupFolder));
    connect(dropBackupButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::switchOffBackups));
    connect(feesButton_, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &AdminDialog::openFees));
    connect(saveButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::saveAndClose));
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(changePasswordButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::changePassword));
    connect(newPasswordEdit_, &QLineEdit::returnPressed, repeatPasswordEdit_,
            os::guarded(program_.messages(), [this] { repeatPasswordEdit_->setFocus(); }));
    connect(repeatPasswordEdit_, &QLineEdit::returnPressed, this,
            os::guarded(program_.messages(), this, &AdminDialog::changePassword));
    connect(addUserButton_, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &AdminDialog::addUser));
    connect(deleteUserButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &AdminDialog::deleteUser));
    connect(newUserEdit_, &QLineEdit::returnPressed, this,
            os::guarded(program_.messages(), this, &AdminDialog::saveAndClose));
}

// Blocks until the dialog is closed. The flag is reset first because the same object can be shown
// again, and an earlier change of server would otherwise still count.
void AdminDialog::showAdministration()
{
    endProgram_ = false;
    // Disabling the group disables its controls too, so only ADMIN can add or delete users. The
    // password group stays enabled, as each user changes their own password there.
    usersGroup_->setEnabled(program_.currentUser == users::kAdmin);
    fillUserList();
    exec();
    // Runs whichever way the dialog was closed. When loaded arrives, showLoaded overwrites the
    // widgets, so edits given up with the cancel button do not come back at the next opening.
    townHall_.load();
}

// Replaces whatever is typed and not yet saved, so a load must not be started while someone is
// editing.
void AdminDialog::showLoaded()
{
    showTownHallData();
    showTerms();
    showPaths();
    // This is where the stored choice reaches the box. saveSettings writes the box back, so a
    // loaded signal must have come before the first save.
    pdfCopyBox_->setChecked(documents::pdfCopyEnabled(program_));
    fillUserList();
}

void AdminDialog::showTownHallData()
{
    const TownHallData& d = townHall_.data();
    mayorEdit_->setText(d.primar);
    secretaryEdit_->setText(d.secretar);
    architectEdit_->setText(d.arhitect);
    // An index of -1 leaves the box without a selection, and currentIndex() then gives -1 back
    // when the data is saved.
    countyBox_->setCurrentIndex(d.judet);
    townHallEdit_->setText(d.primaria);
    statusPageEdit_->setText(townHall_.statusPageAddress());
}

void AdminDialog::showTerms()
{
    const terms::TermSettings& t = townHall_.terms();
    // Each setting carries a pointer to its member of TermSettings. Indexing and the dot bind
    // tighter than the .* operator, so the entry's field is looked up first and then applied to t.
    for (int i = 0; i < 5; ++i)
        termEdits_[i]->setText(QString::number(t.*terms::daySettings()[i].field));
    workingDaysBox_->setChecked(t.workingDays);
}

// Stops at the first refused box, puts the focus there with its text selected and explains the
// refusal in a balloon. The boxes before it are already copied by then: if the third is refused,
// two values are set and workingDays is not. The caller must discard the values when the result is
// false.
bool AdminDialog::readTerms(terms::TermSettings* values)
{
    for (int i = 0; i < 5; ++i) {
        const terms::DaySetting& setting = terms::daySettings()[i];
        const auto days = terms::parseDays(setting, termEdits_[i]->text());
        // The test asks whether a value came back, not whether it is zero, so a 0 that parseDays
        // accepts for a setting is stored like any other number.
        if (!days) {
            termEdits_[i]->setFocus();
            termEdits_[i]->selectAll();
            program_.messages().warningBalloon(terms::refusal(setting, termEdits_[i]->text()), termEdits_[i]);
            return false;
        }
        values->*setting.field = *days;
    }
    values->workingDays = workingDaysBox_->isChecked();
    return true;
}

// Follows the same pattern as readTerms, but writes to the target only on success. An empty
// refusal text means the address is accepted, and what is handed back is its normalized form, not
// the typed one.
bool AdminDialog::readStatusPageAddress(QString* address)
{
    const QString typed = statusPageEdit_->text();
    if (const QString refusal = statuscode::addressRefusal(typed); !refusal.isEmpty()) {
        statusPageEdit_->setFocus();
        statusPageEdit_->selectAll();
        program_.messages().warningBalloon(refusal, statusPageEdit_);
        return false;
    }
    *address = statuscode::normalizedAddress(typed);
    return true;
}

// Also connected to pathsChanged on its own. Choosing a folder thus refreshes the three labels and
// leaves names and terms that are typed but not saved as they are.
void AdminDialog::showPaths()
{
    serverFolderLabel_->setText(townHall_.serverFolder());
    backupFolderLabel_->setText(townHall_.backupFolder());
    scansFolderLabel_->setText(townHall_.scansFolder());
}

void AdminDialog::fillUserList()
{
    // clear() deletes the old items, so no item pointer may be kept across this call. The names
    // are read from the users file again, which also brings in users added from other
    // workstations.
    userList_->clear();
    for (const QString& name : users::userNames(program_))
        userList_->addItem(new widgets::NameListItem(name));
}

void AdminDialog::saveSettings()
{
    terms::TermSettings termValues;
    QString address;
    // Both reads come before the first store, so a refused term or address leaves all the stored
    // settings as they were.
    if (!readTerms(&termValues) || !readStatusPageAddress(&address))
        return;
    townHall_.saveTerms(termValues);
    townHall_.saveStatusPageAddress(address);
    // The values are matched to the members of TownHallData by position: mayor, secretary,
    // architect, county, institution. The first three are all strings, so swapping two of them
    // would still compile and store the names in the wrong places.
    townHall_.save({mayorEdit_->text(), secretaryEdit_->text(), architectEdit_->text(), countyBox_->currentIndex(),
                    townHallEdit_->text()});
    showTownHallData(); // the names as cleaned for saving
    documents::setPdfCopyEnabled(program_, pdfCopyBox_->isChecked());
}

// No replacement is requested: the destination is the template itself, so openResult opens that
// file and not a filled-in copy. It is the one in the data folder in use, so with a shared folder
// the edit reaches every workstation working there.
void AdminDialog::editTemplate(const QString& file)
{
    documents::RtfReplacer rtf;
    rtf.destination = os::findNoCase(program_.folders().dataInUse, file);
    rtf.openResult(program_.shell());
}

void AdminDialog::showTemplateFields()
{
    TemplateFieldsDialog fields(this);
    fields.exec();
}

// saveSettings returns nothing and would simply stop on a refused value, so the same checks are
// made here first; otherwise the change would be logged and the dialog closed with nothing saved.
// The values read here are dropped, as saveSettings reads them again. If saving throws, accept()
// is not reached and the dialog stays open with the typed text.
void AdminDialog::saveAndClose()
{
    // Nothing is saved, logged or closed while a term or the address is refused.
    terms::TermSettings termValues;
    QString address;
    if (!readTerms(&termValues) || !readStatusPageAddress(&address))
        return;
    writeLog(program_, QStringLiteral("Modificare Setari."));
    saveSettings();
    accept();
}

void AdminDialog::endProgram()
{
    // Set before reject(), which emits its signals at once and lets exec() return, so whoever
    // reacts to the closing finds the flag in place.
    endProgram_ = true;
    reject();
}

void AdminDialog::connectToServer()
{
    // An empty path means the picker was cancelled, and nothing changes.
    const QString picked = program_.pickers().chooseFolder(this, QStringLiteral("Indicati baza de date din retea"), QString());
    if (picked.isEmpty())
        return;
    const QString folder = paths::withoutTrailingSeparator(picked);
    const os::ProgramFolders& f = program_.folders();
    MessagePort& m = program_.messages();
    // The folder already in use and the local data folder are refused, since neither would be a
    // change to another server. The comparison ignores letter case.
    if (os::samePathNoCase(folder, f.dataInUse) || os::samePathNoCase(folder, f.localData)) {
        m.mesaj(QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"), msg::Error, msg::OK);
        return;
    }
    // One missing table is enough to refuse the folder. With Urb.dbf and Log.dbf absent the result
    // is "Urb", but the message shows the folder and not the table.
    if (!paths::missingTable(folder).isEmpty()) {
        m.mesaj(QStringLiteral("Conectare server"),
                QStringLiteral("Baza de date ") + folder + QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"),
                msg::Error, msg::OK);
        return;
    }
    // The new folder is stored first, then announced, and the dialog closes last. The session does
    // not switch over by itself, which is why the message asks for a restart.
    townHall_.connectServer(folder);
    m.mesaj(QStringLiteral("Conectat la server"),
            QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"), msg::Information, msg::OK);
    endProgram();
}

void AdminDialog::connectToDatabaseServer()
{
    ServerAddressDialog ask(program_, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    MessagePort& m = program_.messages();
    const QString address = ask.address(), shared = paths::withoutTrailingSeparator(ask.sharedFolder());
    // Tried before it is kept: a workstation that starts on a server it
    // cannot reach only asks where to work.
    QString why;
    // The checks run from the cheapest to the dearest: the form of the address, the shared folder,
    // and only then a connection. The first reason found is kept in why, and an empty why at the
    // end means that everything passed.
    if (!db::Engine::isServerAddress(address)) {
        why = QStringLiteral("Adresa trebuie sa inceapa cu postgresql://");
    } else if (shared.isEmpty() || !QFileInfo(shared).isDir()) {
        why = QStringLiteral("Folderul comun %1 nu exista.").arg(shared);
    } else {
        try {
            // The trial uses an Engine of its own, destroyed at the end of the try block and
            // before anything is stored, so a failed attempt leaves the settings untouched.
            db::Engine probe;
            probe.connectServer(address, QString());
            // Once why is set, the remaining tables are not asked for, so the message names the
            // first one missing. Log, which missingTable wants in a folder, is not required here.
            for (const char* t : {"Cereri", "Aut", "Urb", "Regim"})
                if (why.isEmpty() && !probe.tableExists(QLatin1String(t)))
                    why = QStringLiteral("Baza de date nu are tabela %1.").arg(QLatin1String(t));
        } catch (const os::Failure& e) {
            // A failed connection becomes a reason like the others and ends in the same message,
            // instead of leaving the slot as an exception.
            why = e.message();
        }
    }
    if (!why.isEmpty()) {
        m.mesaj(QStringLiteral("Conectare server"),
                QStringLiteral("Serverul ") + address + QStringLiteral("\rNU este corect!\r") + why, msg::Error, msg::OK);
        return;
    }
    townHall_.connectDatabaseServer(address, shared);
    m.mesaj(QStringLiteral("Conectat la server"),
            QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"), msg::Information, msg::OK);
    endProgram();
}

void AdminDialog::disconnectFromServer()
{
    MessagePort& m = program_.messages();
    if (townHall_.serverFolder().size() < 7) {
        m.warningBalloon(QStringLiteral("Nu aveti ce sterge."), serverFolderLabel_);
        return;
    }
    // Da and Nu choose the buttons offered, while the answer is compared with msg::Yes. Any other
    // answer leaves the connection as it is.
    if (m.mesaj(QStringLiteral("Stergere cale server"), QStringLiteral("Doriti sa va deconectati de la server?"),
                msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return;
    townHall_.disconnectServer();
    m.mesaj(QStringLiteral("Deconectat de la server"),
            QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"), msg::Information, msg::OK);
    endProgram();
}

void AdminDialog::chooseBackupFolder()
{
    MessagePort& m = program_.messages();
    // Asked before the picker opens, so someone at a workstation connected to a server is not made
    // to choose a folder that would then be refused.
    if (!program_.folders().worksLocally()) {
        m.mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Numai Serverul poate salva automat!"), msg::Error,
                msg::OK);
        return;
    }
    const QString picked = program_.pickers().chooseFolder(this, QStringLiteral("Indicati calea salvarilor automate"), QString());
    if (picked.isEmpty())
        return;
    const QString folder = paths::withoutTrailingSeparator(picked);
    // The check really creates a file, so a folder that can be read but not written is turned down
    // now and not when the first backup is made.
    if (!paths::canWriteIn(folder, QStringLiteral("test.txt"))) {
        m.mesaj(QStringLiteral("Stabilire cale salvari"),
                QStringLiteral("Nu pot scrie in ") + folder + QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"),
                msg::Error, msg::OK);
        return;
    }
    // The label is not set here; showPaths does that when townHall_ emits pathsChanged.
    townHall_.setBackupFolder(folder);
    m.mesaj(QStringLiteral("Salvari automate"),
            QStringLiteral("\rCalea pentru Salvari Automate este acum \r") + folder + QStringLiteral("."),
            msg::Information, msg::OK);
}

// Shared by the buttons that drop the backup and the scans path; true only when there is a path
// and the user agreed. Paths shorter than two characters count as none, which covers both the
// empty text and the "-" that readBackupFolder gives when there is no folder: "-" has size 1 and
// gets the balloon, "/b" has size 2 and gets the question.
bool AdminDialog::confirmDropPath(const QString& path, QLabel* pathLabel, const QString& nothingToDrop,
                                  const QString& title, const QString& question)
{
    MessagePort& m = program_.messages();
    if (path.trimmed().size() < 2) {
        m.warningBalloon(nothingToDrop, pathLabel);
        return false;
    }
    return m.mesaj(title, question, msg::Confirmation, msg::Da | msg::Nu) == msg::Yes;
}

void AdminDialog::switchOffBackups()
{
    if (!confirmDropPath(
            townHall_.backupFolder(), backupFolderLabel_, QStringLiteral("Salvarea automata este deja dezactivata."),
            QStringLiteral("Stergere cale salvari"), QStringLiteral("Doriti sa dezactivati salvarea automata?")))
        return;
    townHall_.switchOffBackups();
    program_.messages().mesaj(QStringLiteral("Salvare Automata"),
                              QStringLiteral("Salvarea automata a fost dezactivata!"), msg::Information, msg::OK);
}

void AdminDialog::chooseScansFolder()
{
    const QString picked = program_.pickers().chooseFolder(this, QStringLiteral("Indicati Directorul cu scanari"), QString());
    if (picked.isEmpty())
        return;
    const QString folder = paths::withoutTrailingSeparator(picked);
    const os::ProgramFolders& f = program_.folders();
    MessagePort& m = program_.messages();
    // Scans may not go straight into a data folder. Only these two folders themselves are
    // compared, so a subfolder of one of them goes on to the write test.
    if (os::samePathNoCase(folder, f.dataInUse) || os::samePathNoCase(folder, f.localData)) {
        m.mesaj(QStringLiteral("Selectare Cale Scanari"), QStringLiteral("\rNu puteti stoca scanarile aici!"),
                msg::Error, msg::OK);
        return;
    }
    if (!paths::canWriteIn(folder, QStringLiteral("testcon.tmp"))) {
        m.mesaj(QStringLiteral("Selectare Cale Scanari"), QStringLiteral("\rNu pot scrie in ") + folder + QStringLiteral(" !"),
                msg::Error, msg::OK);
        return;
    }
    townHall_.setScansFolder(folder);
    m.mesaj(QStringLiteral("Cale Scanari"), QStringLiteral("A fost stabilita calea scanarilor!"), msg::Information,
            msg::OK);
}

void AdminDialog::dropScansFolder()
{
    if (!confirmDropPath(townHall_.scansFolder(), scansFolderLabel_, QStringLiteral("Nu aveti ce sterge."),
                         QStringLiteral("Stergere cale scanari"),
                         QStringLiteral("Doriti sa anulati directorul cu scanari?")))
        return;
    townHall_.clearScansFolder();
    program_.messages().mesaj(QStringLiteral("Cale Scanari"), QStringLiteral("\rCalea scanarilor a fost mutata local!"),
                              msg::Information, msg::OK);
}

void AdminDialog::openFees()
{
    // The dialog may be absent, and the button then does nothing.
    if (FeeSettingsDialog* fees = program_.windows().feeSettingsDialog())
        fees->showFeeSettings();
}

void AdminDialog::changePassword()
{
    MessagePort& m = program_.messages();
    if (newPasswordEdit_->text() != repeatPasswordEdit_->text()) {
        m.mesaj(QStringLiteral("Eroare la completare"),
                QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"), msg::Error, msg::OK);
        QApplication::beep();
        return;
    }
    // Two empty boxes match each other and get past the first test, so an empty password needs a
    // confirmation of its own. For any other password the question is skipped by the
    // short-circuit; answering No returns with the stored password unchanged.
    if (repeatPasswordEdit_->text().isEmpty()
        && m.mesaj(QStringLiteral("Eroare la completare"),
                   QStringLiteral("ATENTIE !\r\nDoriti sa dezactivati parola de administrator?"), msg::Warning,
                   msg::Da | msg::Nu) != msg::Yes)
        return;
    // Changes the password of whoever is logged in, which need not be ADMIN.
    users::setUserPassword(program_, program_.currentUser, repeatPasswordEdit_->text());
    m.mesaj(QStringLiteral("Confirmare"), QStringLiteral("Parola a fost schimbata cu succes!"), msg::Information,
            msg::OK);
    // Cleared only after the change, so a mismatch leaves the typed text to be corrected. The
    // dialog object can be shown again, and the password must not still be in the boxes then.
    newPasswordEdit_->clear();
    repeatPasswordEdit_->clear();
}

void AdminDialog::addUser()
{
    MessagePort& m = program_.messages();
    const QString name = newUserEdit_->text().trimmed();
    // The trimmed name is put back in the box, so the user sees exactly what is checked and
    // stored.
    newUserEdit_->setText(name);
    if (name.isEmpty()) {
        m.warningBalloon(QStringLiteral("Completati numele Utilizatorului!"), newUserEdit_);
        return;
    }
    // MatchFixedString compares whole names without regard to case, so "Ana" finds "ANA". The list
    // does not contain ADMIN; that name gets past this test and is refused by users::addUser,
    // which looks in the file itself. The file can also hold names added elsewhere since the list
    // was filled.
    if (!userList_->findItems(name, Qt::MatchFixedString).isEmpty()) {
        m.warningBalloon(QStringLiteral("Utilizator exista deja!"), newUserEdit_);
        return;
    }
    // The item gets the same cut as the record: a name of 40 characters is listed as its first 32,
    // so that a later deletion looks for the name as stored.
    if (users::addUser(program_, name))
        userList_->addItem(new widgets::NameListItem(name.left(users::kFieldChars)));
    else
        m.mesaj(QStringLiteral("Adaugare Utilizator"), name + QStringLiteral(" exista deja in lista!"), msg::Error,
                msg::OK);
    newUserEdit_->clear();
}

void AdminDialog::deleteUser()
{
    QListWidgetItem* item = userList_->currentItem();
    // A list can have a current item that is not selected. Requiring both ensures that the user
    // being deleted is the one highlighted on the screen.
    if (!item || !item->isSelected()) {
        program_.messages().warningBalloon(QStringLiteral("Specificati mai intai Utilizatorul de sters!"), userList_);
        return;
    }
    const QString name = item->text();
    if (program_.messages().mesaj(QStringLiteral("Stergere Utilizator"),
                                  QStringLiteral("Doriti sa stergem pe ") + name + QStringLiteral("?"),
                                  msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return;
    // The file comes first: if this throws, the name stays in the list, as its record may still
    // exist. Deleting the item afterwards also takes it out of the list widget.
    users::deleteUser(program_, name);
    delete item;
}

// A QLineEdit emits returnPressed and then lets the key travel on to the dialog, where QDialog
// would click the default button. Accepting the event ends it here, for the main Enter key and the
// keypad one alike.
void AdminDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the field handlers; it never presses a default button here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);   // Esc closes as "&Renunt"
}
