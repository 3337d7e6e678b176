#include "support/FormTestSupport.h"
#include "admin/PasswordDigest.h"
#include "admin/TownHall.h"
#include "admin/TownHallSettings.h"
#include "admin/ui/AdminDialog.h"
#include "admin/WorkingPaths.h"
#include "admin/ui/FeeSettingsDialog.h"
#include "admin/UsersFile.h"
#include "platform/widgets/CapsEdit.h"
#include "database/Schema.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Admin : ::testing::Test {
    Sandbox s;
    admin::TownHall townHall{s.program()};
    AdminDialog form{s.program(), townHall};

    void SetUp() override
    {
        qputenv("HOME", s.path(QStringLiteral("home")).toUtf8());
        s.windows.set(&form);
        s.program().currentUser = QStringLiteral("ADMIN");
    }
    const Settings& settings() { return s.program().settings(); }
    QString constant(const char* key) { return settings().readSetting(QStringLiteral("CONST"), QLatin1String(key)); }
    QString workstation(const char* key) { return settings().readWorkstationSetting(QLatin1String(key)); }
    QStringList listed()
    {
        QStringList names;
        for (int i = 0; i < control<QListWidget>(form, "Lista")->count(); ++i)
            names << control<QListWidget>(form, "Lista")->item(i)->text();
        return names;
    }
    // A folder holding the five tables, as a server folder must.
    QString serverFolder(bool withLog = true)
    {
        const QString folder = s.path(QStringLiteral("server"));
        for (const char* t : {"CERERI.DBF", "Aut.dbf", "Urb.dbf", "Regim.dbf"})
            Sandbox::writeFile(folder + QLatin1Char('/') + QLatin1String(t), "x");
        if (withLog)
            Sandbox::writeFile(folder + QStringLiteral("/Log.dbf"), "x");
        return folder;
    }
};

TEST_F(Admin, CaptionsBeforeTheFirstLoad)
{
    expectCaptions(form, {{"Form4", "Administrator program"},
                          {"CaleServer", "Fara Server"},
                          {"CaleSalvari", " -   "},
                          {"CaleScanari", " -   "},
                          {"Button1", "Taxe pentru eliberarea C.U., Avizelor si Autorizatiilor"},
                          {"ModeleB", "Modele de Listare"},
                          {"CopiePDF", "Copie &PDF a documentelor listate"},
                          {"SaveBut", "&Salveaza si inchide"},
                          {"MemoBut", "&Renunt"},
                          {"GroupBox1", " Schimbare parola  "},
                          {"BitBtn1", "&Schimba parola"},
                          {"GroupBox2", "Utilizatori"},
                          {"Button2", "Adauga"},
                          {"DelUtzB", "Sterge"}});
    EXPECT_EQ(control<QComboBox>(form, "JudetC")->count(), 42);
    EXPECT_EQ(control<QComboBox>(form, "JudetC")->currentText(), QStringLiteral("ALBA"));
    EXPECT_EQ(control<QComboBox>(form, "JudetC")->itemText(8), QStringLiteral("BRAILA"));
    EXPECT_EQ(control<QComboBox>(form, "JudetC")->itemText(41), QStringLiteral("BUCURESTI"));
    EXPECT_EQ(control<QToolButton>(form, "ModiCaleB")->toolTip(), QStringLiteral("Modificare cale server."));
}

TEST_F(Admin, loadSettings)
{
    settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("Primar"), QStringLiteral("ION POPESCU"));
    settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("JUDET"), QStringLiteral("41"));
    settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("Primaria"), QStringLiteral("PRIMARIA X"));
    users::addUser(s.program(), QStringLiteral("ZOE"));
    users::addUser(s.program(), QStringLiteral("ANA"));
    townHall.load();
    EXPECT_EQ(townHall.data().primar, QStringLiteral("ION POPESCU"));
    EXPECT_EQ(townHall.countyName(), QStringLiteral("BUCURESTI"));
    EXPECT_EQ(townHall.data().judet, 41);
    settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("JUDET"), QStringLiteral("12.7"));
    townHall.load();
    EXPECT_EQ(townHall.countyName(), QStringLiteral("CLUJ")); // the fraction is dropped
    settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("JUDET"), QStringLiteral("41"));
    townHall.load();
    EXPECT_EQ(townHall.data().primaria, QStringLiteral("PRIMARIA X"));
    EXPECT_EQ(townHall.serverFolder(), QStringLiteral("-"));
    EXPECT_EQ(townHall.scansFolder(), QStringLiteral("-"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("ANA"), QStringLiteral("ZOE")}));
    // No backup folder yet: the default in the home folder is made and stored.
    const QString backups = s.path(QStringLiteral("home/Salvari_Date"));
    EXPECT_EQ(townHall.backupFolder(), backups);
    EXPECT_EQ(workstation("CALESALVARI"), backups);
    EXPECT_TRUE(QDir(backups).exists());
    EXPECT_TRUE(s.messages.messages.isEmpty());

    for (const char* judet : {"", "abc", "-3", "42", "1e300"}) {
        settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("JUDET"), QLatin1String(judet));
        townHall.load();
        EXPECT_EQ(townHall.countyName(), QStringLiteral("ALBA")) << judet;
    }

    settings().writeWorkstationSetting(QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    townHall.load();
    EXPECT_EQ(townHall.backupFolder(), QStringLiteral("-"));
    EXPECT_EQ(workstation("CALESALVARI"), QStringLiteral("-"));
}

TEST_F(Admin, AStoredScansFolderThatIsMissing)
{
    settings().writeLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI"), s.path(QStringLiteral("gone")));
    townHall.load();
    EXPECT_EQ(townHall.scansFolder(), s.path(QStringLiteral("gone")));
    ASSERT_EQ(s.messages.messages.size(), 1);
    EXPECT_EQ(s.messages.messages[0].title, QStringLiteral("Cale Scanari"));
    EXPECT_EQ(s.messages.messages[0].text, QStringLiteral("\rCalea scanarilor nu exista!\rAm stabilit-o local!"));
    EXPECT_EQ(s.messages.messages[0].kind, 1);
}

TEST_F(Admin, SaveCleansTheNamesAndLogs)
{
    townHall.load();
    control<QLineEdit>(form, "Primar")->setText(QStringLiteral("\"ION\"   \"POP\"  ESCU\""));
    control<QLineEdit>(form, "Secretar")->setText(QStringLiteral("  MARIA  "));
    control<QComboBox>(form, "JudetC")->setCurrentIndex(12);
    form.saveAndClose();
    EXPECT_EQ(townHall.data().primar, QStringLiteral(" ION POP ESCU "));
    EXPECT_EQ(constant("Primar"), QStringLiteral("ION POP ESCU"));   // the settings file trims what it reads
    EXPECT_EQ(constant("Secretar"), QStringLiteral("MARIA"));
    EXPECT_EQ(constant("JUDET"), QStringLiteral("12"));
    EXPECT_EQ(logActions(s.program()), QStringList{QStringLiteral("Modificare Setari.")});
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// A name pasted with its line breaks stays one line in the box and in the
// shared settings file, where it could otherwise add keys of its own.
TEST_F(Admin, APastedNameStaysOneLine)
{
    townHall.load();
    settings().setCounter(QStringLiteral("IDCERERE"), 500);
    QApplication::clipboard()->setText(QStringLiteral("ION POP\r\n[INDEX]\r\nIDCERERE=1\n[TAXE]\rV1=0"));
    control<QLineEdit>(form, "Primar")->clear();
    QTest::keyClick(control<QLineEdit>(form, "Primar"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(control<QLineEdit>(form, "Primar")->text(), QStringLiteral("ION POP [INDEX] IDCERERE=1 [TAXE] V1=0"));
    control<QLineEdit>(form, "Secretar")->setText(QStringLiteral("MARIA\nIOANA"));
    EXPECT_EQ(control<QLineEdit>(form, "Secretar")->text(), QStringLiteral("MARIA IOANA"));
    form.saveAndClose();
    EXPECT_EQ(constant("Primar"), QStringLiteral("ION POP [INDEX] IDCERERE=1 [TAXE] V1=0"));
    EXPECT_EQ(settings().peekCounter(QStringLiteral("IDCERERE")), QStringLiteral("500"));
    EXPECT_EQ(settings().readSetting(QStringLiteral("TAXE"), QStringLiteral("V1")), QString());
}

// What the rest of the program reads once the dialog has closed: the names
// and county only as saved (cleaned, then read back), a path the moment it
// was set, however the dialog closes.
TEST_F(Admin, WhatOtherPartsReadAfterTheDialogCloses)
{
    const struct {
        const char* how;
        const char* primar;
        const char* county;
        bool logged;
    } cases[] = {
        {"Esc", "ION", "ALBA", false},
        {"MemoBut", "ION", "ALBA", false},
        {"SaveBut", "NOU PRIMAR", "CLUJ", true},
    };
    const QString scans = s.path(QStringLiteral("scanari"));
    QDir().mkpath(scans);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("Primar"), QStringLiteral("ION"));
        settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("JUDET"), QStringLiteral("0"));
        settings().writeLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI"), QString());
        s.messages.messages.clear();
        townHall.load();
        QString primarWhileOpen;
        ModalScript editing = whenModal([&](QWidget*) {
            control<QLineEdit>(form, "Primar")->setText(QStringLiteral("\"NOU\"  PRIMAR"));
            control<QComboBox>(form, "JudetC")->setCurrentIndex(12);
            script(s.pickers.answers, {scans});
            QTest::mouseClick(control<QToolButton>(form, "BitBtn3"), Qt::LeftButton);
            primarWhileOpen = townHall.data().primar;
            if (QLatin1String(c.how) == QLatin1String("Esc"))
                QTest::keyClick(control<QLineEdit>(form, "Primar"), Qt::Key_Escape);
            else
                QTest::mouseClick(control<QPushButton>(form, c.how), Qt::LeftButton);
        });
        form.showAdministration();
        EXPECT_EQ(editing.window(), &form);
        EXPECT_EQ(primarWhileOpen, QStringLiteral("ION")) << "typing alone changes nothing";
        EXPECT_EQ(townHall.data().primar, QLatin1String(c.primar));
        EXPECT_EQ(townHall.countyName(), QLatin1String(c.county));
        EXPECT_EQ(townHall.scansFolder(), scans);
        EXPECT_EQ(settings().readLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI")), scans);
        EXPECT_EQ(constant("Primar"), QLatin1String(c.primar));
        // The dialog shows again what the others read.
        EXPECT_EQ(control<QLineEdit>(form, "Primar")->text(), QLatin1String(c.primar));
        EXPECT_EQ(control<QComboBox>(form, "JudetC")->currentText(), QLatin1String(c.county));
        EXPECT_EQ(control<QLabel>(form, "CaleScanari")->text(), scans);
        EXPECT_FALSE(form.endProgramRequested());
        EXPECT_EQ(logActions(s.program()).contains(QStringLiteral("Modificare Setari.")), c.logged);
    }
}

// Start-up names the server folder in use before the dialog is ever opened;
// every load shows the stored values in the controls.
TEST_F(Admin, TheControlsShowTheTownHall)
{
    EXPECT_EQ(townHall.serverFolder(), QStringLiteral("Fara Server"));
    EXPECT_EQ(townHall.backupFolder(), QStringLiteral(" -   "));
    EXPECT_EQ(townHall.scansFolder(), QStringLiteral(" -   "));
    townHall.showServerFolder(QStringLiteral("/srv/date"));
    EXPECT_EQ(control<QLabel>(form, "CaleServer")->text(), QStringLiteral("/srv/date"));

    writeTownHall(settings(),
                  {QStringLiteral("ION"), QStringLiteral("ANA"), QStringLiteral("DAN"), 41, QStringLiteral("SEBES")});
    settings().writeWorkstationSetting(QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    townHall.load();
    const struct {
        const char* control;
        QString shown;
    } shown[] = {
        {"Primar", QStringLiteral("ION")},       {"Secretar", QStringLiteral("ANA")},
        {"ArhitectSef", QStringLiteral("DAN")},  {"Primaria", QStringLiteral("SEBES")},
        {"JudetC", QStringLiteral("BUCURESTI")}, {"CaleServer", QStringLiteral("-")},
        {"CaleSalvari", QStringLiteral("-")},    {"CaleScanari", QStringLiteral("-")},
    };
    for (const auto& c : shown) {
        QWidget* w = control<QWidget>(form, c.control);
        const QString text = qobject_cast<QLineEdit*>(w)   ? qobject_cast<QLineEdit*>(w)->text()
                             : qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w)->currentText()
                                                           : qobject_cast<QLabel*>(w)->text();
        EXPECT_EQ(text, c.shown) << c.control;
    }
}

TEST_F(Admin, ConnectToAServer)
{
    townHall.load();
    script(s.pickers.answers, {QString(), s.program().folders().localData.toUpper() + QLatin1Char('/')});
    form.connectToServer();   // cancelled
    EXPECT_TRUE(s.messages.messages.isEmpty());
    form.connectToServer();
    ASSERT_EQ(s.messages.messages.size(), 1);
    EXPECT_EQ(s.messages.messages[0].title, QStringLiteral("Selectare Cale salvari"));
    EXPECT_EQ(s.messages.messages[0].text, QStringLiteral("Nu puteti salva aici!"));
    EXPECT_EQ(s.pickers.titles[0], QStringLiteral("Indicati baza de date din retea"));

    const QString incomplete = serverFolder(false);
    script(s.pickers.answers, {incomplete});
    form.connectToServer();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Baza de date ") + incomplete
                                         + QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"));
    EXPECT_EQ(workstation("SERVER"), QString());
    EXPECT_FALSE(form.endProgramRequested());

    const QString server = serverFolder();
    script(s.pickers.answers, {server + QLatin1Char('/')});
    form.connectToServer();
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Conectat la server"));
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"));
    EXPECT_EQ(workstation("SERVER"), server);
    EXPECT_EQ(townHall.serverFolder(), server);
    EXPECT_TRUE(form.endProgramRequested());
}

// The server setting as a PostgreSQL address: tried before it is kept, kept
// with the shared folder beside it; the password never reaches the settings.
TEST_F(Admin, ConnectToAPostgreSqlServer)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase(QStringLiteral("admin"));
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    const QString shared = s.path(QStringLiteral("shared"));
    QDir().mkpath(shared);
    townHall.load();
    auto typeIn = [&](const QString& addressText, const QString& folder) {
        const ModalScript dialog = whenModal([&](QWidget* d) {
            control<QLineEdit>(*d, "AdresaServer")->setText(addressText);
            control<QLineEdit>(*d, "FolderComun")->setText(folder);
            control<QPushButton>(*d, "ConectareB")->click();
        });
        control<QToolButton>(form, "ServerPgB")->click();
    };
    struct Case {
        QString address, folder;
        const char* why;
    };
    const Case refused[] = {
        {"postgresql://permitra:secret@127.0.0.1/x", shared, "parola nu se scrie in adresa"},
        {"/srv/date", shared, "trebuie sa inceapa cu postgresql://"},
        {address, s.path("none"), "nu exista"},
        {address, shared, "nu are tabela Cereri"},   // an empty database
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.address.toStdString());
        typeIn(c.address, c.folder);
        EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Conectare server"));
        EXPECT_TRUE(s.messages.lastText().startsWith(QStringLiteral("Serverul ") + c.address + "\rNU este corect!"));
        EXPECT_TRUE(s.messages.lastText().contains(QLatin1String(c.why))) << s.messages.lastText().toStdString();
        EXPECT_EQ(workstation("SERVER"), QString());
        EXPECT_FALSE(form.endProgramRequested());
    }
    {
        Sandbox office;
        office.program().folders().dataInUse = shared;
        office.program().engine().connectServer(address, shared);
        createMissingTables(office.program());
    }
    typeIn(address, shared + QLatin1Char('/'));
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Conectat la server"));
    EXPECT_EQ(workstation("SERVER"), address);
    EXPECT_EQ(workstation("SERVERFOLDER"), shared);
    EXPECT_EQ(townHall.serverFolder(), address);
    EXPECT_TRUE(form.endProgramRequested());
}

TEST_F(Admin, DisconnectFromTheServer)
{
    settings().writeWorkstationSetting(QStringLiteral("SERVER"), QStringLiteral("/s/ab"));   // under 7 characters
    townHall.load();
    form.disconnectFromServer();
    EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Nu aveti ce sterge."));
    EXPECT_EQ(s.messages.balloons.last().controlName, QStringLiteral("CaleServer"));

    settings().writeWorkstationSetting(QStringLiteral("SERVER"), QStringLiteral("/srv/date"));
    townHall.load();
    script(s.messages.answers, {msg::No});
    form.disconnectFromServer();
    EXPECT_EQ(workstation("SERVER"), QStringLiteral("/srv/date"));
    script(s.messages.answers, {msg::Yes});
    form.disconnectFromServer();
    EXPECT_EQ(workstation("SERVER"), QString());
    EXPECT_EQ(townHall.serverFolder(), QStringLiteral("  -"));
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Deconectat de la server"));
    EXPECT_TRUE(form.endProgramRequested());
}

TEST_F(Admin, BackupFolder)
{
    townHall.load();
    script(s.pickers.answers, {s.path(QStringLiteral("missing/deeper")), s.path(QStringLiteral("home")) + QLatin1Char('/')});
    form.chooseBackupFolder();
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Stabilire cale salvari"));
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Nu pot scrie in ") + s.path(QStringLiteral("missing/deeper"))
                                         + QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"));
    form.chooseBackupFolder();
    EXPECT_EQ(workstation("CALESALVARI"), s.path(QStringLiteral("home")));
    EXPECT_EQ(s.messages.lastText(),
              QStringLiteral("\rCalea pentru Salvari Automate este acum \r") + s.path(QStringLiteral("home")) + QStringLiteral("."));
    EXPECT_FALSE(QFile::exists(s.path(QStringLiteral("home/test.txt"))));

    script(s.messages.answers, {msg::Yes});
    form.switchOffBackups();
    EXPECT_EQ(workstation("CALESALVARI"), QStringLiteral("-"));
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Salvarea automata a fost dezactivata!"));
    form.switchOffBackups();
    EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Salvarea automata este deja dezactivata."));

    s.program().folders().dataInUse = serverFolder();   // a network workstation
    form.chooseBackupFolder();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Numai Serverul poate salva automat!"));
    EXPECT_EQ(s.pickers.titles.size(), 2);
}

// Whoever shares a folder may plant the write test's file as a link to
// another file; the test never writes through it.
TEST_F(Admin, TheWriteTestsNeverOpenAPlantedFile)
{
    townHall.load();
    const QString shared = s.path(QStringLiteral("shared"));
    QDir().mkpath(shared);
    Sandbox::writeFile(s.path(QStringLiteral("victim")), "private data");
    for (const char* name : {"test.txt", "testcon.tmp"})
        ASSERT_TRUE(QFile::link(s.path(QStringLiteral("victim")), shared + QLatin1Char('/') + QLatin1String(name)));
    const QStringList before = QDir(shared).entryList(QDir::Files | QDir::System | QDir::Hidden);
    script(s.pickers.answers, {shared});
    form.chooseBackupFolder();
    EXPECT_EQ(workstation("CALESALVARI"), shared);
    EXPECT_EQ(Sandbox::readFile(s.path(QStringLiteral("victim"))), "private data");
    EXPECT_TRUE(paths::canWriteIn(shared, QStringLiteral("testcon.tmp")));
    EXPECT_EQ(Sandbox::readFile(s.path(QStringLiteral("victim"))), "private data");
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::System | QDir::Hidden), before);
    EXPECT_FALSE(paths::canWriteIn(s.path(QStringLiteral("missing")), QStringLiteral("test.txt")));
}

TEST_F(Admin, ScansFolder)
{
    townHall.load();
    const QString scans = s.path(QStringLiteral("scanari"));
    QDir().mkpath(scans);
    script(s.pickers.answers, {s.program().folders().dataInUse.toLower(), s.path(QStringLiteral("nu/exista")), scans});
    form.chooseScansFolder();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("\rNu puteti stoca scanarile aici!"));
    form.chooseScansFolder();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("\rNu pot scrie in ") + s.path(QStringLiteral("nu/exista")) + QStringLiteral(" !"));
    form.chooseScansFolder();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("A fost stabilita calea scanarilor!"));
    EXPECT_EQ(settings().readLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI")), scans);
    EXPECT_EQ(townHall.scansFolder(), scans);

    script(s.messages.answers, {msg::Yes});
    form.dropScansFolder();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("\rCalea scanarilor a fost mutata local!"));
    EXPECT_EQ(settings().readLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI")), QString());
    EXPECT_EQ(townHall.scansFolder(), QString());
    form.dropScansFolder();
    EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Nu aveti ce sterge."));
    EXPECT_EQ(s.messages.balloons.last().controlName, QStringLiteral("CaleScanari"));
}

TEST_F(Admin, AddingUsers)
{
    townHall.load();
    control<widgets::CapsEdit>(form, "Utz")->setText(QStringLiteral("   "));
    form.addUser();
    EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Completati numele Utilizatorului!"));

    QTest::keyClicks(control<widgets::CapsEdit>(form, "Utz"), QStringLiteral("admin"));
    EXPECT_EQ(control<widgets::CapsEdit>(form, "Utz")->text(), QStringLiteral("ADMIN"));
    form.addUser();
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Adaugare Utilizator"));
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("ADMIN exista deja in lista!"));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(control<widgets::CapsEdit>(form, "Utz")->text(), QString());

    const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD");
    control<widgets::CapsEdit>(form, "Utz")->setText(QStringLiteral(" ") + forty + QStringLiteral(" "));
    form.addUser();
    EXPECT_EQ(listed(), QStringList{forty.left(32)});
    EXPECT_EQ(users::userNames(s.program()), QStringList{forty.left(32)});

    control<widgets::CapsEdit>(form, "Utz")->setText(QStringLiteral("ion"));
    form.addUser();
    control<widgets::CapsEdit>(form, "Utz")->setText(QStringLiteral("ION"));
    form.addUser();
    EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Utilizator exista deja!"));
    EXPECT_EQ(users::userNames(s.program()).size(), 2);
}

// Clerks read the list by the Romanian alphabet: Ă after A, Ș after S, both
// before the next letter, whether the names come from the file or are added.
TEST_F(Admin, UsersAreListedByTheRomanianAlphabet)
{
    for (const char* name : {"ZAHARIA", "ŞERBAN", "SORIN", "ĂLEXE", "TUDOR"})
        users::addUser(s.program(), QString::fromUtf8(name));
    QStringList seen;
    const ModalScript administration = whenModal([&](QWidget* dialog) {
        control<widgets::CapsEdit>(form, "Utz")->setText(QStringLiteral("BOGDAN"));
        form.addUser();
        control<widgets::CapsEdit>(form, "Utz")->setText(QStringLiteral("ALIN"));
        form.addUser();
        seen = listed();
        dialog->close();
    });
    form.showAdministration();
    EXPECT_EQ(seen, (QStringList{"ALIN", "ĂLEXE", "BOGDAN", "SORIN", "ŞERBAN", "TUDOR", "ZAHARIA"}));
}

TEST_F(Admin, EnterInTheNewUserNameSavesTheDialog)
{
    townHall.load();
    const ModalScript editing = whenModal([this](QWidget*) {
        control<QLineEdit>(form, "Primar")->setText(QStringLiteral("NOUL PRIMAR"));
        control<widgets::CapsEdit>(form, "Utz")->setText(QStringLiteral("ION"));
        QTest::keyClick(control<widgets::CapsEdit>(form, "Utz"), Qt::Key_Return);
    });
    form.showAdministration();
    EXPECT_EQ(constant("Primar"), QStringLiteral("NOUL PRIMAR"));
    EXPECT_TRUE(users::userNames(s.program()).isEmpty());
}

TEST_F(Admin, DeletingUsers)
{
    users::addUser(s.program(), QStringLiteral("ION"));
    users::addUser(s.program(), QStringLiteral("ANA"));
    townHall.load();
    form.deleteUser();
    EXPECT_EQ(s.messages.lastBalloon(), QStringLiteral("Specificati mai intai Utilizatorul de sters!"));
    EXPECT_EQ(s.messages.balloons.last().controlName, QStringLiteral("Lista"));

    control<QListWidget>(form, "Lista")->setCurrentItem(control<QListWidget>(form, "Lista")->findItems(QStringLiteral("ION"), Qt::MatchExactly)[0]);
    script(s.messages.answers, {msg::No, msg::Yes});
    form.deleteUser();
    EXPECT_EQ(s.messages.messages.last().text, QStringLiteral("Doriti sa stergem pe ION?"));
    EXPECT_EQ(users::userNames(s.program()).size(), 2);
    form.deleteUser();
    EXPECT_EQ(users::userNames(s.program()), QStringList{QStringLiteral("ANA")});
    EXPECT_EQ(listed(), QStringList{QStringLiteral("ANA")});
}

TEST_F(Admin, UsersGroupOnlyForAdmin)
{
    bool usersEnabled = false;
    ModalScript asAdmin = whenModal([this, &usersEnabled](QWidget* d) {
        usersEnabled = control<QGroupBox>(form, "GroupBox2")->isEnabled();
        d->close();
    });
    form.showAdministration();
    EXPECT_EQ(asAdmin.window(), &form);
    EXPECT_TRUE(usersEnabled);

    s.program().currentUser = QStringLiteral("ION");
    bool passwordEnabled = false;
    ModalScript asClerk = whenModal([this, &usersEnabled, &passwordEnabled](QWidget* d) {
        usersEnabled = control<QGroupBox>(form, "GroupBox2")->isEnabled();
        passwordEnabled = control<QGroupBox>(form, "GroupBox1")->isEnabled();
        d->close();
    });
    form.showAdministration();
    EXPECT_EQ(asClerk.window(), &form);
    EXPECT_FALSE(usersEnabled);
    EXPECT_TRUE(passwordEnabled);
}

TEST_F(Admin, FeesButtonOpensTheFeeSettings)
{
    FeeSettingsDialog fees(s.program());
    s.windows.set(&fees);
    ModalScript opened = whenModal([](QWidget* d) { d->close(); });
    control<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(opened.window(), &fees);
    EXPECT_EQ(fees.result(), QDialog::Rejected);
}

TEST_F(Admin, ChangingThePassword)
{
    users::addUser(s.program(), QStringLiteral("ION"));
    s.program().currentUser = QStringLiteral("ION");
    QTest::keyClicks(control<widgets::CapsEdit>(form, "Edit1"), QStringLiteral("parola"));
    QTest::keyClicks(control<widgets::CapsEdit>(form, "Edit2"), QStringLiteral("PAROLB"));
    form.changePassword();
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Eroare la completare"));
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"));
    EXPECT_EQ(s.messages.messages.last().kind, 1);

    control<widgets::CapsEdit>(form, "Edit2")->setText(QStringLiteral("parola"));
    QTest::keyClick(control<widgets::CapsEdit>(form, "Edit2"), Qt::Key_Return);   // Enter in the second box changes the password
    EXPECT_EQ(s.messages.messages.last().title, QStringLiteral("Confirmare"));
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Parola a fost schimbata cu succes!"));
    EXPECT_EQ(control<widgets::CapsEdit>(form, "Edit1")->text(), QString());
    const QString field = users::parseUsers(Sandbox::readFile(users::usersFilePath(s.program())))[1].password;
    EXPECT_TRUE(passwords::isDigest(field));
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("PAROLA")), 1);

    script(s.messages.answers, {msg::No});
    form.changePassword();   // both empty: asked first
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("ATENTIE !\r\nDoriti sa dezactivati parola de administrator?"));
    EXPECT_EQ(s.messages.messages.last().kind, 0);
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("PAROLA")), 1);
    script(s.messages.answers, {msg::Yes});
    form.changePassword();
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QString()), 1);

    s.program().currentUser = QStringLiteral("STERS");   // removed meanwhile on another workstation
    script(s.messages.answers, {msg::Yes});
    form.changePassword();
    EXPECT_EQ(s.messages.lastText(), QStringLiteral("Parola a fost schimbata cu succes!"));
}

} // namespace

// The legal terms are edited with the town hall data; a refused value keeps
// the dialog open and saves nothing, neither the terms nor the names.
TEST_F(Admin, LegalTermsAreCheckedBeforeAnythingIsSaved)
{
    expectCaptions(form, {{"TermeneGroup", "Termene legale"}, {"ZileLucratoare", "Termenele in &zile lucratoare"}});
    settings().writeSetting(QStringLiteral("TERMENE"), QStringLiteral("TERMENAC"), QStringLiteral("abc"));
    townHall.load();
    EXPECT_EQ(control<QLineEdit>(form, "TERMENAC")->text(), QStringLiteral("30")) << "read as the default";
    EXPECT_EQ(control<QLineEdit>(form, "TERMENCU")->text(), QStringLiteral("15"));

    struct Case {
        const char* field;
        const char* typed;
        const char* balloon;
    };
    const Case refused[] = {
        {"TERMENCU", "-1", "Termen certificat de urbanism (zile): introduceti un numar intreg de zile intre 1 si 365."},
        {"TERMENAC", "treizeci", "Termen autorizatie (zile): introduceti un numar intreg de zile intre 1 si 365."},
        {"EXPIRARE", "100000", "intre 0 si 365"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.field);
        townHall.load();
        bool stillOpen = false;
        ModalScript editing = whenModal([&](QWidget*) {
            control<QLineEdit>(form, "Primar")->setText(QStringLiteral("ALT PRIMAR"));
            control<QLineEdit>(form, c.field)->setText(QLatin1String(c.typed));
            QTest::mouseClick(control<QPushButton>(form, "SaveBut"), Qt::LeftButton);
            stillOpen = form.isVisible();
            form.reject();
        });
        form.showAdministration();
        EXPECT_EQ(editing.window(), &form);
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(s.messages.lastBalloon().contains(QLatin1String(c.balloon)))
            << s.messages.lastBalloon().toStdString();
        EXPECT_EQ(s.messages.balloons.last().controlName, QLatin1String(c.field));
        EXPECT_NE(constant("Primar"), QStringLiteral("ALT PRIMAR"));
        EXPECT_EQ(settings().readSetting(QStringLiteral("TERMENE"), QStringLiteral("TERMENCU")), QString());
        EXPECT_FALSE(logActions(s.program()).contains(QStringLiteral("Modificare Setari.")));
    }

    ModalScript editing = whenModal([&](QWidget*) {
        control<QLineEdit>(form, "TERMENCU")->setText(QStringLiteral(" 20 "));
        control<QLineEdit>(form, "SCADENTA")->setText(QStringLiteral("0"));
        control<QCheckBox>(form, "ZileLucratoare")->setChecked(true);
        QTest::mouseClick(control<QPushButton>(form, "SaveBut"), Qt::LeftButton);
    });
    form.showAdministration();
    EXPECT_EQ(editing.window(), &form);
    terms::TermSettings saved;
    saved.certificateDays = 20;
    saved.dueWithinDays = 0;
    saved.workingDays = true;
    EXPECT_EQ(townHall.terms(), saved);
    EXPECT_EQ(settings().readSetting(QStringLiteral("TERMENE"), QStringLiteral("TERMENCU")), QStringLiteral("20"));
    EXPECT_EQ(settings().readSetting(QStringLiteral("TERMENE"), QStringLiteral("TERMENAC")), QStringLiteral("30"));
    EXPECT_EQ(settings().readSetting(QStringLiteral("TERMENE"), QStringLiteral("ZILELUCRATOARE")),
              QStringLiteral("DA"));
    EXPECT_TRUE(control<QCheckBox>(form, "ZileLucratoare")->isChecked());
}

TEST_F(Admin, TheStatusPageAddressIsCheckedThenSharedWithEveryWorkstation)
{
    townHall.load();
    EXPECT_EQ(control<QLineEdit>(form, "AdresaStare")->text(), QString());
    bool stillOpen = false;
    ModalScript refused = whenModal([&](QWidget*) {
        control<QLineEdit>(form, "Primar")->setText(QStringLiteral("ALT PRIMAR"));
        control<QLineEdit>(form, "AdresaStare")->setText(QStringLiteral("www.primaria.ro/stare?x=1"));
        QTest::mouseClick(control<QPushButton>(form, "SaveBut"), Qt::LeftButton);
        stillOpen = form.isVisible();
        form.reject();
    });
    form.showAdministration();
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(s.messages.balloons.isEmpty());
    EXPECT_EQ(s.messages.balloons.last().controlName, QStringLiteral("AdresaStare"));
    EXPECT_TRUE(s.messages.lastBalloon().contains(QLatin1String("https://"))) << s.messages.lastBalloon().toStdString();
    EXPECT_NE(constant("Primar"), QStringLiteral("ALT PRIMAR")) << "nothing saved";
    EXPECT_EQ(constant("ADRESASTARE"), QString());

    ModalScript saved = whenModal([&](QWidget*) {
        control<QLineEdit>(form, "AdresaStare")->setText(QStringLiteral(" https://urbanism.primaria.ro/ "));
        QTest::mouseClick(control<QPushButton>(form, "SaveBut"), Qt::LeftButton);
    });
    form.showAdministration();
    EXPECT_EQ(constant("ADRESASTARE"), QStringLiteral("https://urbanism.primaria.ro"));
    EXPECT_EQ(townHall.statusPageAddress(), QStringLiteral("https://urbanism.primaria.ro"));
    // Another workstation on the same data folder reads it at its load.
    admin::TownHall other(s.program());
    other.load();
    EXPECT_EQ(other.statusPageAddress(), QStringLiteral("https://urbanism.primaria.ro"));
    EXPECT_EQ(control<QLineEdit>(form, "AdresaStare")->text(), QStringLiteral("https://urbanism.primaria.ro"));
}
