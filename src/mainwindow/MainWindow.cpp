/*
 * Runs the program's main strip, a dialog as wide as the screen that holds either the login panel
 * or the command panel. The constructor builds and wires the controls; showMainWindow then loads
 * the settings and blocks in exec() until the window closes. logIn and logOut swap the two panels,
 * and the commands open the other windows through program_.windows(). Closing passes through
 * confirmClose, which only records the wish for a backup in closingBackup_; the backup itself is
 * written after exec() returns. endProgram leaves without the question and without the backup.
 */
#include "mainwindow/MainWindow.h"

#include "admin/TownHall.h"
#include "admin/ui/AdminDialog.h"
#include "admin/UsersFile.h"
#include "backup/BackupService.h"
#include "backup/FolderOps.h"
#include "backup/ui/BackupDialog.h"
#include "database/ChangeLog.h"
#include "documents/BlankForms.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/ClosingBackup.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/FileNames.h"
#include "platform/widgets/CapsEdit.h"
#include "platform/os/MessagePort.h"
#include "registry/RegistryWindow.h"
#include "requests/TermLists.h"
#include "startup/Program.h"
#include "reports/ui/HistoryWindow.h"
#include "reports/ui/PeriodReportDialog.h"
#include "statswindow/StatsWindow.h"
#include "suggestions/SuggestionDialog.h"
#include "termswindow/TermsWindow.h"

#include <QCloseEvent>
#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the command buttons one look and size. The object name identifies the control, while
// caption and hint double as its accessible name and description.
QToolButton* commandButton(QWidget* parent, const char* name, const char* caption, const char* hint,
                           QStyle::StandardPixmap glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(caption));
    b->setToolTip(QLatin1String(hint));
    // Read as the clerk sees it, the hint after it.
    b->setAccessibleName(b->text());
    b->setAccessibleDescription(b->toolTip());
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The strip has no margins, so 61 of the window's fixed 79 pixels go to the buttons and 18
    // remain for the status bar.
    b->setFixedSize(82, 61);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Both references are kept, not copied, so the program and the town hall must outlive the window.
// The order of the calls matters: layOutWindow places panels the builders have created, and
// wireControls connects their controls, so it comes last.
MainWindow::MainWindow(Program& program, admin::TownHall& townHall, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      program_(program),
      townHall_(townHall)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Permitra 3"));

    buildCommandStrip();
    buildLoginStrip();
    buildTermsButtonAndDate();
    buildStatusBar();
    layOutWindow();
    wireControls();
}

void MainWindow::buildCommandStrip()
{
    commandPanel_ = new QWidget(this);
    commandPanel_->setObjectName(QStringLiteral("Panel1"));
    registryButton_ = commandButton(commandPanel_, "MBut1", "Evidenta", "Evidenta cereri.", QStyle::SP_FileDialogListView);
    reportsButton_ = commandButton(commandPanel_, "MBut2", "Raportari", "Raportari periodice.", QStyle::SP_FileDialogContentsView);
    // Called as soon as its button exists: the menu takes the button as parent and its caption as
    // title.
    buildReportsMenu();
    formsButton_ = commandButton(commandPanel_, "MBut4", "Tipizate", "Lista formularelor.", QStyle::SP_FileIcon);
    buildFormsMenu();
    adminButton_ = commandButton(commandPanel_, "MButAdm", "Setari", "Administrare program.", QStyle::SP_FileDialogDetailedView);
    backupButton_ = commandButton(commandPanel_, "MBut3", "Salvare", "Salvare sau restaurare date.", QStyle::SP_DialogSaveButton);
    aboutButton_ = commandButton(commandPanel_, "ToolButton3", "Despre...", "Date despre program.", QStyle::SP_MessageBoxInformation);
    logoutButton_ = commandButton(commandPanel_, "ModelF", "Iesire", "Inchide programul.", QStyle::SP_DialogCloseButton);
    // The search comes after the commands, so the clerk's Tab and the
    // commands' places on the strip stay as they were; Alt+C reaches it.
    auto* searchPanel = new QWidget(commandPanel_);
    searchPanel->setObjectName(QStringLiteral("CautarePanel"));
    searchBox_ = new QLineEdit(searchPanel);
    searchBox_->setObjectName(QStringLiteral("CautaCerere"));
    searchBox_->setAccessibleName(QStringLiteral("Cauta"));
    searchBox_->setToolTip(QStringLiteral("Cauta in evidenta: nume, adresa, numar, an. Enter deschide evidenta."));
    searchBox_->setAccessibleDescription(searchBox_->toolTip());
    searchBox_->setFixedWidth(220);
    // Lets eventFilter see the box's keys before the box does, which is how Esc can empty it.
    searchBox_->installEventFilter(this);
    auto* searchLabel = new QLabel(QStringLiteral("&Cauta"), searchPanel);
    searchLabel->setBuddy(searchBox_);
    auto* searchColumn = new QVBoxLayout(searchPanel);
    searchColumn->setContentsMargins(6, 2, 6, 2);
    searchColumn->setSpacing(2);
    searchColumn->addStretch();
    searchColumn->addWidget(searchLabel);
    searchColumn->addWidget(searchBox_);
    searchColumn->addStretch();
    auto* commands = new QHBoxLayout(commandPanel_);
    commands->setContentsMargins(0, 0, 0, 0);
    commands->setSpacing(0);
    for (QToolButton* b : {registryButton_, reportsButton_, formsButton_, adminButton_, backupButton_, aboutButton_, logoutButton_})
        commands->addWidget(b);
    commands->addWidget(searchPanel);
    // Stays hidden until logIn succeeds; this is what keeps the commands out of reach before a
    // login.
    commandPanel_->hide();
}

void MainWindow::buildReportsMenu()
{
    reportsMenu_ = new QMenu(reportsButton_);
    reportsMenu_->setObjectName(QStringLiteral("PopupMenu2"));
    // A screen reader announces a dropped-down menu by its title.
    reportsMenu_->setTitle(reportsButton_->text());
    reportsMenu_->setAccessibleName(reportsMenu_->title());
    // The two report entries differ only in the scope they pass on, "AC" or "CU". Like the other
    // slots of this window, they go through os::guarded with the program's message port.
    permitReportAction_ =
        reportsMenu_->addAction(QStringLiteral("Raportare A.C."), this,
                                os::guarded(program_.messages(), [this] { openPeriodReport(QStringLiteral("AC")); }));
    permitReportAction_->setObjectName(QStringLiteral("RaportareAC1"));
    certificateReportAction_ =
        reportsMenu_->addAction(QStringLiteral("Raportare C.U."), this,
                                os::guarded(program_.messages(), [this] { openPeriodReport(QStringLiteral("CU")); }));
    certificateReportAction_->setObjectName(QStringLiteral("RaportareCU1"));
    statsAction_ = reportsMenu_->addAction(QStringLiteral("&Situatie"), this,
                                           os::guarded(program_.messages(), this, &MainWindow::openStats));
    statsAction_->setObjectName(QStringLiteral("Situatie1"));
    reportsMenu_->addSeparator()->setObjectName(QStringLiteral("N1"));
    historyAction_ = reportsMenu_->addAction(QStringLiteral("Istoric modificari"), this,
                                             os::guarded(program_.messages(), this, &MainWindow::openHistory));
    historyAction_->setObjectName(QStringLiteral("Istoricmodificari1"));
    suggestionsAction_ = reportsMenu_->addAction(QStringLiteral("Condica de Sugestii"), this,
                                                 os::guarded(program_.messages(), this, &MainWindow::openSuggestions));
    suggestionsAction_->setObjectName(QStringLiteral("CondicadeSugestii1"));
    // A button with a menu only drops it down, below its bottom-left corner.
    reportsButton_->setMenu(reportsMenu_);
    reportsButton_->setPopupMode(QToolButton::InstantPopup);
}

void MainWindow::buildFormsMenu()
{
    formsMenu_ = new QMenu(formsButton_);
    formsMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    formsMenu_->setTitle(formsButton_->text());
    formsMenu_->setAccessibleName(formsMenu_->title());
    // Item i opens blank form i: the order of the captions is the forms' order.
    const QStringList& forms = documents::blankFormCaptions();
    // The index is captured by value because the action fires long after the loop has ended. Forms
    // are numbered from 1, so the third caption, i = 2, opens blank form 3.
    for (int i = 0; i < forms.size(); ++i)
        formsMenu_->addAction(forms[i], this, os::guarded(program_.messages(), [this, i] { openBlankForm(i + 1); }));
    formsButton_->setMenu(formsMenu_);
    formsButton_->setPopupMode(QToolButton::InstantPopup);
}

void MainWindow::buildLoginStrip()
{
    loginPanel_ = new QWidget(this);
    loginPanel_->setObjectName(QStringLiteral("Panel2"));
    loginPanel_->setFixedWidth(273);
    // Both boxes take users::kFieldChars as their limit, the same length logIn cuts to before it
    // looks the user up.
    userName_ = new widgets::CapsEdit(users::kFieldChars, loginPanel_);
    userName_->setObjectName(QStringLiteral("UtzNume"));
    password_ = new widgets::CapsEdit(users::kFieldChars, loginPanel_);
    password_->setObjectName(QStringLiteral("UtzParola"));
    password_->setMaskCharacter(QLatin1Char('X'));
    startButton_ = new QPushButton(QStringLiteral("Start"), loginPanel_);
    startButton_->setObjectName(QStringLiteral("StartB"));
    auto* login = new QGridLayout(loginPanel_);
    login->setContentsMargins(4, 2, 4, 2);
    login->addWidget(new QLabel(QStringLiteral("Numele"), loginPanel_), 0, 0);
    login->addWidget(userName_, 0, 1);
    login->addWidget(new QLabel(QStringLiteral("Parola"), loginPanel_), 1, 0);
    login->addWidget(password_, 1, 1);
    // Starts in row 0, column 2 and spans two rows, so the button stands beside both the name and
    // the password.
    login->addWidget(startButton_, 0, 2, 2, 1);
}

// Creates the two controls without text: showTermCounts fills and shows the button after a login,
// and showMainWindow writes the date.
void MainWindow::buildTermsButtonAndDate()
{
    termsButton_ = new QPushButton(this);
    termsButton_->setObjectName(QStringLiteral("TermeneBut"));
    termsButton_->setToolTip(QStringLiteral("Termene legale: cereri, acte si lucrari de urmarit."));
    termsButton_->hide();

    todayLabel_ = new QLabel(this);
    todayLabel_->setObjectName(QStringLiteral("DataAzi"));
    QFont dateFont(QStringLiteral("Arial"), 31);
    dateFont.setBold(true);
    todayLabel_->setFont(dateFont);
    todayLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MainWindow::buildStatusBar()
{
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    auto* panel0 = new QLabel(QStringLiteral("ESC - Iesire din program"), statusBar_);
    // The panel's pixels were a smaller font's: at least the caption at this one.
    panel0->setMinimumWidth(std::max(140, panel0->fontMetrics().horizontalAdvance(panel0->text()) + 12));
    // The panel behind setStatusText and statusText; the one before it keeps its fixed hint about
    // Esc.
    statusPanel1_ = new QLabel(QStringLiteral("Lucru..."), statusBar_);
    // Two panels the eye can tell apart, on the light bar under the strip.
    for (QLabel* panel : {panel0, statusPanel1_})
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The bar takes the application's palette and paints its own background, because layOutWindow
    // gives the window around it white text on blue.
    statusBar_->setPalette(QApplication::palette());
    statusBar_->setAutoFillBackground(true);
    statusBar_->addWidget(panel0);
    // The stretch of 1 hands this panel the width the first one leaves over.
    statusBar_->addWidget(statusPanel1_, 1);
    adminNotice_ = new QLabel(kAdminWithoutPassword, statusBar_);
    adminNotice_->setObjectName(QStringLiteral("AdminFaraParola"));
    adminNotice_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    adminNotice_->hide();
    // A permanent widget sits at the right end, where a temporary status message does not cover
    // it. logIn decides whether it shows.
    statusBar_->addPermanentWidget(adminNotice_);
}

// Puts all that can appear on the strip into one row. Hidden widgets take no room in a layout, so
// swapping the login and command panels needs no second arrangement, and the stretch keeps the
// date to the right in both states.
void MainWindow::layOutWindow()
{
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(commandPanel_);
    strip->addWidget(termsButton_);
    strip->addStretch();
    strip->addWidget(todayLabel_);
    strip->addWidget(loginPanel_);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addLayout(strip);
    all->addWidget(statusBar_);
    // Only the height is fixed here; the width depends on the screen and is set in showMainWindow.
    setFixedHeight(79);
    setAutoFillBackground(true);
    // White on the strip's blue (6.4:1; black would give 3.3:1): the labels,
    // the date and the captions of the command buttons drawn on it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x36, 0x5F, 0x9C));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // Set on the command panel alone, so the terms button and the Start button, which lie outside
    // it, keep their own caption colour on their own faces.
    QPalette commandsPalette = commandPanel_->palette();
    commandsPalette.setColor(QPalette::ButtonText, Qt::white);
    commandPanel_->setPalette(commandsPalette);
}

void MainWindow::wireControls()
{
    // The current user follows the name box at each change, before any password is checked. logIn
    // does not set it, so code that reads currentUser gets the text as it stands in the box.
    connect(userName_, &QLineEdit::textChanged, this,
            os::guarded(program_.messages(), [this](const QString& name) { program_.currentUser = name; }));
    connect(userName_, &QLineEdit::returnPressed, this,
            os::guarded(program_.messages(), [this] { password_->setFocus(); }));
    // Enter in the password box does the work of the Start button; Enter in the name box only
    // moves on to the password.
    connect(password_, &QLineEdit::returnPressed, this, os::guarded(program_.messages(), [this] {
                startButton_->setFocus();
                logIn();
            }));
    connect(startButton_, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &MainWindow::logIn));
    connect(termsButton_, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &MainWindow::openTerms));
    connect(registryButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &MainWindow::openRegistry));
    connect(searchBox_, &QLineEdit::returnPressed, this,
            os::guarded(program_.messages(), this, &MainWindow::searchRegistry));
    connect(adminButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &MainWindow::openAdministration));
    connect(backupButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &MainWindow::openBackup));
    connect(aboutButton_, &QToolButton::clicked, this, os::guarded(program_.messages(), this, &MainWindow::openAbout));
    connect(logoutButton_, &QToolButton::clicked, this, os::guarded(program_.messages(), this, &MainWindow::logOut));
}

const QString MainWindow::kAdminWithoutPassword =
    QStringLiteral("Contul de administrator nu are parola: setati una din Setari.");

// Asks isHidden, not isVisible: the notice counts as set even while the window itself is not on
// screen.
QString MainWindow::statusNotice() const { return adminNotice_->isHidden() ? QString() : adminNotice_->text(); }

void MainWindow::setStatusText(const QString& text) { statusPanel1_->setText(text); }
QString MainWindow::statusText() const { return statusPanel1_->text(); }

// Covers the whole life of the window and returns only when the program is to end. The settings
// are loaded before exec() because the commands, the term counts and the closing question all read
// them from townHall_.
void MainWindow::showMainWindow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out the taskbar, so the strip lies beside it and not under it.
        const QRect area = screen->availableGeometry();
        setFixedWidth(area.width());
        move(area.topLeft());
    }
    todayLabel_->setText(program_.clock().today().toString(QStringLiteral("dd.MM.yyyy")));
    writeLog(program_, QStringLiteral("Pornire program"));
    townHall_.load();
    // Cleared before the window opens, so that only an answer given in confirmClose can ask for
    // the backup.
    closingBackup_ = false;
    userName_->setFocus();
    exec();
    writeLog(program_, QStringLiteral("Inchidere Program."));
    // Written only now, with the window closed and no command able to change data during the
    // backup.
    if (closingBackup_)
        writeClosingBackup();
}

// Chooses the target by how the program was started: data opened from an archive go back into that
// same archive, while other data go into a new file in the backup folder, named by nextBackupName
// for today's date. Each failure returns early, before the working copy could be deleted.
void MainWindow::writeClosingBackup()
{
    const os::ProgramFolders& f = program_.folders();
    const bool inArchive = !f.openedBackup.isEmpty();
    QString target = f.openedBackup;
    if (!inArchive) {
        const QString folder = townHall_.backupFolder();
        // Creates missing parent folders too, and changes nothing when the folder is already
        // there.
        QDir().mkpath(folder);
        target = backup::nextBackupName(folder, program_.clock().today());
    }
    // Tried first, so an unwritable target is reported by name before the backup starts.
    if (!closing::canWrite(target)) {
        program_.messages().mesaj(QStringLiteral("Salvare"), QStringLiteral("\rNu pot scrie in ") + target + QStringLiteral("!"),
                                  msg::Error, msg::OK);
        return;
    }
    // Leaving here on failure keeps the unpacked folder, which then holds the only copy of the
    // changes.
    if (!program_.windows().backupDialog()->backupToFile(target))
        return;
    // The unpacked copy goes only once its data are safely back in the archive,
    // and only where start-up put it.
    if (inArchive && os::isInsideNoCase(f.programFolder, f.systemTemp))
        backup::deleteFolder(f.programFolder);
}

// Accepts only an absolute path to an existing folder. A relative one would depend on the current
// directory, and an empty setting fails on its length.
bool MainWindow::backupFolderExists() const
{
    const QString folder = townHall_.backupFolder().trimmed();
    return folder.size() >= 2 && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir();
}

// Asks one of three questions and returns whether the window may close. An opened archive comes
// first, since its changes would otherwise stay only in the unpacked copy; next comes local work
// with a usable backup folder; all other cases get a plain question and no backup.
bool MainWindow::confirmClose()
{
    // Reset on each attempt, because the plain question at the end never touches the flag.
    closingBackup_ = false;
    MessagePort& m = program_.messages();
    // Yes closes with a backup and No closes without one. Any other answer, such as dismissing the
    // message, returns false and keeps the program open.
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

// Does not call the base handler: QDialog's would call reject(), which here calls close() again.
// Accepting hides the dialog, and that ends the exec() in showMainWindow.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (confirmClose())
        event->accept();
    else
        event->ignore();
}

// QDialog calls this for Esc. Sending it to close() makes Esc ask the same question as the
// window's close button, where the base version would end the dialog at once.
void MainWindow::reject() { close(); }

// Ends the program without asking. The flag is cleared first because showMainWindow reads it as
// soon as exec() returns, and a backup must not follow this way out.
void MainWindow::endProgram()
{
    closingBackup_ = false;
    done(QDialog::Accepted);   // done() does not run the close sequence
}

// Swallows an Enter that no control has used up. A line edit passes it on after returnPressed, and
// QDialog would then click a default button such as Start.
void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Looks up the typed name and password; a negative result means no match and leaves the login
// strip as it is. On success it logs the start, swaps the panels and leaves the term counts to a
// later turn of the event loop.
void MainWindow::logIn()
{
    const QString name = userName_->text().left(users::kFieldChars);
    const QString password = password_->text().left(users::kFieldChars);
    if (users::findUser(program_, name, password) < 0) {
        program_.messages().warningBalloon(QStringLiteral("Nume sau parola incorecta!"), userName_);
        return;
    }
    writeLog(program_, QStringLiteral("Pornire program."));
    loginPanel_->hide();
    commandPanel_->show();
    // A reminder, not a barrier: the first login of a new office is exactly this one.
    adminNotice_->setVisible(users::adminPasswordIsEmpty(program_));
    // Counted once the strip has been drawn, so the login never waits on the tables.
    QTimer::singleShot(0, this, os::guarded(program_.messages(), this, &MainWindow::showTermCounts));
}

void MainWindow::showTermCounts()
{
    // The count runs from a timer, so the clerk may have logged out in the meantime; the button
    // must not appear over the login strip.
    if (!commandPanel_->isVisible())
        return;
    const QString summary =
        termSummary(readTermLists(program_, townHall_.terms(), program_.clock().today()), townHall_.terms());
    termsButton_->setText(summary);
    termsButton_->setAccessibleName(summary);
    // An empty summary means there is nothing to announce, and the button stays away.
    termsButton_->setVisible(!summary.isEmpty());
}

void MainWindow::openTerms()
{
    // The window may be absent; the command then does nothing.
    if (TermsWindow* terms = program_.windows().termsWindow())
        terms->showTerms();
}

void MainWindow::openStats()
{
    if (StatsWindow* stats = program_.windows().statsWindow())
        stats->showStats();
}

// Returns to the login strip while the window stays open. The name remains for the next login but
// the password is cleared, and the notice and the terms button go too, since the next logIn works
// both out afresh.
void MainWindow::logOut()
{
    commandPanel_->hide();
    adminNotice_->hide();
    termsButton_->hide();
    password_->clear();
    loginPanel_->show();
    userName_->setFocus();
}

void MainWindow::openRegistry() { program_.windows().registryWindow()->showRegistry(); }

void MainWindow::searchRegistry()
{
    // Copied before the box is cleared further down. Trimming serves only the test for blank text,
    // which opens the registry without a search; the words themselves are passed on as typed.
    const QString words = searchBox_->text();
    if (words.trimmed().isEmpty()) {
        openRegistry();
        return;
    }
    // The registry holds the words from here on; the strip is ready for the next.
    searchBox_->clear();
    program_.windows().registryWindow()->showRegistry(words);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Esc in the strip's search box empties it; from an empty box it is the
    // window's Esc, the close sequence.
    if (watched == searchBox_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Esc with a modifier, or in an empty box, falls through to the normal handling.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !searchBox_->text().isEmpty()) {
            searchBox_->clear();
            // Reports the key as handled, so it does not travel on to the dialog and start the
            // close sequence.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::openAdministration()
{
    AdminDialog* admin = program_.windows().adminDialog();
    admin->showAdministration();
    // Asked only after the dialog has returned, when its request to end the program is known.
    if (admin->endProgramRequested())
        endProgram();
}

// After a restore every setting and list loaded at start is stale: the
// program ends the way a change of the server folder ends it, so nothing of
// the old data can be written back over the restored files.
void MainWindow::openBackup()
{
    // A true result ends the program through endProgram, so no closing question appears and no
    // closing backup is written.
    if (program_.windows().backupDialog()->showBackupDialog(townHall_.backupFolder()))
        endProgram();
}

void MainWindow::openAbout() { program_.windows().aboutDialog()->exec(); }

// The scope is the text set by the menu entry, "AC" or "CU", and goes unchanged to the one dialog
// that serves both reports.
void MainWindow::openPeriodReport(const QString& scope)
{
    program_.windows().periodReportDialog()->showReportDialog(scope);
}

void MainWindow::openHistory() { program_.windows().historyWindow()->showHistory(); }

void MainWindow::openSuggestions()
{
    // The dialog gets the town hall's name and county from the settings loaded at start.
    program_.windows().suggestionDialog()->showSuggestions(townHall_.data().primaria, townHall_.countyName());
}

// The index counts from 1, as buildFormsMenu passes it.
void MainWindow::openBlankForm(int index)
{
    documents::openBlankForm(program_, index);
}
