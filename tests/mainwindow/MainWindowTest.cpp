/*
 * Drives the main window the way a user does, from login through the strip's commands to the
 * closing question, and checks the widgets, the log and the files left behind. The fixture builds
 * one sandboxed program with its dialogs and registers them in the sandbox's window table, where
 * the commands find them. Message boxes and pickers take their answers from scripted lists, so an
 * answer has to be queued before the step that asks. A modal window holds up its caller, so
 * whenModal is set up first and its callback acts while the window is open.
 */
#include "support/FormTestSupport.h"
#include "admin/PasswordDigest.h"
#include "admin/TownHall.h"
#include "admin/ui/AdminDialog.h"
#include "admin/UsersFile.h"
#include "backup/Archive.h"
#include "backup/ui/BackupDialog.h"
#include "platform/os/ProgressPort.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/MainWindow.h"
#include "database/Schema.h"
#include "registry/RegistryWindow.h"
#include "platform/widgets/CapsEdit.h"
#include "support/Sandbox.h"
#include "suggestions/SuggestionDialog.h"
#include "support/TermFolder.h"
#include "termswindow/TermsWindow.h"

#include <QAccessible>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QStatusBar>
#include <cmath>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include "platform/dbengine/Query.h"
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Declaration order matters: the sandbox comes first because the members below are built from its
// program, and townHall precedes the two windows that take it. Destruction runs the other way, so
// the sandbox outlives them all.
struct MainWindowForm : ::testing::Test {
    Sandbox s;
    AboutDialog about;
    admin::TownHall townHall{s.program()};
    AdminDialog admin{s.program(), townHall};
    BackupDialog backup{s.program()};
    SuggestionDialog suggestions{s.program()};
    MainWindow form{s.program(), townHall};

    void SetUp() override
    {
        // Closing backups go under the home folder, so HOME is moved into the sandbox. Without
        // this a test run would write into the real home of whoever runs it.
        qputenv("HOME", s.path(QStringLiteral("home")).toUtf8());
        WindowSlots& w = s.windows;
        // The table is given the addresses of fixture members, which is why the tests can compare
        // an opened window with &backup or &suggestions.
        w.set(&about);
        w.set(&admin);
        w.set(&backup);
        w.set(&suggestions);
        w.set(&form);
    }
    QString backups() { return s.path(QStringLiteral("home/Salvari_Date")); }
    QStringList questions()
    {
        QStringList texts;
        for (const RecordedMessage& m : s.messages.messages)
            texts << m.text;
        return texts;
    }
    // Sets both fields directly and calls logIn() without key events, so the form need not be
    // shown or active. Leaving out the password means an empty one, which fits accounts that have
    // none.
    void login(const QString& name, const QString& password = QString())
    {
        control<widgets::CapsEdit>(form, "UtzNume")->setText(name);
        control<widgets::CapsEdit>(form, "UtzParola")->setText(password);
        form.logIn();
    }
    // Runs the window as start-up does, closing it with the given answer to
    // the close question (after `before`, if any).
    void runAndClose(int answer, const std::function<void()>& before = {})
    {
        // The script is kept in a named variable so that it is still in force while
        // showMainWindow() runs. The answer must be one that lets the window close: with
        // msg::Cancel, confirmClose() refuses and the form stays open.
        const ModalScript closing = whenModal([this, answer, before](QWidget*) {
            if (before)
                before();
            script(s.messages.answers, {answer});
            form.close();
        });
        form.showMainWindow();
    }
};

namespace {

// Relative luminance from 0 for black to 1 for white; the three weights add up to 1. A channel is
// first turned from its stored value into linear light, for example 0.5 becomes about 0.214.
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Puts the lighter colour on top, so the order of the arguments does not matter. Black and white
// give 1.05 / 0.05 = 21, two equal colours give 1, and the added 0.05 keeps black from causing a
// division by zero.
double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

// Every text on the blue strip, and on the status bar below it, is legible:
// at least 4.5:1 against what it is drawn on (WCAG AA).
TEST_F(MainWindowForm, TheStripsTextsMeetTheContrastOfWcagAA)
{
    // Colours are read only after the window is shown and its pending events are handled, so they
    // are the ones in use on screen.
    form.show();
    QCoreApplication::processEvents();
    const QColor strip = form.palette().color(QPalette::Window);
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        // A label is measured against what lies behind it: the bar's own colour when its parent is
        // the status bar, the form's colour otherwise.
        const bool onStatusBar = qobject_cast<QStatusBar*>(label->parentWidget()) != nullptr;
        const QColor under = onStatusBar ? label->parentWidget()->palette().color(QPalette::Window) : strip;
        EXPECT_GE(contrast(label->palette().color(QPalette::WindowText), under), 4.5) << label->text().toStdString();
    }
    for (const QToolButton* b : control<QWidget>(form, "Panel1")->findChildren<QToolButton*>())
        EXPECT_GE(contrast(b->palette().color(QPalette::ButtonText), strip), 4.5) << b->text().toStdString();
    // Start paints its own face, so its text is compared with the button colour and not with the
    // strip.
    const QPushButton* start = control<QPushButton>(form, "StartB");
    EXPECT_GE(contrast(start->palette().color(QPalette::ButtonText), start->palette().color(QPalette::Button)), 4.5);
    form.hide();
}

TEST_F(MainWindowForm, NamesAndCaptions)
{
    expectCaptions(form, {{"Form3", "Permitra 3"},
                          {"MBut1", "Evidenta"},
                          {"MBut2", "Raportari"},
                          {"CondicadeSugestii1", "Condica de Sugestii"},
                          {"MBut4", "Tipizate"},
                          {"MButAdm", "Setari"},
                          {"MBut3", "Salvare"},
                          {"ToolButton3", "Despre..."},
                          {"ModelF", "Iesire"},
                          {"StartB", "Start"}});
    EXPECT_EQ(control<QToolButton>(form, "MButAdm")->toolTip(), QStringLiteral("Administrare program."));
    EXPECT_EQ(control<QToolButton>(form, "ToolButton3")->toolTip(), QStringLiteral("Date despre program."));
    // Compares addresses: the button must drop down this very menu, not another one with the same
    // entries.
    EXPECT_EQ(control<QToolButton>(form, "MBut2")->menu(), control<QMenu>(form, "PopupMenu2"));
    // A screen reader says the caption, then the hint; a menu by its button.
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } commands[] = {{"MBut4", "Tipizate", "Lista formularelor."},
                    {"ModelF", "Iesire", "Inchide programul."},
                    {"MBut1", "Evidenta", "Evidenta cereri."}};
    for (const auto& c : commands) {
        EXPECT_EQ(control<QToolButton>(form, c.name)->accessibleName(), QLatin1String(c.caption));
        EXPECT_EQ(control<QToolButton>(form, c.name)->accessibleDescription(), QLatin1String(c.hint));
    }
    EXPECT_EQ(control<QMenu>(form, "PopupMenu2")->title(), QStringLiteral("Raportari"));
    EXPECT_EQ(control<QMenu>(form, "PopupMenu1")->title(), QStringLiteral("Tipizate"));
    // What a screen reader is given of a dropped-down menu: its title and
    // every item by its caption.
    for (const char* name : {"PopupMenu1", "PopupMenu2"}) {
        QMenu* menu = control<QMenu>(form, name);
        // popup() returns at once, where exec() would wait for a choice, so the menu can be
        // examined while it is open.
        menu->popup(QPoint(0, 0));
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->text(QAccessible::Name), menu->title());
        QStringList read, shown;
        // Separators are left out on both sides, by role in the accessible tree and by flag among
        // the actions, so the two lists line up entry by entry.
        for (int i = 0; i < tree->childCount(); ++i)
            if (tree->child(i)->role() != QAccessible::Separator)
                read << tree->child(i)->text(QAccessible::Name);
        // The ampersand that marks a shortcut letter is not read aloud, so it is removed before
        // comparing.
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                shown << a->text().remove('&');
        EXPECT_EQ(read, shown) << name;
        menu->hide();
    }
    expectCaptions(about, {{"Form2", "Despre program"}, {"Continuare", "Continuare"}});
}

TEST_F(MainWindowForm, StatusTextAndPasswordBox)
{
    EXPECT_EQ(form.statusText(), QStringLiteral("Lucru..."));
    form.setStatusText(QStringLiteral("Lucru local."));
    EXPECT_EQ(form.statusText(), QStringLiteral("Lucru local."));
    auto* password = control<widgets::CapsEdit>(form, "UtzParola");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The style hint returns the character code of the mask. The box's own style is asked, with
    // the box passed along, because the mask may differ from that of other line edits.
    EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), 'X');
}

TEST_F(MainWindowForm, LoginWithLowerCaseTyping)
{
    form.show();
    form.activateWindow();
    // Keyboard focus is given only in an active window, so the hasFocus() check below depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClicks(control<widgets::CapsEdit>(form, "UtzNume"), QStringLiteral("admin"));
    EXPECT_EQ(control<widgets::CapsEdit>(form, "UtzNume")->text(), QStringLiteral("ADMIN"));
    // The current user already follows the name field while it is being typed, before any login
    // has been accepted.
    EXPECT_EQ(s.program().currentUser, QStringLiteral("ADMIN"));
    control<widgets::CapsEdit>(form, "UtzNume")->setFocus();
    // Return in the name field only moves on to the password; it does not try to log in.
    QTest::keyClick(control<widgets::CapsEdit>(form, "UtzNume"), Qt::Key_Return);
    EXPECT_TRUE(control<widgets::CapsEdit>(form, "UtzParola")->hasFocus());
    QTest::keyClick(control<widgets::CapsEdit>(form, "UtzParola"), Qt::Key_Return);   // Enter in the password presses Start
    EXPECT_TRUE(control<QWidget>(form, "Panel1")->isVisible());
    EXPECT_FALSE(control<QWidget>(form, "Panel2")->isVisible());
    // The log must hold exactly one entry, which shows that the two presses of Return led to a
    // single login.
    EXPECT_EQ(logActions(s.program()), QStringList{QStringLiteral("Pornire program.")});
    form.hide();
}

TEST_F(MainWindowForm, WrongNameOrPassword)
{
    form.show();
    users::addUser(s.program(), QStringLiteral("ION"));
    users::setUserPassword(s.program(), QStringLiteral("ION"), QStringLiteral("SECRET"));
    login(QStringLiteral("ION"), QStringLiteral("secret2"));
    // The message does not say which of the two was wrong, and the balloon points at the name
    // field in either case.
    EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Nume sau parola incorecta!"));
    EXPECT_EQ(s.messages.balloons.last().controlName, QStringLiteral("UtzNume"));
    // A refused login leaves both fields filled. The password reads SECRET2 because the field
    // turns text set from code into capitals too, not just typed keys.
    EXPECT_EQ(control<widgets::CapsEdit>(form, "UtzParola")->text(), QStringLiteral("SECRET2"));
    EXPECT_EQ(control<widgets::CapsEdit>(form, "UtzNume")->text(), QStringLiteral("ION"));
    EXPECT_FALSE(control<QWidget>(form, "Panel1")->isVisible());
    // A name that is not in the users file is refused in the same way as a wrong password.
    login(QStringLiteral("PETRE"));
    EXPECT_EQ(s.messages.balloons.size(), 2);
    // Refused attempts write nothing to the log.
    EXPECT_TRUE(logActions(s.program()).isEmpty());

    login(QStringLiteral("ION"), QStringLiteral("secret"));   // written in capitals, so accepted
    EXPECT_TRUE(control<QWidget>(form, "Panel1")->isVisible());

    form.logOut();   // log out: the name stays, the password goes
    EXPECT_FALSE(control<QWidget>(form, "Panel1")->isVisible());
    EXPECT_TRUE(control<QWidget>(form, "Panel2")->isVisible());
    EXPECT_EQ(control<widgets::CapsEdit>(form, "UtzNume")->text(), QStringLiteral("ION"));
    EXPECT_EQ(control<widgets::CapsEdit>(form, "UtzParola")->text(), QString());
    // Still one entry after two refusals, one login and one logout: only the accepted login is
    // recorded.
    EXPECT_EQ(logActions(s.program()), QStringList{QStringLiteral("Pornire program.")});
    form.hide();
}

TEST_F(MainWindowForm, NoticeWhileTheAdministratorHasNoPassword)
{
    const QString notice = QStringLiteral("Contul de administrator nu are parola: setati una din Setari.");
    users::addUser(s.program(), QStringLiteral("ION"));
    login(QStringLiteral("ION")); // any user sees it: the office is open to whoever types ADMIN
    EXPECT_EQ(form.statusNotice(), notice);
    // The form is never shown in this test, so isVisible() would be false whatever happened.
    // isVisibleTo() asks whether the panel would show if the form did.
    EXPECT_TRUE(control<QWidget>(form, "Panel1")->isVisibleTo(&form)); // the work goes on
    EXPECT_TRUE(s.messages.messages.isEmpty());
    form.logOut();
    // Logging out clears the notice, so the checks that follow see only what the next login puts
    // there.
    EXPECT_EQ(form.statusNotice(), QString());

    users::setUserPassword(s.program(), QStringLiteral("ADMIN"), QStringLiteral("SECRET"));
    login(QStringLiteral("ADMIN"), QStringLiteral("SECRET"));
    EXPECT_EQ(form.statusNotice(), QString());
    form.logOut();
    // Setting an empty password takes the protection away again, and the notice must come back at
    // the next login, not only the first time.
    users::setUserPassword(s.program(), QStringLiteral("ADMIN"), QString()); // disabled again in Setari
    login(QStringLiteral("ADMIN"));
    EXPECT_EQ(form.statusNotice(), notice);
    EXPECT_EQ(control<QLabel>(form, "AdminFaraParola")->text(), notice);
}

TEST_F(MainWindowForm, ALongNameLogsInWithItsFirst32Characters)
{
    // Forty characters, of which the field keeps the first 32, up to and including the digit 5.
    // Login works only if the stored name is matched on the same 32 characters.
    const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD");
    users::addUser(s.program(), forty);
    QTest::keyClicks(control<widgets::CapsEdit>(form, "UtzNume"), forty);
    EXPECT_EQ(control<widgets::CapsEdit>(form, "UtzNume")->text(), forty.left(32));
    form.logIn();
    EXPECT_TRUE(s.messages.balloons.isEmpty());
}

TEST_F(MainWindowForm, UsersFileOfAnEarlierVersionWithClearPasswords)
{
    // The records are encoded one after the other and written straight to the file, without
    // setUserPassword(), so the login meets passwords stored the way encodeUser() writes them.
    QByteArray bytes = users::encodeUser({QStringLiteral("ADMIN"), QStringLiteral("VECHE")});
    bytes += users::encodeUser({QStringLiteral("ION"), QStringLiteral("ION1")});
    Sandbox::writeFile(s.program().folders().dataInUse + QStringLiteral("/INI.MPG"), bytes);
    login(QStringLiteral("ADMIN"), QStringLiteral("VECHE"));
    EXPECT_TRUE(s.messages.balloons.isEmpty());
    form.logOut();
    login(QStringLiteral("ION"), QStringLiteral("ION1"));
    EXPECT_TRUE(s.messages.balloons.isEmpty());
}

TEST_F(MainWindowForm, CloseQuestions)
{
    const QString server = s.path(QStringLiteral("server"));
    const QString archive = s.path(QStringLiteral("arhiva.pm2"));
    // An opened archive decides first and asks about keeping the changes, even with no backup
    // folder. Next comes a server folder, which only asks whether to close, and last the backup
    // folder, which brings the offer of a copy. No closes the program in answer to the archive and
    // copy questions, but keeps it open when the question is whether to close.
    const struct {
        bool inArchive, onServer, backupFolder;
        int answer;
        const char* question;
        bool closes, backup;
    } cases[] = {
        {false, false, true, msg::Yes, "\rDoriti sa facem o copie la datele de azi?", true, true},
        {false, false, true, msg::No, "\rDoriti sa facem o copie la datele de azi?", true, false},
        {false, false, true, msg::Cancel, "\rDoriti sa facem o copie la datele de azi?", false, false},
        {false, false, false, msg::Yes, "\rDoriti sa inchideti programul?", true, false},
        {false, false, false, msg::No, "\rDoriti sa inchideti programul?", false, false},
        {false, true, true, msg::Yes, "\rDoriti sa inchideti programul?", true, false},
        {false, true, true, msg::Cancel, "\rDoriti sa inchideti programul?", false, false},
        {true, false, true, msg::Yes, "Doriti sa pastrati modificarile facute?", true, true},
        {true, false, false, msg::No, "Doriti sa pastrati modificarile facute?", true, false},
        {true, false, true, msg::Cancel, "Doriti sa pastrati modificarile facute?", false, false},
    };
    // A copy by value, since each case changes the live folders through a reference and has to
    // start again from the same state.
    const os::ProgramFolders local = s.program().folders();
    for (const auto& c : cases) {
        os::ProgramFolders& f = s.program().folders();
        f = local;
        // Working on a server means no more than that dataInUse differs from localData.
        f.dataInUse = c.onServer ? server : local.localData;
        f.openedBackup = c.inArchive ? archive : QString();
        // The town hall keeps this setting from one case to the next, so it is set or switched off
        // every time.
        if (c.backupFolder)
            townHall.setBackupFolder(s.path(QStringLiteral("home")));
        else
            townHall.switchOffBackups();
        // Emptied for each case, so that the size check below counts only the question of this
        // case.
        s.messages.messages.clear();
        script(s.messages.answers, {c.answer});
        EXPECT_EQ(form.confirmClose(), c.closes) << c.question << c.answer;
        // The request for a backup is the outcome of confirmClose() and has to be read after it.
        EXPECT_EQ(form.closingBackupRequested(), c.backup) << c.question << c.answer;
        ASSERT_EQ(s.messages.messages.size(), 1);
        EXPECT_EQ(s.messages.messages[0].text, QLatin1String(c.question));
        // The box offers just yes and no. Cancel in the table stands for leaving the box without
        // choosing, and it keeps the program open in every case.
        EXPECT_EQ(s.messages.messages[0].buttons, msg::Da | msg::Nu);
    }
}

TEST_F(MainWindowForm, EscKeepsTheProgramRunningWhenTheQuestionIsLeft)
{
    users::createUsersFile(s.program());
    login(QStringLiteral("ADMIN"));
    form.show();
    script(s.messages.answers, {msg::Cancel});
    // Esc on the form goes through the same closing question as any other way out, so a cancelled
    // question must leave both the form and the login as they were.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(control<QWidget>(form, "Panel1")->isVisible());
    EXPECT_EQ(s.messages.messages.size(), 1);
    // The earlier answer has been used up, so the second Esc needs one of its own.
    script(s.messages.answers, {msg::Yes});
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowForm, TwoClosingBackupsOnOneDay)
{
    runAndClose(msg::Yes);
    EXPECT_EQ(control<QLabel>(form, "DataAzi")->text(), QStringLiteral("15.03.2026"));
    EXPECT_EQ(s.messages.messages[0].title, QStringLiteral("Salvare Automata"));
    // The name is the day, month and year of the sandbox's clock, followed by a number that starts
    // at 0.
    const QString first = backups() + QStringLiteral("/15032026_0.pm2");
    EXPECT_GT(QFileInfo(first).size(), 0);
    // Nobody logs in here, so the start entry is the one without a full stop, written when the
    // window runs. The entry with the full stop belongs to the login.
    EXPECT_EQ(logActions(s.program()), (QStringList{QStringLiteral("Pornire program"), QStringLiteral("Inchidere Program.")}));

    runAndClose(msg::Yes);
    EXPECT_TRUE(QFile::exists(backups() + QStringLiteral("/15032026_1.pm2")));
    // With _0 gone and _1 still there, the next backup must take _0 again: the lowest free number
    // is used, not the highest plus one.
    QFile::remove(first);
    runAndClose(msg::Yes);
    EXPECT_TRUE(QFile::exists(first));
    // Answering no closes the program without a backup, so the folder still holds two files after
    // four runs.
    runAndClose(msg::No);
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files).size(), 2);
}

TEST_F(MainWindowForm, ClosingOnAServerFolderOffersNoBackup)
{
    const QString server = s.path(QStringLiteral("server"));
    QDir().mkpath(server);
    // Only dataInUse is moved. It now differs from localData, and that alone takes away the offer
    // of a copy, although yes is answered.
    s.program().folders().dataInUse = server;
    runAndClose(msg::Yes);
    ASSERT_EQ(s.messages.messages.size(), 1);
    EXPECT_EQ(s.messages.messages[0].text, QStringLiteral("\rDoriti sa inchideti programul?"));
    EXPECT_TRUE(QDir(backups()).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowForm, ClosingInAnOpenedArchiveWritesItBack)
{
    os::ProgramFolders& f = s.program().folders();
    const QString work = f.systemTemp + QStringLiteral("/DIR1");
    f.programFolder = work;
    // Both point to the same folder, so the data counts as local, and openedBackup alone makes
    // this a session inside an archive.
    f.localData = f.dataInUse = work + QStringLiteral("/Data");
    f.tempFolder = work + QStringLiteral("/TEMP");
    f.openedBackup = s.path(QStringLiteral("arhiva.pm2"));
    // Known text in place of a real archive makes it easy to see that the file was replaced.
    Sandbox::writeFile(f.openedBackup, "old archive");
    Sandbox::writeFile(f.dataInUse + QStringLiteral("/PRM2.ini"), "[CONST]\r\nPrimar=ION\r\n");
    runAndClose(msg::Yes);
    EXPECT_EQ(s.messages.messages[0].title, QStringLiteral("Salvare modificari"));
    const QByteArray written = Sandbox::readFile(f.openedBackup);
    EXPECT_NE(written, QByteArray("old archive"));
    // Entry names can be found in the archive's raw bytes, so the check needs no unpacking.
    EXPECT_TRUE(written.contains("PRM2.ini"));
    // The unpacked working folder is removed once its content is back in the archive.
    EXPECT_FALSE(QDir(work).exists());
}

TEST_F(MainWindowForm, AnUnwritableTargetIsReported)
{
    os::ProgramFolders& f = s.program().folders();
    // The folder "gone" is never created, so the archive cannot be opened for writing.
    f.openedBackup = s.path(QStringLiteral("gone/arhiva.pm2"));
    runAndClose(msg::Yes);
    // Two messages: the closing question, then the report of the failure with the full path.
    ASSERT_EQ(s.messages.messages.size(), 2);
    EXPECT_EQ(s.messages.messages[1].title, QStringLiteral("Salvare"));
    EXPECT_EQ(s.messages.messages[1].text, QStringLiteral("\rNu pot scrie in ") + f.openedBackup + QStringLiteral("!"));
    EXPECT_EQ(s.messages.messages[1].kind, 1);
    // The program folder has to survive a failed save, because the changes exist nowhere else.
    EXPECT_TRUE(QDir(f.programFolder).exists());
}

TEST_F(MainWindowForm, ConnectingToAServerEndsTheProgramWithoutQuestions)
{
    const QString server = s.path(QStringLiteral("server"));
    // One-byte files are enough here: connectToServer() accepts the folder without valid tables in
    // it.
    for (const char* t : {"Cereri.dbf", "Aut.dbf", "Urb.dbf", "Regim.dbf", "Log.dbf"})
        Sandbox::writeFile(server + QLatin1Char('/') + QLatin1String(t), "x");
    const ModalScript mainWindow = whenModal([this, server](QWidget*) {
        login(QStringLiteral("admin"));
        // This inner script must exist before the click below, because the click does not return
        // until the administration dialog has closed.
        const ModalScript administration = whenModal([this, server](QWidget*) {
            script(s.pickers.answers, {server});
            admin.connectToServer();
        });
        control<QToolButton>(form, "MButAdm")->click();
    });
    form.showMainWindow();
    EXPECT_EQ(s.program().settings().readWorkstationSetting(QStringLiteral("SERVER")), server);
    // The single message is the notice about the server. A closing question would have been a
    // second one, and no answer is scripted for it.
    ASSERT_EQ(s.messages.messages.size(), 1);
    EXPECT_EQ(s.messages.messages[0].title, QStringLiteral("Conectat la server"));
    // The window's start, the login and the normal end are all logged, so leaving without
    // questions still goes through the usual shutdown.
    EXPECT_EQ(logActions(s.program()), (QStringList{QStringLiteral("Pornire program"), QStringLiteral("Pornire program."),
                                                     QStringLiteral("Inchidere Program.")}));
    EXPECT_TRUE(QDir(backups()).entryList(QDir::Files).isEmpty());
}

// A restore leaves the settings loaded at start stale: the program ends
// without its closing questions and without a closing backup, so the
// administration cannot write the old mayor or paths back.
TEST_F(MainWindowForm, ARestoreEndsTheProgramWithoutQuestions)
{
    const QString source = s.path(QStringLiteral("saved"));
    // The mayor's name serves as a marker: it can only reach the program's settings through the
    // restore.
    Sandbox::writeFile(source + QStringLiteral("/PRM2.ini"), "[CONST]\r\nPrimar=RESTAURAT\r\n");
    const QString archive = s.path(QStringLiteral("saved.pm2"));
    backup::writeArchive(archive, source, ProgressPort::none());
    const ModalScript mainWindow = whenModal([this, archive](QWidget*) {
        login(QStringLiteral("admin"));
        const ModalScript restoring = whenModal([this, archive](QWidget*) {
            // Two answers for the restore itself, yes and then OK. None is left over for a closing
            // question.
            script(s.messages.answers, {msg::Yes, msg::OK});
            script(s.pickers.answers, {archive});
            backup.findChild<QPushButton*>(QStringLiteral("LoadBut"))->click();
        });
        control<QToolButton>(form, "MBut3")->click();
    });
    form.showMainWindow();
    ASSERT_FALSE(s.messages.messages.isEmpty());
    // The restore's notice must be the last message, which shows that no question followed it.
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Informatie"));
    // Finding the marker after the program has ended shows that the shutdown did not write the old
    // settings over the restored ones.
    EXPECT_EQ(s.program().settings().readSetting(QStringLiteral("CONST"), QStringLiteral("Primar")), QStringLiteral("RESTAURAT"));
    EXPECT_EQ(logActions(s.program()).last(), QStringLiteral("Inchidere Program."));
    EXPECT_TRUE(QDir(backups()).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowForm, SuggestionsFromTheReportsMenu)
{
    // The callback closes whichever window appears, and the address check afterwards tells whether
    // it was the right one.
    ModalScript opened = whenModal([](QWidget* d) { d->close(); });
    control<QAction>(form, "CondicadeSugestii1")->trigger();
    EXPECT_EQ(opened.window(), &suggestions);
}

TEST_F(MainWindowForm, BackupButtonOpensTheBackupDialog)
{
    ModalScript opened = whenModal([](QWidget* d) { d->close(); });
    control<QToolButton>(form, "MBut3")->click();
    EXPECT_EQ(opened.window(), &backup);
}

TEST_F(MainWindowForm, AboutDialog)
{
    about.setVersionText(QStringLiteral("versiunea  3.0021"));
    ModalScript opened = whenModal([this](QWidget*) { QTest::mouseClick(control<QPushButton>(about, "Continuare"), Qt::LeftButton);
    });
    form.openAbout();
    EXPECT_EQ(opened.window(), &about);
    // Accepted shows that the button closed the dialog; closing it from the title bar would give
    // Rejected.
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_EQ(control<QLabel>(about, "Versiune")->text(), QStringLiteral("versiunea  3.0021"));
}

TEST_F(MainWindowForm, EvidentaIsTheFirstCommandAndOpensTheRegistry)
{
    // Built inside the test and registered by address, so it is gone before the fixture is. No
    // command may open the registry after this scope ends.
    RegistryWindow registry{s.program(), townHall};
    s.windows.set(&registry);
    createMissingTables(s.program());
    auto* evidenta = form.findChild<QToolButton*>(QStringLiteral("MBut1"));
    ASSERT_NE(evidenta, nullptr);
    EXPECT_EQ(evidenta->text(), QStringLiteral("Evidenta"));
    EXPECT_EQ(evidenta->toolTip(), QStringLiteral("Evidenta cereri."));
    EXPECT_FALSE(evidenta->icon().isNull());
    // Direct children are listed in the order in which they were added to the panel, so the first
    // one is the first command.
    EXPECT_EQ(control<QWidget>(form, "Panel1")->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).first(), evidenta);
    QString user;
    ModalScript opened = whenModal([&](QWidget* d) {
        // The operator is read while the registry is open, to show that the logged-in name is in
        // place by the time the window appears.
        user = registry.operatorName();
        d->close();
    });
    login(QStringLiteral("ADMIN"));
    evidenta->click();
    EXPECT_EQ(opened.window(), &registry);
    EXPECT_EQ(user, QStringLiteral("ADMIN"));
}

TEST_F(MainWindowForm, TheStripsSearchOpensTheRegistryWithWhatItFinds)
{
    RegistryWindow registry{s.program(), townHall};
    s.windows.set(&registry);
    createMissingTables(s.program());
    db::Query add;
    add.sql = {QStringLiteral("INSERT INTO ") + quotedTable(tableFile(s.program(), QStringLiteral("Cereri")))
               + QStringLiteral(" (IDCERERE, NRCERE, SUBSEMN) VALUES (?, ?, ?)")};
    // Two of the three applicants contain STEFAN, which gives the count expected further down.
    for (const auto& [id, name] : {std::pair{1, "STEFAN ION"}, std::pair{2, "POPA ANA"}, std::pair{3, "STEFAN DAN"}}) {
        add.params = {id, id, QLatin1String(name)};
        add.exec();
    }
    login(QStringLiteral("ADMIN"));
    auto* box = control<QLineEdit>(form, "CautaCerere");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Cauta"));
    // The strip's order: the commands, then the search.
    QWidget* next = control<QToolButton>(form, "ModelF")->nextInFocusChain();
    // The focus chain also holds widgets that Tab passes over, so these are skipped to reach the
    // next real stop after the last command.
    while (next && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, box);

    QString searched, counted;
    ModalScript opened = whenModal([&](QWidget* d) {
        searched = registry.searchText();
        counted = registry.countText();
        d->close();
    });
    box->setFocus();
    // Inserted as text because simulated key clicks work with Latin-1 characters, and ş is not one
    // of them.
    box->insert(QStringLiteral("ştefan"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(opened.window(), &registry);
    // The registry shows the words as they were typed, yet they find STEFAN: the search ignores
    // both case and the mark under the ş.
    EXPECT_EQ(searched, QStringLiteral("ştefan"));
    EXPECT_EQ(counted, QStringLiteral("2 cereri gasite"));
    EXPECT_TRUE(box->text().isEmpty()) << "the registry holds the words now";

    // Esc empties the box, without the closing question.
    form.show();
    QTest::keyClicks(box, QStringLiteral("popa"));
    // With text in the box, Esc stops there. On the form it would bring up the closing question,
    // and no answer is scripted for that.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(s.messages.messages.isEmpty());
    EXPECT_TRUE(form.isVisible());
}

} // namespace

namespace {

// What needs action shows on the strip once logged in, and opens "Termene".
TEST_F(MainWindowForm, TermCountsOnTheStripOpenTheTermsWindow)
{
    TermsWindow terms{s.program(), townHall};
    s.windows.set(&terms);
    // The folder is filled relative to the sandbox's date, so the counts do not change with the
    // day the test runs. load() and the login come afterwards and see the finished folder.
    TermFolder::fill(s.program(), s.clock.today());
    townHall.load();
    auto* button = control<QPushButton>(form, "TermeneBut");
    form.show();
    login(QStringLiteral("ADMIN"));
    EXPECT_FALSE(button->isVisible()) << "the login does not wait for the counts";
    // Waiting this way keeps events running, which the counts need in order to arrive and show the
    // button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }));
    // The last part is written out in the singular, so this text fits only while
    // TermFolder::kWorksLate is 1.
    const QString summary = QStringLiteral("%1 cereri depasite \u00b7 %2 acte expira in 30 de zile \u00b7 %3 lucrari "
                                           "neincepute \u00b7 1 lucrare depasita")
                                .arg(TermFolder::kLate)
                                .arg(TermFolder::kExpiring)
                                .arg(TermFolder::kNotStarted);
    EXPECT_EQ(button->text(), summary);
    EXPECT_EQ(button->accessibleName(), summary);

    QStringList tabs;
    int lateRows = 0;
    // Starts above 21, the highest possible ratio, so the first row examined always replaces it.
    double worstContrast = 100;
    ModalScript opened = whenModal([&](QWidget* d) {
        auto* tabWidget = control<QTabWidget>(*d, "TermeneTabs");
        for (int i = 0; i < tabWidget->count(); ++i)
            tabs << tabWidget->tabText(i);
        lateRows = control<QTableView>(*d, "Depasite")->model()->rowCount();
        // Column 0 stands for its whole row, and the lowest ratio over the four tables is kept, so
        // one poorly legible row is enough to fail.
        for (const char* name : {"Depasite", "Scadente", "Expira", "Lucrari"}) {
            const QAbstractItemModel* m = control<QTableView>(*d, name)->model();
            for (int r = 0; r < m->rowCount(); ++r)
                worstContrast =
                    std::min(worstContrast, contrast(m->index(r, 0).data(Qt::ForegroundRole).value<QColor>(),
                                                     m->index(r, 0).data(Qt::BackgroundRole).value<QColor>()));
        }
        d->close();
    });
    // Opened from the keyboard, which shows that the summary can be used without a mouse.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(opened.window(), &terms);
    // The fourth tab adds together the works not started and those overdue, which the strip's
    // summary counts apart. The requests falling due have a tab here but no part in that summary.
    EXPECT_EQ(tabs,
              (QStringList{
                  QStringLiteral("Cereri depasite (%1)").arg(TermFolder::kLate),
                  QStringLiteral("Cereri scadente (%1)").arg(TermFolder::kDue),
                  QStringLiteral("Acte care expira (%1)").arg(TermFolder::kExpiring),
                  QStringLiteral("Lucrari de verificat (%1)").arg(TermFolder::kNotStarted + TermFolder::kWorksLate)}));
    EXPECT_EQ(lateRows, TermFolder::kLate);
    EXPECT_GE(worstContrast, 4.5);

    // Logged out: the counts go with the commands.
    form.logOut();
    EXPECT_FALSE(button->isVisible());
}

} // namespace
