/*
 * Builds and runs the modal administration dialog, whose controls double as the store of current
 * values: loadSettings fills them and the getters read straight from them. The official,
 * institution and PDF fields reach the settings only through saveSettings, which MemoP calls. The
 * folder buttons, the password change and the user list write at once, so closing with "&Renunt"
 * does not undo them. Connecting to or disconnecting from a server also raises endProgram_ and
 * closes the dialog, leaving the caller to end the program. The constructor reads no stored
 * settings, so loadSettings has to run before the getters mean anything.
 */
#include "admin/AdminDialog.h"

#include "admin/FeeSettingsDialog.h"
#include "admin/TownHallSettings.h"
#include "admin/UsersFile.h"
#include "admin/WorkingPaths.h"
#include "database/ChangeLog.h"
#include "database/SqlText.h"
#include "documents/PdfCopy.h"
#include "documents/RtfReplacer.h"
#include "platform/os/FileNames.h"
#include "platform/os/PickerPort.h"
#include "platform/widgets/NameListItem.h"
#include "platform/widgets/CapsEdit.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section of the local settings that holds CALESCANARI. Reading and both writes go through this
// one constant, so they cannot drift apart.
const QString kConst = QStringLiteral("CONST");

// Hands back the pointer with its own type, so creating, naming and assigning to a member fit in
// one expression with no cast.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The parent owns the button and also supplies the style for the icon. The hint is read as
// Latin-1, so text outside that set would show wrongly.
QToolButton* glyphButton(QWidget* parent, const char* name, QStyle::StandardPixmap glyph, const char* hint)
{
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setToolTip(QLatin1String(hint));
    b->setAutoRaise(true);
    return b;
}

// The limit holds for setText as well as for typing: a stored official's name of 45 characters
// loads as its first 40, and the next save writes those 40 back.
QLineEdit* textField(QWidget* parent, const char* name, int maxLength)
{
    auto* e = named(new widgets::LineEdit(parent), name);
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

// Creates the controls, then lays them out, then connects them. The three path labels start with
// placeholder text and the user list starts empty.
AdminDialog::AdminDialog(Program& program, QWidget* parent) : QDialog(parent), program_(program)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Administrator program"));
    setModal(true);

    Primar = textField(this, "Primar", 40);
    Secretar = textField(this, "Secretar", 40);
    ArhitectSef = textField(this, "ArhitectSef", 40);
    JudetC = named(new QComboBox(this), "JudetC");
    // The position in countyList is what loadSettings selects and what saveSettings hands to
    // writeTownHall, so changing the order of that list changes which county a given index shows.
    JudetC->addItems(countyList());
    JudetC->setCurrentIndex(0);
    Primaria = textField(this, "Primaria", 80);

    CaleServer = named(new QLabel(QStringLiteral("Fara Server"), this), "CaleServer");
    CaleSalvari = named(new QLabel(QStringLiteral(" -   "), this), "CaleSalvari");
    CaleScanari = named(new QLabel(QStringLiteral(" -   "), this), "CaleScanari");
    ModiCaleB = glyphButton(this, "ModiCaleB", QStyle::SP_DirOpenIcon, "Modificare cale server.");
    DelCaleB = glyphButton(this, "DelCaleB", QStyle::SP_DialogDiscardButton, "Stergere cale server. Lucru local.");
    BitBtn3 = glyphButton(this, "BitBtn3", QStyle::SP_DirOpenIcon, "Stabileste Directorul cu scanari");
    BitBtn4 = glyphButton(this, "BitBtn4", QStyle::SP_DialogDiscardButton, "Sterge Cale scanari");
    ModiSaveB = glyphButton(this, "ModiSaveB", QStyle::SP_DirOpenIcon, "Modificare cale salvari automate.");
    DelSaveB = glyphButton(this, "DelSaveB", QStyle::SP_DialogDiscardButton, "Stergere cale salvari automate.");

    Button1 = named(new QPushButton(QStringLiteral("Taxe pentru eliberarea C.U., Avizelor si Autorizatiilor"), this), "Button1");
    templatesButton_ = named(new QPushButton(QStringLiteral("Modele de Listare"), this), "ModeleB");
    templatesMenu_ = named(new QMenu(templatesButton_), "PopupMenu1");
    // Each row holds the object name of the menu action, its caption and the template's file name,
    // in that order; the loop below reads them by position.
    static const char* const kTemplates[][3] = {
        {"ModelAut", "Model Autorizatie", "ModelAut.rtf"},       {"ModelCert", "Model C.U.", "ModelCertif.rtf"},
        {"AvizAC", "Aviz Consiliu A.C.", "AvizConsiliuAC.rtf"},   {"AvizCU", "Aviz Consiliu C.U.", "AvizConsiliuCU.rtf"},
        {"PrelAC", "Cerere Prelungire A.C.", "PrelungireAC.rtf"}, {"PrelCU", "Cerere Prelungire C.U.", "PrelungireCU.rtf"},
    };
    for (const auto& t : kTemplates) {
        // The name is copied into the lambda, because the action fires long after this loop
        // variable is gone.
        const QString file = QLatin1String(t[2]);
        named(templatesMenu_->addAction(QLatin1String(t[1]), this, [this, file] { editTemplate(file); }), t[0]);
    }
    // The menu drops down below the button's bottom-left corner.
    templatesButton_->setMenu(templatesMenu_);
    pdfCopyBox_ = named(new QCheckBox(QStringLiteral("Copie &PDF a documentelor listate"), this), "CopiePDF");
    // Looked up once, while the dialog is built, so LibreOffice installed later is noticed only by
    // a newly built dialog. Disabling the box stops the user alone: loadSettings still sets its
    // state and saveSettings still reads it.
    if (documents::officeProgram().isEmpty()) {
        pdfCopyBox_->setEnabled(false);
        pdfCopyBox_->setToolTip(QStringLiteral("Copia PDF se face cu LibreOffice, care nu este instalat."));
    } else {
        pdfCopyBox_->setToolTip(QStringLiteral("LibreOffice salveaza fiecare document listat si ca PDF, langa el."));
    }
    SaveBut = named(new QPushButton(QStringLiteral("&Salveaza si inchide"), this), "SaveBut");
    MemoBut = named(new QPushButton(QStringLiteral("&Renunt"), this), "MemoBut");

    GroupBox1 = named(new QGroupBox(QStringLiteral(" Schimbare parola  "), this), "GroupBox1");
    Edit1 = named(new widgets::CapsEdit(users::kFieldChars, GroupBox1), "Edit1");
    Edit1->setMaskCharacter(QLatin1Char('*'));
    Edit2 = named(new widgets::CapsEdit(users::kFieldChars, GroupBox1), "Edit2");
    Edit2->setMaskCharacter(QLatin1Char('*'));
    BitBtn1 = named(new QPushButton(QStringLiteral("&Schimba parola"), this), "BitBtn1");

    GroupBox2 = named(new QGroupBox(QStringLiteral("Utilizatori"), this), "GroupBox2");
    // Longer names are cut to 32 when stored.
    Utz = named(new widgets::CapsEdit(32767, GroupBox2), "Utz");
    Lista = named(new QListWidget(GroupBox2), "Lista");
    // Sorting places each added item by its own order, so a row number does not stay with a name.
    // The deletion below therefore works with the item itself.
    Lista->setSortingEnabled(true);
    Button2 = named(new QPushButton(QStringLiteral("Adauga"), GroupBox2), "Button2");
    DelUtzB = named(new QPushButton(QStringLiteral("Sterge"), GroupBox2), "DelUtzB");

    auto* data = new QFormLayout;
    data->addRow(QStringLiteral("Primar"), Primar);
    data->addRow(QStringLiteral("Secretar"), Secretar);
    data->addRow(QStringLiteral("Arhitect Sef"), ArhitectSef);
    data->addRow(QStringLiteral("Judetul"), JudetC);
    data->addRow(QStringLiteral("Denumire institutie"), Primaria);
    // The row has no parent when it is returned; addRow takes ownership of it. The stretch of 1
    // gives the path label the spare width and keeps the two buttons at the right edge.
    auto pathRow = [](QLabel* path, QToolButton* set, QToolButton* clear) {
        auto* row = new QHBoxLayout;
        row->addWidget(path, 1);
        row->addWidget(set);
        row->addWidget(clear);
        return row;
    };
    data->addRow(QStringLiteral("Cale Server :"), pathRow(CaleServer, ModiCaleB, DelCaleB));
    data->addRow(QStringLiteral("Cale Scanari :"), pathRow(CaleScanari, BitBtn3, BitBtn4));
    data->addRow(QStringLiteral("Cale Salvari :"), pathRow(CaleSalvari, ModiSaveB, DelSaveB));

    // Passing the group box to the layout installs it there. BitBtn1 was created as a child of the
    // dialog and becomes a child of GroupBox1 when its row is added.
    auto* password = new QFormLayout(GroupBox1);
    password->addRow(QStringLiteral("Parola noua"), Edit1);
    password->addRow(QStringLiteral("Inca odata"), Edit2);
    password->addRow(BitBtn1);

    auto* usersBox = new QGridLayout(GroupBox2);
    usersBox->addWidget(Utz, 0, 0);
    usersBox->addWidget(Button2, 0, 1);
    usersBox->addWidget(Lista, 1, 0);
    usersBox->addWidget(DelUtzB, 1, 1, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    right->addWidget(GroupBox2);
    auto* columns = new QHBoxLayout;
    columns->addLayout(data, 3);
    columns->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button1);
    bottom->addWidget(templatesButton_);
    bottom->addWidget(pdfCopyBox_);
    bottom->addStretch();
    bottom->addWidget(SaveBut);
    bottom->addWidget(MemoBut);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addLayout(bottom);

    // Enter walks through the text fields instead of closing the dialog. This relies on
    // keyPressEvent swallowing the same key afterwards.
    for (QLineEdit* e : {Primar, Secretar, ArhitectSef, Primaria})
        connect(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(ModiCaleB, &QToolButton::clicked, this, &AdminDialog::ModiCaleBClick);
    connect(DelCaleB, &QToolButton::clicked, this, &AdminDialog::DelCaleBClick);
    connect(BitBtn3, &QToolButton::clicked, this, &AdminDialog::BitBtn3Click);
    connect(BitBtn4, &QToolButton::clicked, this, &AdminDialog::BitBtn4Click);
    connect(ModiSaveB, &QToolButton::clicked, this, &AdminDialog::ModiSaveBClick);
    connect(DelSaveB, &QToolButton::clicked, this, &AdminDialog::DelSaveBClick);
    connect(Button1, &QPushButton::clicked, this, &AdminDialog::Button1Click);
    connect(SaveBut, &QPushButton::clicked, this, &AdminDialog::MemoP);
    connect(MemoBut, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &AdminDialog::BitBtn1Click);
    connect(Edit1, &QLineEdit::returnPressed, Edit2, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, this, &AdminDialog::BitBtn1Click);
    connect(Button2, &QPushButton::clicked, this, &AdminDialog::AddButClick);
    connect(DelUtzB, &QPushButton::clicked, this, &AdminDialog::LbSpeedButton5Click);
    connect(Utz, &QLineEdit::returnPressed, this, &AdminDialog::UtzKeyDown);
}

// The getters read the live controls, so while the dialog is open they also give text that is
// typed but not saved. The reload after closing brings them back to the stored values.
QString AdminDialog::primar() const { return Primar->text(); }
QString AdminDialog::secretar() const { return Secretar->text(); }
QString AdminDialog::arhitect() const { return ArhitectSef->text(); }
int AdminDialog::judetIndex() const { return JudetC->currentIndex(); }
QString AdminDialog::judetName() const { return JudetC->currentText(); }
QString AdminDialog::primaria() const { return Primaria->text(); }
// May be a placeholder instead of a folder: loadSettings shows "-" when no server is stored, so a
// caller has to tell the two apart.
QString AdminDialog::serverFolder() const { return CaleServer->text(); }
QString AdminDialog::backupFolder() const { return CaleSalvari->text(); }
QString AdminDialog::scansFolder() const { return CaleScanari->text(); }

// Changes the label alone and stores nothing; the next loadSettings replaces the text with the
// stored SERVER value.
void AdminDialog::showServerFolder(const QString& folder) { CaleServer->setText(folder); }

void AdminDialog::showAdministration()
{
    // Cleared before the dialog opens, so a request left from an earlier opening is not taken for
    // a new one. After exec returns the flag keeps its value for the caller to read.
    endProgram_ = false;
    // Other users see the list but cannot change it. The password box stays enabled for them,
    // since BitBtn1Click works on the current user.
    GroupBox2->setEnabled(program_.currentUser == users::kAdmin);
    fillUserList();
    exec();
    loadSettings();
}

// Rebuilds the list from scratch: clear deletes the old items and the list owns the new ones, so a
// pointer to an item must not be kept across this call.
void AdminDialog::fillUserList()
{
    Lista->clear();
    for (const QString& name : users::userNames(program_))
        Lista->addItem(new widgets::NameListItem(name));
}

// Puts the stored values into the controls, overwriting whatever was typed. It also runs after
// each closing of the dialog, so the warning about a missing scans folder can come up again then.
void AdminDialog::loadSettings()
{
    const Settings& s = program_.settings();
    CaleSalvari->setText(paths::readBackupFolder(s, QDir::homePath()));

    const QString server = s.readWorkstationSetting(QStringLiteral("SERVER"));
    CaleServer->setText(server.isEmpty() ? QStringLiteral("-") : server);

    const QString scans = s.readLocalSetting(kConst, QStringLiteral("CALESCANARI"));
    CaleScanari->setText(scans.trimmed().isEmpty() ? QStringLiteral("-") : scans);
    // Values of at most one character, such as an empty text or "-", stand for no folder and raise
    // no warning. A path that exists but is a plain file does raise it.
    if (scans.size() > 1 && !QFileInfo(scans).isDir())
        program_.messages().mesaj(QStringLiteral("Cale Scanari"),
                                  QStringLiteral("\rCalea scanarilor nu exista!\rAm stabilit-o local!"), msg::Error,
                                  msg::OK);

    const TownHallData d = readTownHall(s);
    Primar->setText(d.primar);
    Secretar->setText(d.secretar);
    ArhitectSef->setText(d.arhitect);
    JudetC->setCurrentIndex(d.judet);
    Primaria->setText(d.primaria);
    pdfCopyBox_->setChecked(documents::pdfCopyEnabled(program_));

    fillUserList();
}

// Stores the town hall fields and the PDF choice. The three folders are left out because their
// buttons have already written them.
void AdminDialog::saveSettings()
{
    // The cleaned text goes back into the fields first, and the fields are then read for storing,
    // so the getters and the stored values agree.
    for (QLineEdit* e : {Primar, Secretar, ArhitectSef, Primaria})
        e->setText(sanitizeSqlText(e->text()));
    writeTownHall(program_.settings(),
                  {Primar->text(), Secretar->text(), ArhitectSef->text(), JudetC->currentIndex(), Primaria->text()});
    documents::setPdfCopyEnabled(program_, pdfCopyBox_->isChecked());
}

void AdminDialog::editTemplate(const QString& file)
{
    documents::RtfReplacer rtf;
    // The destination is the template itself and nothing is replaced in it, so what the user
    // changes and saves is the template later documents start from. The search ignores case, so a
    // file stored as "modelaut.rtf" is found for "ModelAut.rtf".
    rtf.destination = os::findNoCase(program_.folders().dataInUse, file);
    rtf.openResult(program_.shell());
}

// The log entry is written before the settings and does not depend on whether any value changed.
void AdminDialog::MemoP()
{
    writeLog(program_, QStringLiteral("Modificare Setari."));
    saveSettings();
    accept();
}

// The flag is set before reject, so it is already true when exec returns. Leaving through reject
// means typed but unsaved field values are dropped, while the server setting written just before
// stays.
void AdminDialog::endProgram()
{
    endProgram_ = true;
    reject();
}

// The folder is stored only after all checks pass: something was picked, it is not a folder this
// program already uses for its data, and it holds the expected tables. An early return leaves the
// label and the setting untouched.
void AdminDialog::ModiCaleBClick()
{
    const QString picked = program_.pickers().chooseFolder(this, QStringLiteral("Indicati baza de date din retea"), QString());
    if (picked.isEmpty())
        return;
    // The trailing separator is taken off before comparing and storing, so the checks, the label
    // and the setting all use the same form of the path.
    const QString folder = paths::withoutTrailingSeparator(picked);
    const os::ProgramFolders& f = program_.folders();
    MessagePort& m = program_.messages();
    if (os::samePathNoCase(folder, f.dataInUse) || os::samePathNoCase(folder, f.localData)) {
        m.mesaj(QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"), msg::Error, msg::OK);
        return;
    }
    // An empty answer means no table is missing; a name in the answer refuses the folder.
    if (!paths::missingTable(folder).isEmpty()) {
        m.mesaj(QStringLiteral("Conectare server"),
                QStringLiteral("Baza de date ") + folder + QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"),
                msg::Error, msg::OK);
        return;
    }
    CaleServer->setText(folder);
    program_.settings().writeWorkstationSetting(QStringLiteral("SERVER"), folder);
    m.mesaj(QStringLiteral("Conectat la server"),
            QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"), msg::Information, msg::OK);
    // The folders in use are not switched during the run; the new server counts from the next
    // start, which is why the program has to end here.
    endProgram();
}

void AdminDialog::DelCaleBClick()
{
    MessagePort& m = program_.messages();
    // The length tells a folder from a placeholder: "-" has 1 character and "  -" has 3, so both
    // stop here, while "/srv/date" with 9 goes on to the question.
    if (CaleServer->text().size() < 7) {
        m.warningBalloon(QStringLiteral("Nu aveti ce sterge."), CaleServer);
        return;
    }
    // Only an explicit Yes goes on; any other answer leaves the connection as it was. The other
    // confirmations in this dialog follow the same rule.
    if (m.mesaj(QStringLiteral("Stergere cale server"), QStringLiteral("Doriti sa va deconectati de la server?"),
                msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return;
    CaleServer->setText(QStringLiteral("  -"));
    // An empty value means no server, and loadSettings shows it as "-".
    program_.settings().writeWorkstationSetting(QStringLiteral("SERVER"), QString());
    m.mesaj(QStringLiteral("Deconectat de la server"),
            QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"), msg::Information, msg::OK);
    endProgram();
}

void AdminDialog::ModiSaveBClick()
{
    MessagePort& m = program_.messages();
    // Asked before the folder picker opens, so a workstation that uses a server's data is refused
    // without having to choose a folder first.
    if (!program_.folders().worksLocally()) {
        m.mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Numai Serverul poate salva automat!"), msg::Error,
                msg::OK);
        return;
    }
    const QString picked = program_.pickers().chooseFolder(this, QStringLiteral("Indicati calea salvarilor automate"), QString());
    if (picked.isEmpty())
        return;
    const QString folder = paths::withoutTrailingSeparator(picked);
    // Tried before storing, so a folder that cannot be written to is reported while the user can
    // still pick another, not at a later backup.
    if (!paths::canWriteIn(folder, QStringLiteral("test.txt"))) {
        m.mesaj(QStringLiteral("Stabilire cale salvari"),
                QStringLiteral("Nu pot scrie in ") + folder + QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"),
                msg::Error, msg::OK);
        return;
    }
    CaleSalvari->setText(folder);
    // Kept as a workstation setting, unlike the scans folder, which goes into the local settings
    // under kConst. Readers have to use the matching call.
    program_.settings().writeWorkstationSetting(QStringLiteral("CALESALVARI"), folder);
    m.mesaj(QStringLiteral("Salvari automate"),
            QStringLiteral("\rCalea pentru Salvari Automate este acum \r") + folder + QStringLiteral("."),
            msg::Information, msg::OK);
}

void AdminDialog::DelSaveBClick()
{
    MessagePort& m = program_.messages();
    // Trimming makes the starting text " -   " and the stored "-" both 1 character long, so either
    // counts as switched off.
    if (CaleSalvari->text().trimmed().size() < 2) {
        m.warningBalloon(QStringLiteral("Salvarea automata este deja dezactivata."), CaleSalvari);
        return;
    }
    if (m.mesaj(QStringLiteral("Stergere cale salvari"), QStringLiteral("Doriti sa dezactivati salvarea automata?"),
                msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return;
    CaleSalvari->setText(QStringLiteral("-"));
    // Switched off is stored as "-", whereas the server and scans folders are stored as empty when
    // removed. The value is read back through paths::readBackupFolder.
    program_.settings().writeWorkstationSetting(QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    m.mesaj(QStringLiteral("Salvare Automata"), QStringLiteral("Salvarea automata a fost dezactivata!"),
            msg::Information, msg::OK);
}

void AdminDialog::BitBtn3Click()
{
    const QString picked = program_.pickers().chooseFolder(this, QStringLiteral("Indicati Directorul cu scanari"), QString());
    if (picked.isEmpty())
        return;
    const QString folder = paths::withoutTrailingSeparator(picked);
    const os::ProgramFolders& f = program_.folders();
    MessagePort& m = program_.messages();
    // Scans may not go straight into either data folder, the one in use or the local one; when the
    // program works locally these may be the same place.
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
    CaleScanari->setText(folder);
    program_.settings().writeLocalSetting(kConst, QStringLiteral("CALESCANARI"), folder);
    m.mesaj(QStringLiteral("Cale Scanari"), QStringLiteral("A fost stabilita calea scanarilor!"), msg::Information,
            msg::OK);
}

void AdminDialog::BitBtn4Click()
{
    MessagePort& m = program_.messages();
    // Covers both forms of no folder: the "-" shown by loadSettings and the empty label left by
    // this method, so a second click ends in the balloon.
    if (CaleScanari->text().trimmed().size() < 2) {
        m.warningBalloon(QStringLiteral("Nu aveti ce sterge."), CaleScanari);
        return;
    }
    if (m.mesaj(QStringLiteral("Stergere cale scanari"), QStringLiteral("Doriti sa anulati directorul cu scanari?"),
                msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return;
    CaleScanari->clear();
    program_.settings().writeLocalSetting(kConst, QStringLiteral("CALESCANARI"), QString());
    m.mesaj(QStringLiteral("Cale Scanari"), QStringLiteral("\rCalea scanarilor a fost mutata local!"),
            msg::Information, msg::OK);
}

void AdminDialog::Button1Click()
{
    // The fee dialog belongs to the program's set of windows and may not exist; the button then
    // does nothing.
    if (FeeSettingsDialog* fees = program_.windows().feeSettingsDialog)
        fees->showFeeSettings();
}

// Changes the password of the user now logged in, not of the one selected in the list.
void AdminDialog::BitBtn1Click()
{
    MessagePort& m = program_.messages();
    if (Edit1->text() != Edit2->text()) {
        m.mesaj(QStringLiteral("Eroare la completare"),
                QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"), msg::Error, msg::OK);
        QApplication::beep();
        return;
    }
    // Two empty boxes are equal and pass the check above, so removing the password needs its own
    // confirmation here.
    if (Edit2->text().isEmpty()
        && m.mesaj(QStringLiteral("Eroare la completare"),
                   QStringLiteral("ATENTIE !\r\nDoriti sa dezactivati parola de administrator?"), msg::Warning,
                   msg::Da | msg::Nu) != msg::Yes)
        return;
    users::setUserPassword(program_, program_.currentUser, Edit2->text());
    m.mesaj(QStringLiteral("Confirmare"), QStringLiteral("Parola a fost schimbata cu succes!"), msg::Information,
            msg::OK);
    // Both boxes are emptied only after success; after a mismatch the typed text stays for
    // correcting.
    Edit1->clear();
    Edit2->clear();
}

void AdminDialog::AddButClick()
{
    MessagePort& m = program_.messages();
    const QString name = Utz->text().trimmed();
    // The trimmed name goes back into the box, so the user sees exactly what is about to be added.
    Utz->setText(name);
    if (name.isEmpty()) {
        m.warningBalloon(QStringLiteral("Completati numele Utilizatorului!"), Utz);
        return;
    }
    // MatchFixedString compares whole names without regard to case, so "Ion" is refused when "ION"
    // is listed, while "IO" is not.
    if (!Lista->findItems(name, Qt::MatchFixedString).isEmpty()) {
        m.warningBalloon(QStringLiteral("Utilizator exista deja!"), Utz);
        return;
    }
    // A second check is needed because the list holds cut names: a typed name of 40 characters
    // does not match its own 32-character entry above, and the answer of addUser then decides. The
    // new item is cut to the same length, so its text can later be passed to deleteUser.
    if (users::addUser(program_, name))
        Lista->addItem(new widgets::NameListItem(name.left(users::kFieldChars)));
    else
        m.mesaj(QStringLiteral("Adaugare Utilizator"), name + QStringLiteral(" exista deja in lista!"), msg::Error,
                msg::OK);
    Utz->clear();
}

void AdminDialog::LbSpeedButton5Click()
{
    QListWidgetItem* item = Lista->currentItem();
    // A list can have a current item that is not selected, for instance when only the focus is on
    // it. Both are asked for, so no name is offered for deletion without being highlighted.
    if (!item || !item->isSelected()) {
        program_.messages().warningBalloon(QStringLiteral("Specificati mai intai Utilizatorul de sters!"), Lista);
        return;
    }
    const QString name = item->text();
    if (program_.messages().mesaj(QStringLiteral("Stergere Utilizator"),
                                  QStringLiteral("Doriti sa stergem pe ") + name + QStringLiteral("?"),
                                  msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return;
    users::deleteUser(program_, name);
    // Deleting the item also takes it out of the list widget, so no refill is needed. The name was
    // copied before, and item must not be used after this.
    delete item;
}

void AdminDialog::UtzKeyDown() { MemoP(); }

void AdminDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the field handlers; it never presses a default button here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line edit emits returnPressed and then passes the key on to the dialog. Accepting it
        // here ends its way, otherwise QDialog would click its default button after the field's
        // own handler had run.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);   // Esc closes as "&Renunt"
}
