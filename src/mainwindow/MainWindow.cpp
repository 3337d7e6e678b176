#include "mainwindow/MainWindow.h"

#include "admin/AdminDialog.h"
#include "admin/UsersFile.h"
#include "backup/FolderOps.h"
#include "backup/ui/BackupDialog.h"
#include "database/ChangeLog.h"
#include "documents/BlankForms.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/ClosingBackup.h"
#include "platform/os/ClockPort.h"
#include "platform/os/FileNames.h"
#include "platform/widgets/CapsEdit.h"
#include "platform/os/MessagePort.h"
#include "registry/RegistryWindow.h"
#include "startup/Program.h"
#include "reports/ui/PeriodReportDialog.h"
#include "suggestions/SuggestionDialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* commandButton(QWidget* parent, const char* name, const char* caption, const char* hint,
                           QStyle::StandardPixmap glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(caption));
    b->setToolTip(QLatin1String(hint));
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(82, 61);
    b->setAutoRaise(true);
    return b;
}

} // namespace

MainWindow::MainWindow(Program& program, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      program_(program)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Permitra 3"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    registryButton_ = commandButton(Panel1, "MBut1", "Evidenta", "Evidenta cereri.", QStyle::SP_FileDialogListView);
    MBut2 = commandButton(Panel1, "MBut2", "Raportari", "Raportari periodice.", QStyle::SP_FileDialogContentsView);
    PopupMenu2 = new QMenu(MBut2);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    permitReportItem_ = PopupMenu2->addAction(QStringLiteral("Raportare A.C."), this, [this] { startPeriodReport(QStringLiteral("AC")); });
    permitReportItem_->setObjectName(QStringLiteral("RaportareAC1"));
    certificateReportItem_ = PopupMenu2->addAction(QStringLiteral("Raportare C.U."), this, [this] { startPeriodReport(QStringLiteral("CU")); });
    certificateReportItem_->setObjectName(QStringLiteral("RaportareCU1"));
    PopupMenu2->addSeparator()->setObjectName(QStringLiteral("N1"));
    CondicadeSugestii1 = PopupMenu2->addAction(QStringLiteral("Condica de Sugestii"), this, &MainWindow::CondicadeSugestii1Click);
    CondicadeSugestii1->setObjectName(QStringLiteral("CondicadeSugestii1"));
    // A button with a menu only drops it down, below its bottom-left corner.
    MBut2->setMenu(PopupMenu2);
    MBut2->setPopupMode(QToolButton::InstantPopup);
    formsButton_ = commandButton(Panel1, "MBut4", "Tipizate", "Lista formularelor.", QStyle::SP_FileIcon);
    formsMenu_ = new QMenu(formsButton_);
    formsMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Item i opens blank form i: the order of the captions is the forms' order.
    const QStringList& forms = documents::blankFormCaptions();
    for (int i = 0; i < forms.size(); ++i)
        formsMenu_->addAction(forms[i], this, [this, i] { openBlankForm(i + 1); });
    formsButton_->setMenu(formsMenu_);
    formsButton_->setPopupMode(QToolButton::InstantPopup);
    MButAdm = commandButton(Panel1, "MButAdm", "Setari", "Administrare program.", QStyle::SP_FileDialogDetailedView);
    MBut3 = commandButton(Panel1, "MBut3", "Salvare", "Salvare sau restaurare date.", QStyle::SP_DialogSaveButton);
    ToolButton3 = commandButton(Panel1, "ToolButton3", "Despre...", "Date despre program.", QStyle::SP_MessageBoxInformation);
    ModelF = commandButton(Panel1, "ModelF", "Iesire", "Inchide programul.", QStyle::SP_DialogCloseButton);
    auto* commands = new QHBoxLayout(Panel1);
    commands->setContentsMargins(0, 0, 0, 0);
    commands->setSpacing(0);
    for (QToolButton* b : {registryButton_, MBut2, formsButton_, MButAdm, MBut3, ToolButton3, ModelF})
        commands->addWidget(b);
    Panel1->hide();

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(273);
    UtzNume = new widgets::CapsEdit(users::kFieldChars, Panel2);
    UtzNume->setObjectName(QStringLiteral("UtzNume"));
    UtzParola = new widgets::CapsEdit(users::kFieldChars, Panel2);
    UtzParola->setObjectName(QStringLiteral("UtzParola"));
    UtzParola->setMaskCharacter(QLatin1Char('X'));
    StartB = new QPushButton(QStringLiteral("Start"), Panel2);
    StartB->setObjectName(QStringLiteral("StartB"));
    auto* login = new QGridLayout(Panel2);
    login->setContentsMargins(4, 2, 4, 2);
    login->addWidget(new QLabel(QStringLiteral("Numele"), Panel2), 0, 0);
    login->addWidget(UtzNume, 0, 1);
    login->addWidget(new QLabel(QStringLiteral("Parola"), Panel2), 1, 0);
    login->addWidget(UtzParola, 1, 1);
    login->addWidget(StartB, 0, 2, 2, 1);

    DataAzi = new QLabel(this);
    DataAzi->setObjectName(QStringLiteral("DataAzi"));
    QFont dateFont(QStringLiteral("Arial"), 31);
    dateFont.setBold(true);
    DataAzi->setFont(dateFont);
    DataAzi->setStyleSheet(QStringLiteral("color: white;"));
    DataAzi->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* panel0 = new QLabel(QStringLiteral("ESC - Iesire din program"), StatusBar1);
    panel0->setFixedWidth(140);
    statusPanel1_ = new QLabel(QStringLiteral("Lucru..."), StatusBar1);
    StatusBar1->addWidget(panel0);
    StatusBar1->addWidget(statusPanel1_, 1);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(Panel1);
    strip->addStretch();
    strip->addWidget(DataAzi);
    strip->addWidget(Panel2);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addLayout(strip);
    all->addWidget(StatusBar1);
    setFixedHeight(79);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x36, 0x5F, 0x9C));
    setPalette(pal);

    connect(UtzNume, &QLineEdit::textChanged, this, [this](const QString& name) { program_.currentUser = name; });
    connect(UtzNume, &QLineEdit::returnPressed, this, [this] { UtzParola->setFocus(); });
    connect(UtzParola, &QLineEdit::returnPressed, this, [this] {
        StartB->setFocus();
        StartBClick();
    });
    connect(StartB, &QPushButton::clicked, this, &MainWindow::StartBClick);
    connect(registryButton_, &QToolButton::clicked, this, &MainWindow::openRegistry);
    connect(MButAdm, &QToolButton::clicked, this, &MainWindow::MButAdmClick);
    connect(MBut3, &QToolButton::clicked, this, &MainWindow::MBut3Click);
    connect(ToolButton3, &QToolButton::clicked, this, &MainWindow::ToolButton3Click);
    connect(ModelF, &QToolButton::clicked, this, &MainWindow::ModelFClick);
}

void MainWindow::setStatusText(const QString& text) { statusPanel1_->setText(text); }
QString MainWindow::statusText() const { return statusPanel1_->text(); }

void MainWindow::showMainWindow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setFixedWidth(area.width());
        move(area.topLeft());
    }
    DataAzi->setText(program_.clock().today().toString(QStringLiteral("dd.MM.yyyy")));
    writeLog(program_, QStringLiteral("Pornire program"));
    if (AdminDialog* admin = program_.windows().adminDialog)
        admin->loadSettings();
    closingBackup_ = false;
    UtzNume->setFocus();
    exec();
    writeLog(program_, QStringLiteral("Inchidere Program."));
    if (closingBackup_)
        writeClosingBackup();
}

void MainWindow::writeClosingBackup()
{
    const os::ProgramFolders& f = program_.folders();
    const bool inArchive = !f.openedBackup.isEmpty();
    QString target = f.openedBackup;
    if (!inArchive) {
        const QString folder = program_.windows().adminDialog->backupFolder();
        QDir().mkpath(folder);
        target = closing::backupFileName(folder, program_.clock().today());
    }
    if (!closing::canWrite(target)) {
        program_.messages().mesaj(QStringLiteral("Salvare"), QStringLiteral("\rNu pot scrie in ") + target + QStringLiteral("!"),
                                  msg::Error, msg::OK);
        return;
    }
    if (!program_.windows().backupDialog->backupToFile(target))
        return;
    // The unpacked copy goes only once its data are safely back in the archive,
    // and only where start-up put it.
    if (inArchive && os::isInsideNoCase(f.programFolder, f.systemTemp))
        backup::deleteFolder(f.programFolder);
}

bool MainWindow::backupFolderExists() const
{
    const AdminDialog* admin = program_.windows().adminDialog;
    const QString folder = admin ? admin->backupFolder().trimmed() : QString();
    return folder.size() >= 2 && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir();
}

bool MainWindow::FormClose()
{
    closingBackup_ = false;
    MessagePort& m = program_.messages();
    const auto askBackup = [&](const QString& title, const QString& text) {
        const int answer = m.mesaj(title, text, msg::Confirmation, msg::Da | msg::Nu);
        closingBackup_ = answer == msg::Yes;
        return answer == msg::Yes || answer == msg::No;
    };
    if (!program_.folders().openedBackup.isEmpty())
        return askBackup(QStringLiteral("Salvare modificari"), QStringLiteral("Doriti sa pastrati modificarile facute?"));
    if (program_.folders().worksLocally() && backupFolderExists())
        return askBackup(QStringLiteral("Salvare Automata"), QStringLiteral("\rDoriti sa facem o copie la datele de azi?"));
    return m.mesaj(QStringLiteral("Inchidere program"), QStringLiteral("\rDoriti sa inchideti programul?"),
                   msg::Confirmation, msg::Da | msg::Nu) == msg::Yes;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::reject() { close(); }

void MainWindow::endProgram()
{
    closingBackup_ = false;
    done(QDialog::Accepted);   // done() does not run the close sequence
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::StartBClick()
{
    const QString name = UtzNume->text().left(users::kFieldChars);
    const QString password = UtzParola->text().left(users::kFieldChars);
    if (users::findUser(program_, name, password) < 0) {
        program_.messages().warningBalloon(QStringLiteral("Nume sau parola incorecta!"), UtzNume);
        return;
    }
    writeLog(program_, QStringLiteral("Pornire program."));
    Panel2->hide();
    Panel1->show();
}

void MainWindow::ModelFClick()
{
    Panel1->hide();
    UtzParola->clear();
    Panel2->show();
    UtzNume->setFocus();
}

void MainWindow::openRegistry() { program_.windows().registryWindow->showRegistry(); }

void MainWindow::MButAdmClick()
{
    AdminDialog* admin = program_.windows().adminDialog;
    admin->showAdministration();
    if (admin->endProgramRequested())
        endProgram();
}

// After a restore every setting and list loaded at start is stale: the
// program ends the way a change of the server folder ends it, so nothing of
// the old data can be written back over the restored files.
void MainWindow::MBut3Click()
{
    if (program_.windows().backupDialog->showBackupDialog())
        endProgram();
}

void MainWindow::ToolButton3Click() { program_.windows().aboutDialog->exec(); }

void MainWindow::startPeriodReport(const QString& scope)
{
    program_.windows().periodReportDialog->showReportDialog(scope);
}

void MainWindow::CondicadeSugestii1Click()
{
    const AdminDialog* admin = program_.windows().adminDialog;
    program_.windows().suggestionDialog->showSuggestions(admin->primaria(), admin->judetName());
}

void MainWindow::openBlankForm(int index)
{
    documents::openBlankForm(program_, index);
}
