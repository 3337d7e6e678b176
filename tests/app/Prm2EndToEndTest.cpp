// Starts the real PRM2 from a temporary program folder and works it with the
// keyboard and mouse on a private X server, as a clerk would.
#include "admin/UsersFile.h"
#include "platform/dbengine/Table.h"
#include "platform/os/FileNames.h"
#include "platform/os/IniFile.h"
#include "support/Sandbox.h"
#include "support/TableRows.h"
#include "support/TermFolder.h"
#include "support/XlsInterop.h"
#include "support/VirtualDisplay.h"
#include "support/BuiltPrograms.h"

#include <QDir>
#include <QMap>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kMainWindow = QStringLiteral("^Permitra 3  ver\\.3\\.0021$");

struct Prm2Run : ::testing::Test {
    Sandbox box;
    VirtualDisplay x;
    QProcess prm2;
    QString prog = box.path(QStringLiteral("prog"));

    void SetUp() override
    {
        if (!x.isRunning())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(copyBuiltProgram("PRM2", prog));
    }
    void TearDown() override { endRunFrom(prm2, prog); }
    QProcessEnvironment environment() const { return x.environment(box.environment()); }
    void start(QProcess& p, const QStringList& args = {})
    {
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(prog);
        p.start(prog + QStringLiteral("/PRM2"), args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    QString mainWindow()
    {
        const QString id = x.waitForWindow(kMainWindow, 60000);
        EXPECT_FALSE(id.isEmpty()) << prm2.readAllStandardError().constData();
        return id;
    }
    // Esc starts the close sequence; `answer` (alt+d "Da", alt+n "Nu") to its
    // question closes the program.
    void closeAnswering(QProcess& program, const QString& window, const char* answer)
    {
        x.focus(window);
        x.key(QStringLiteral("Escape"));
        const QString question = x.waitForWindow(QStringLiteral("^Confirmare$"), 10000);
        ASSERT_FALSE(question.isEmpty());
        x.focus(question);
        x.key(QLatin1String(answer));
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    }
    // "Nu" to the closing question: no backup.
    void closeWithoutBackup(const QString& window) { closeAnswering(prm2, window, "alt+n"); }
    // "Nu" to the registration slip offered after a request's first save.
    void declineSlip()
    {
        const QString question = x.waitForWindow(QStringLiteral("^Confirmare$"), 10000);
        ASSERT_FALSE(question.isEmpty()) << "no registration slip offered";
        x.focus(question);
        x.key(QStringLiteral("alt+n"));
        ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Confirmare$"), 10000));
    }
    QString ini(const QString& file, const char* section, const char* key) const
    {
        return os::IniFile::read(file, QLatin1String(section), QLatin1String(key));
    }
};

} // namespace

TEST_F(Prm2Run, FirstStartReachesTheMainWindowAndCleansUpAfterIt)
{
    start(prm2);
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    EXPECT_TRUE(QDir(prog + QStringLiteral("/TEMP")).exists());
    closeWithoutBackup(w);

    EXPECT_FALSE(QDir(prog + QStringLiteral("/TEMP")).exists());
    for (const char* table : {"Cereri.dbf", "Aut.dbf", "Urb.dbf", "Regim.dbf", "Log.dbf", "ini.mpg"})
        EXPECT_TRUE(QFileInfo::exists(os::findNoCase(prog + QStringLiteral("/Data"), QLatin1String(table)))) << table;
    EXPECT_EQ(ini(prog + QStringLiteral("/Data/PRM2.ini"), "35", "VER"), QStringLiteral("3.0021"));
    const QString ws = box.path(QStringLiteral("config/Permitra/workstation.ini"));
    EXPECT_EQ(ini(ws, "35", "VER"), QStringLiteral("3.0021"));
    EXPECT_EQ(ini(ws, "35", "CALE"), prog);
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/ico1.ico")));
}

// A data folder copied from a case-blind file system: every file of it in
// other letter case is still the office's file, and nothing is created beside it.
TEST_F(Prm2Run, ADataFolderInOtherLetterCaseIsUsedAsItIs)
{
    start(prm2);
    QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    closeWithoutBackup(w);

    const QString data = prog + QStringLiteral("/Data");
    QDir dir(data);
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QString other = name == name.toLower() ? name.toUpper() : name.toLower();
        ASSERT_TRUE(dir.rename(name, other)) << name.toStdString();
    }
    const QString settings = os::findNoCase(data, QStringLiteral("PRM2.ini"));
    ASSERT_NE(QFileInfo(settings).fileName(), QStringLiteral("PRM2.ini"));
    os::IniFile::write(settings, QStringLiteral("CONST"), QStringLiteral("Primar"), QStringLiteral("ION POP"));
    const QString lastLog = ini(settings, "INDEX", "IDLOG");
    const QString lastPack = ini(settings, "CONST", "LASTPACK");
    const QStringList before = dir.entryList(QDir::Files, QDir::Name);

    QProcess again;
    start(again);
    w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    closeAnswering(again, w, "alt+n");

    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name), before);
    EXPECT_EQ(ini(settings, "CONST", "Primar"), QStringLiteral("ION POP"));
    EXPECT_GT(ini(settings, "INDEX", "IDLOG").toInt(), lastLog.toInt());
    EXPECT_EQ(ini(settings, "CONST", "LASTPACK"), lastPack);   // packed once today already
}

// The updater's status window comes up about ten seconds after the start,
// often while the clerk types the login: it must leave the keyboard to the
// main window, so the letters typed after it appeared still log in.
TEST_F(Prm2Run, ALoginTypedWhileTheUpdaterShowsItsStatusStillLogsIn)
{
    if (!x.startWindowManager())
        GTEST_SKIP() << "openbox is not installed";
    // Nobody listens there: the check ends at once and the status window tells so.
    QDir().mkpath(box.path(QStringLiteral("config/Permitra")));
    os::IniFile::write(box.path(QStringLiteral("config/Permitra/workstation.ini")), QStringLiteral("35"),
                       QStringLiteral("URLACTUALIZARE"), QStringLiteral("http://127.0.0.1:9/"));
    start(prm2);
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    x.focus(w);
    x.type(QStringLiteral("ad"));
    const QString status = x.waitForWindow(QStringLiteral("^Actualizare$"), 40000);
    ASSERT_FALSE(status.isEmpty()) << "the updater showed no status window";
    EXPECT_NE(x.focusedWindow(), status);
    x.type(QStringLiteral("min"));
    x.key(QStringLiteral("Return"));
    x.key(QStringLiteral("Return"));   // ADMIN has no password at first
    QThread::msleep(500);
    closeWithoutBackup(w);

    QStringList actions;
    for (const QVariantMap& entry : readRows(os::findNoCase(prog + QStringLiteral("/Data"), QStringLiteral("Log.dbf"))))
        actions << entry.value(QStringLiteral("ACTIUNE")).toString().trimmed();
    // Written by a login that went through, and only then.
    EXPECT_TRUE(actions.contains(QStringLiteral("Pornire program."))) << actions.join(QLatin1Char(',')).toStdString();
}

TEST_F(Prm2Run, SecondLaunchWakesTheFirstAndTouchesNothing)
{
    start(prm2);
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    const QString ws = box.path(QStringLiteral("config/Permitra/workstation.ini"));
    const QDateTime stamp = QFileInfo(ws).lastModified();
    QThread::msleep(1100);

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QFileInfo(ws).lastModified(), stamp);
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Start\\.\\.\\.$"), 1500).isEmpty());   // no second splash
    EXPECT_EQ(prm2.state(), QProcess::Running);
    closeWithoutBackup(w);
}

TEST_F(Prm2Run, AdministratorSavesTheMayorsName)
{
    start(prm2);
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    x.logIn(w, QStringLiteral("admin"));
    // The strip now shows the commands, 82 pixels each; "Setari" comes after
    // "Evidenta", "Raportari" and "Tipizate".
    x.click(w, 3 * 82 + 41, 30);
    const QString admin = x.waitForWindow(QStringLiteral("^Administrator program$"), 10000);
    ASSERT_FALSE(admin.isEmpty());
    x.focus(admin);
    x.type(QStringLiteral("Ion Popescu"));
    // "&Schimba parola" shares the mnemonic, so Alt+S only moves the focus
    // to "&Salveaza si inchide"; the space bar presses it.
    x.key(QStringLiteral("alt+s"));
    x.key(QStringLiteral("space"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Administrator program$"), 10000));
    EXPECT_EQ(ini(prog + QStringLiteral("/Data/PRM2.ini"), "CONST", "Primar"), QStringLiteral("Ion Popescu"));
    closeWithoutBackup(w);
}

TEST_F(Prm2Run, WorksInsideAnArchiveAndKeepsTheChangesInIt)
{
    // A first run leaves a data folder; the administrator's tool archives it.
    start(prm2);
    closeWithoutBackup(mainWindow());
    const QString archive = box.path(QStringLiteral("saved/14032026_0.pm2"));
    QDir().mkpath(box.path(QStringLiteral("saved")));
    const QString tool = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool");
    ASSERT_EQ(QProcess::execute(tool, {QStringLiteral("backup"), prog + QStringLiteral("/Data"), archive}), 0);
    const QDateTime written = QFileInfo(archive).lastModified();
    QThread::msleep(1100);

    QProcess inArchive;
    start(inArchive, {archive});
    const QString w = x.waitForWindow(kMainWindow, 60000);
    ASSERT_FALSE(w.isEmpty());
    const QString work = box.path(QStringLiteral("cache/Permitra/temp/DIR1"));
    EXPECT_TRUE(QFileInfo::exists(os::findNoCase(work + QStringLiteral("/Data"), QStringLiteral("Cereri.dbf"))));
    EXPECT_EQ(QFile(work).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Closing asks whether to keep the changes; "Da" writes them back into the archive.
    closeAnswering(inArchive, w, "alt+d");
    EXPECT_GT(QFileInfo(archive).lastModified(), written);
    QProcess list;
    list.start(tool, {QStringLiteral("list"), archive});
    ASSERT_TRUE(list.waitForFinished(10000));
    EXPECT_EQ(list.exitCode(), 0);
    EXPECT_TRUE(list.readAllStandardOutput().toLower().contains("cereri.dbf"));
    endProgramsStartedFrom(work);
}

TEST_F(Prm2Run, ARegistryFilteredByStreetAndYearShowsItsCount)
{
    // A first run makes the tables; then 3,000 requests, one a day from 2015.
    start(prm2);
    closeWithoutBackup(mainWindow());
    const QStringList streets{"Strada Mare", "str. Morii", "Calea Victoriei", "strada mare noua"};
    int expected = 0;
    {
        db::Table cereri(os::findNoCase(prog + QStringLiteral("/Data"), QStringLiteral("Cereri.dbf")));
        cereri.open(true);
        for (int i = 1; i <= 3000; ++i) {
            const QDate day = QDate(2015, 1, 1).addDays(i);
            const QString street = streets[i % 4];
            cereri.append();
            cereri.setField(QStringLiteral("IDCERERE"), i);
            cereri.setField(QStringLiteral("NRCERE"), i);
            cereri.setField(QStringLiteral("DATACERE"), day);
            cereri.setField(QStringLiteral("TIPCERE"), QStringLiteral("Certificat de urbanism"));
            cereri.setField(QStringLiteral("SUBSEMN"), QStringLiteral("SOLICITANT %1").arg(i));
            cereri.setField(QStringLiteral("STRADA2"), street);
            cereri.post();
            if (day.year() == 2017 && street.toUpper().contains(QStringLiteral("MARE")))
                ++expected;
        }
        cereri.close();
    }
    ASSERT_GT(expected, 0);

    start(prm2);
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    x.logIn(w, QStringLiteral("admin"));
    x.click(w, 41, 30);   // "Evidenta", the first command of the strip
    const QString registry = x.waitForWindow(QStringLiteral("^Permitra$"), 20000);
    ASSERT_FALSE(registry.isEmpty());
    x.focus(registry);
    // The list has the focus; the type comes next in the tab order, then the
    // search button, the number, the year, the applicant, the street.
    for (int i = 0; i < 6; ++i)
        x.key(QStringLiteral("Tab"));
    x.type(QStringLiteral("mare"));
    x.key(QStringLiteral("shift+Tab"));
    x.key(QStringLiteral("shift+Tab"));
    x.type(QStringLiteral("2017"));
    // The count is copied from its context menu, at the right of the header.
    x.click(registry, x.size(registry).width() - 40, 20, 3);
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Return"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.clipboardText() == QStringLiteral("%1 cereri").arg(expected); }, 10000))
        << x.clipboardText().toStdString();

    // Esc in the year box first puts it back to any year, then goes to the
    // list, and from the list closes the window.
    x.key(QStringLiteral("Escape"));
    x.key(QStringLiteral("Escape"));
    x.key(QStringLiteral("Escape"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Permitra$"), 10000));
    closeWithoutBackup(w);
}

TEST_F(Prm2Run, TheSearchFromTheStripAndTheRegistryShowsWhatItFound)
{
    // A first run makes the tables; then 400 requests, a third of them by a
    // Ştefan (in both of his spellings) and a fourth on Mihai Viteazul.
    start(prm2);
    closeWithoutBackup(mainWindow());
    const QStringList names{QStringLiteral("ŞTEFAN ION"), QStringLiteral("Ştefan Maria"), QStringLiteral("POPA ANA")};
    const QStringList streets{QStringLiteral("Str. Mihai Viteazul"), QStringLiteral("Morii"), QStringLiteral("Unirii"),
                              QStringLiteral("Florilor")};
    int stefanOnViteazul = 0, stefanIn2017 = 0;
    {
        db::Table cereri(os::findNoCase(prog + QStringLiteral("/Data"), QStringLiteral("Cereri.dbf")));
        cereri.open(true);
        for (int i = 1; i <= 400; ++i) {
            const QDate day = QDate(2016, 1, 1).addDays(i * 3);
            cereri.append();
            cereri.setField(QStringLiteral("IDCERERE"), i);
            cereri.setField(QStringLiteral("NRCERE"), i);
            cereri.setField(QStringLiteral("DATACERE"), day);
            cereri.setField(QStringLiteral("TIPCERE"), QStringLiteral("Certificat de urbanism"));
            cereri.setField(QStringLiteral("SUBSEMN"), names[i % 3]);
            cereri.setField(QStringLiteral("STRADA2"), streets[i % 4]);
            cereri.post();
            const bool stefan = i % 3 != 2;
            stefanOnViteazul += stefan && i % 4 == 0;
            stefanIn2017 += stefan && day.year() == 2017;
        }
        cereri.close();
    }
    ASSERT_GT(stefanOnViteazul, 0);
    ASSERT_GT(stefanIn2017, 0);
    const auto countShown = [&](const QString& registry, const QString& expected) {
        // The count is copied from its context menu, at the right of the
        // header; a copy taken while the last keystrokes were still being
        // searched is taken again.
        for (int copy = 0; copy < 10 && x.clipboardText() != expected; ++copy) {
            x.click(registry, x.size(registry).width() - 40, 20, 3);
            x.key(QStringLiteral("Down"));
            x.key(QStringLiteral("Return"));
            if (QTest::qWaitFor([&] { return x.clipboardText() == expected; }, 3000))
                break;
        }
        EXPECT_EQ(x.clipboardText(), expected);
    };

    start(prm2);
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    x.logIn(w, QStringLiteral("admin"));
    // The strip's "Cauta", by its letter; Enter opens the registry on what it finds.
    x.key(QStringLiteral("alt+c"));
    x.type(QStringLiteral("viteazu stefan"));
    x.key(QStringLiteral("Return"));
    const QString registry = x.waitForWindow(QStringLiteral("^Permitra$"), 20000);
    ASSERT_FALSE(registry.isEmpty());
    countShown(registry, QStringLiteral("%1 cereri gasite").arg(stefanOnViteazul));

    // Ctrl+F from the list: the words typed over, a year among them.
    x.focus(registry);
    x.key(QStringLiteral("ctrl+f"));
    x.type(QStringLiteral("2017 STEFAN"));
    countShown(registry, QStringLiteral("%1 cereri gasite").arg(stefanIn2017));

    // Esc empties the box (the whole list again), then goes to the list,
    // and from the list closes the window.
    x.key(QStringLiteral("ctrl+f"));
    x.key(QStringLiteral("Escape"));
    countShown(registry, QStringLiteral("400 cereri"));
    x.key(QStringLiteral("ctrl+f"));
    x.key(QStringLiteral("Escape"));
    x.key(QStringLiteral("Escape"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Permitra$"), 10000));
    closeWithoutBackup(w);
}

TEST_F(Prm2Run, ARequestTypedSavedRefusedToAnotherUserChangedAndDeleted)
{
    start(prm2);
    closeWithoutBackup(mainWindow());
    for (const char* name : {"ELENA", "MARIUS"})
        ASSERT_TRUE(users::addUser(box.program(), QLatin1String(name)));
    const QString data = prog + QStringLiteral("/Data");
    auto rowsOf = [&](const char* table) { return readRows(os::findNoCase(data, QLatin1String(table))); };
    // Logs `user` in (no password) and opens the registry; gives the two windows.
    auto openRegistry = [&](const char* user) {
        start(prm2);
        const QString w = mainWindow();
        x.logIn(w, QLatin1String(user));
        x.click(w, 41, 30);   // "Evidenta"
        const QString registry = x.waitForWindow(QStringLiteral("^Permitra$"), 20000);
        EXPECT_FALSE(registry.isEmpty());
        x.focus(registry);
        return std::make_pair(w, registry);
    };
    auto closeRegistry = [&](const std::pair<QString, QString>& windows) {
        x.focus(windows.second);
        x.key(QStringLiteral("Escape"));
        ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Permitra$"), 10000));
        closeWithoutBackup(windows.first);
    };
    const QString form = QStringLiteral("^Permitra 2$");

    // ELENA types a new request key by key: the type stays, Enter goes on
    // through the state to the number, the date and the applicant.
    auto session = openRegistry("elena");
    x.key(QStringLiteral("alt+a"));
    QString entry = x.waitForWindow(form, 20000);
    ASSERT_FALSE(entry.isEmpty());
    x.focus(entry);
    x.key(QStringLiteral("Return"));
    x.key(QStringLiteral("Return"));
    x.type(QStringLiteral("25"));
    x.key(QStringLiteral("Return"));
    x.key(QStringLiteral("Return"));
    x.type(QStringLiteral("popescu  ion"));
    x.key(QStringLiteral("Return"));
    x.type(QStringLiteral("1800101010015"));
    x.key(QStringLiteral("alt+m"));
    ASSERT_TRUE(x.waitForWindowGone(form, 10000));
    declineSlip();
    closeRegistry(session);
    QList<QVariantMap> cereri = rowsOf("Cereri.dbf");
    ASSERT_EQ(cereri.size(), 1);
    EXPECT_EQ(cereri[0].value("SUBSEMN").toString(), QStringLiteral("POPESCU ION"));
    EXPECT_EQ(cereri[0].value("NRCERE").toString(), QStringLiteral("25"));
    EXPECT_EQ(cereri[0].value("CNP").toString(), QStringLiteral("1800101010015"));
    EXPECT_EQ(cereri[0].value("UTZ").toString(), QStringLiteral("ELENA"));
    EXPECT_EQ(cereri[0].value("TIPCERE").toString(), QStringLiteral("Autorizatie de construire"));
    const QString id = cereri[0].value("IDCERERE").toString();
    EXPECT_EQ(rowsOf("Aut.dbf").size(), 1);
    EXPECT_EQ(rowsOf("Urb.dbf").size(), 1);

    // MARIUS may neither change nor delete ELENA's request: no form, no question.
    session = openRegistry("marius");
    x.key(QStringLiteral("alt+m"));
    EXPECT_TRUE(x.waitForWindow(form, 2000).isEmpty());
    x.focus(session.second);
    x.key(QStringLiteral("alt+s"));
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Confirmare$"), 2000).isEmpty());
    closeRegistry(session);
    EXPECT_EQ(rowsOf("Cereri.dbf").size(), 1);

    // ELENA changes the applicant's name, then deletes the request.
    session = openRegistry("elena");
    x.key(QStringLiteral("alt+m"));
    entry = x.waitForWindow(form, 20000);
    ASSERT_FALSE(entry.isEmpty());
    x.focus(entry);
    for (int i = 0; i < 4; ++i)
        x.key(QStringLiteral("Return"));
    x.key(QStringLiteral("ctrl+a"));
    x.type(QStringLiteral("popescu ion vasile"));
    x.key(QStringLiteral("alt+m"));
    ASSERT_TRUE(x.waitForWindowGone(form, 10000));
    cereri = rowsOf("Cereri.dbf");
    ASSERT_EQ(cereri.size(), 1);
    EXPECT_EQ(cereri[0].value("SUBSEMN").toString(), QStringLiteral("POPESCU ION VASILE"));
    EXPECT_EQ(cereri[0].value("IDCERERE").toString(), id);
    EXPECT_EQ(cereri[0].value("UTZ").toString(), QStringLiteral("ELENA"));

    x.focus(session.second);
    x.key(QStringLiteral("alt+s"));
    const QString question = x.waitForWindow(QStringLiteral("^Confirmare$"), 10000);
    ASSERT_FALSE(question.isEmpty());
    x.focus(question);
    x.key(QStringLiteral("alt+d"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Confirmare$"), 10000));
    closeRegistry(session);
    for (const char* table : {"Cereri.dbf", "Aut.dbf", "Urb.dbf", "Regim.dbf"})
        EXPECT_TRUE(rowsOf(table).isEmpty()) << table;
    QStringList actions;
    for (const QVariantMap& row : rowsOf("Log.dbf"))
        actions << row.value("ACTIUNE").toString();
    EXPECT_TRUE(actions.contains(QStringLiteral("Adaugare Autorizatie de construire - POPESCU ION")));
    EXPECT_TRUE(actions.contains(QStringLiteral("Modificare Autorizatie de construire - POPESCU ION VASILE")));
    EXPECT_TRUE(actions.contains(QStringLiteral("Stergere Autorizatie de construire - POPESCU ION VASILE")));
}

// The clerk narrows the list to a certificate's applicant, adds a permit for
// him from there and finds it listed after the save: the type left from the
// certificate no longer hides it.
TEST_F(Prm2Run, APermitTypedUnderALeftoverCertificateFilterIsListedAfterTheSave)
{
    start(prm2);
    closeWithoutBackup(mainWindow());
    const QString data = prog + QStringLiteral("/Data");
    {
        db::Table cereri(os::findNoCase(data, QStringLiteral("Cereri.dbf")));
        cereri.open(true);
        cereri.append();
        cereri.setField(QStringLiteral("IDCERERE"), 1);
        cereri.setField(QStringLiteral("NRCERE"), 1500);
        cereri.setField(QStringLiteral("DATACERE"), QDate(2025, 6, 2));
        cereri.setField(QStringLiteral("TIPCERE"), QStringLiteral("Certificat de urbanism"));
        cereri.setField(QStringLiteral("SUBSEMN"), QStringLiteral("MOLDOVAN DUMITRU"));
        cereri.setField(QStringLiteral("CNP"), QStringLiteral("1800101010015"));
        cereri.post();
        cereri.close();
        db::Table urb(os::findNoCase(data, QStringLiteral("Urb.dbf")));
        urb.open(true);
        urb.append();
        urb.setField(QStringLiteral("IDCERERE"), 1);
        urb.setField(QStringLiteral("NRCERT"), 77);
        urb.post();
        urb.close();
    }
    start(prm2);
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    x.logIn(w, QStringLiteral("admin"));
    x.click(w, 41, 30); // "Evidenta"
    const QString registry = x.waitForWindow(QStringLiteral("^Permitra$"), 20000);
    ASSERT_FALSE(registry.isEmpty());
    x.focus(registry);
    x.key(QStringLiteral("alt+t")); // "Tip Cerere": the certificates
    x.type(QStringLiteral("C"));
    x.key(QStringLiteral("alt+b")); // "Subsemnat"
    x.type(QStringLiteral("moldovan"));
    x.key(QStringLiteral("alt+a"));
    const QString form = x.waitForWindow(QStringLiteral("^Permitra 2$"), 20000);
    ASSERT_FALSE(form.isEmpty());
    x.focus(form);
    // A building permit, the type the form starts with; the applicant came along.
    x.key(QStringLiteral("Return"));
    x.key(QStringLiteral("Return"));
    x.type(QStringLiteral("26"));
    x.key(QStringLiteral("alt+m"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Permitra 2$"), 10000));
    declineSlip();

    // Both requests of the applicant are listed: the type filter went.
    x.focus(registry);
    x.click(registry, x.size(registry).width() - 40, 20, 3);
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Return"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.clipboardText() == QStringLiteral("2 cereri"); }, 10000))
        << x.clipboardText().toStdString();
    // From the type box (back to any type), Esc goes to the list, then closes.
    x.focus(registry);
    x.key(QStringLiteral("alt+t"));
    x.key(QStringLiteral("Escape"));
    x.key(QStringLiteral("Escape"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Permitra$"), 10000));
    closeWithoutBackup(w);
    const QList<QVariantMap> rows = readRows(os::findNoCase(data, QStringLiteral("Cereri.dbf")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].value("TIPCERE").toString(), QStringLiteral("Autorizatie de construire"));
    EXPECT_EQ(rows[1].value("SUBSEMN").toString(), QStringLiteral("MOLDOVAN DUMITRU"));
    EXPECT_EQ(rows[1].value("CNP").toString(), QStringLiteral("1800101010015"));
}

TEST_F(Prm2Run, CertificateReportFromTheReportsMenuByKeyboard)
{
    // A first run makes the tables and the report templates; then one
    // certificate of 5 March 2017.
    start(prm2);
    closeWithoutBackup(mainWindow());
    const QString data = prog + QStringLiteral("/Data");
    {
        db::Table cereri(os::findNoCase(data, QStringLiteral("Cereri.dbf")));
        cereri.open(true);
        cereri.append();
        cereri.setField(QStringLiteral("IDCERERE"), 1);
        cereri.setField(QStringLiteral("NRCERE"), 1);
        cereri.setField(QStringLiteral("TIPCERE"), QStringLiteral("Certificat de urbanism"));
        cereri.setField(QStringLiteral("SUBSEMN"), QStringLiteral("MARIN ELENA"));
        cereri.post();
        cereri.close();
        db::Table urb(os::findNoCase(data, QStringLiteral("Urb.dbf")));
        urb.open(true);
        urb.append();
        urb.setField(QStringLiteral("IDCERERE"), 1);
        urb.setField(QStringLiteral("NRCERT"), 12);
        urb.setField(QStringLiteral("DATACERT"), QDate(2017, 3, 5));
        urb.post();
        urb.close();
    }
    // The desktop's opener, standing in for the spreadsheet program, notes what it was given.
    QProcessEnvironment env = environment();
    const QString opened = box.recordOpenedFiles(env);
    prm2.setProcessEnvironment(env);
    prm2.setWorkingDirectory(prog);
    prm2.start(prog + QStringLiteral("/PRM2"));
    ASSERT_TRUE(prm2.waitForStarted(10000));
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    x.logIn(w, QStringLiteral("admin"));
    // "Raportari" is the second command of the strip; its menu by keyboard:
    // "Raportare A.C.", then "Raportare C.U.".
    x.key(QStringLiteral("Tab"));
    x.key(QStringLiteral("Tab"));
    x.key(QStringLiteral("space"));
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Return"));
    const QString dialog = x.waitForWindow(QStringLiteral("^Raportare CU$"), 10000);
    ASSERT_FALSE(dialog.isEmpty());
    x.focus(dialog);
    x.type(QStringLiteral("01032017"));
    x.key(QStringLiteral("Return"));
    x.type(QStringLiteral("31032017"));
    x.key(QStringLiteral("alt+c"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Raportare CU$"), 10000));

    const QString report = prog + QStringLiteral("/Rap0.xls");
    Sandbox::waitForFile(opened, 10000);
    EXPECT_EQ(Sandbox::readFile(opened).trimmed(), QByteArray("file://") + report.toUtf8());
    const QByteArray xls = Sandbox::readFile(report);
    EXPECT_TRUE(xls.contains("12/05.03.2017"));
    EXPECT_TRUE(xls.contains("MARIN ELENA"));
    EXPECT_TRUE(xls.contains("in perioada 01.03.2017 - 31.03.2017"));
    closeWithoutBackup(w);
}

// The legal terms on a generated folder, on a day set for the run: the
// strip's counts at login, the "Termene" window exported, and prm2-tool's
// lists, all against what the fixture placed in each list by date arithmetic.
TEST_F(Prm2Run, TheTermsOfAGeneratedFolderOnTheStripAndInTheTool)
{
    start(prm2);
    closeWithoutBackup(mainWindow());
    const QDate today(2026, 6, 15);
    const QString data = prog + QStringLiteral("/Data");
    ASSERT_EQ(QFileInfo(box.program().folders().dataInUse).canonicalFilePath(), QFileInfo(data).canonicalFilePath());
    const QVector<ExpectedTermRow> expected = TermFolder::fill(box.program(), today);
    QMap<QString, QVector<ExpectedTermRow>> byList;
    for (const ExpectedTermRow& e : expected)
        byList[e.list].append(e);
    const QString summary = QStringLiteral("%1 cereri depasite \u00b7 %2 acte expira in 30 de zile \u00b7 %3 lucrari "
                                           "neincepute \u00b7 %4 lucrare depasita")
                                .arg(byList["depasite"].size())
                                .arg(byList["expira"].size())
                                .arg(byList["neincepute"].size())
                                .arg(byList["lucrari_depasite"].size());

    QProcessEnvironment env = environment();
    const QString opened = box.recordOpenedFiles(env);
    env.insert(QStringLiteral("PERMITRA_TODAY"), today.toString(QStringLiteral("dd.MM.yyyy")));
    prm2.setProcessEnvironment(env);
    prm2.setWorkingDirectory(prog);
    prm2.start(prog + QStringLiteral("/PRM2"));
    ASSERT_TRUE(prm2.waitForStarted(10000));
    const QString w = mainWindow();
    ASSERT_FALSE(w.isEmpty());
    x.logIn(w, QStringLiteral("admin"));

    // The button stands right of the seven commands (82 pixels each) once
    // counted; its context menu copies what it says. Until it is there, the
    // click meets the bare strip and the keys go nowhere: it is tried again.
    const QPoint button(7 * 82 + 40, 30);
    bool copied = false;
    for (int attempt = 0; attempt < 30 && !copied; ++attempt) {
        x.click(w, button.x(), button.y(), 3);
        x.key(QStringLiteral("Down"));
        x.key(QStringLiteral("Return"));
        copied = QTest::qWaitFor([&] { return x.clipboardText() == summary; }, 2000);
    }
    EXPECT_TRUE(copied) << x.clipboardText().toStdString() << " instead of " << summary.toStdString();

    // A click opens "Termene"; its first tab, the late requests, goes to Excel.
    x.click(w, button.x(), button.y());
    const QString terms = x.waitForWindow(QStringLiteral("^Termene$"), 20000);
    ASSERT_FALSE(terms.isEmpty());
    x.focus(terms);
    x.key(QStringLiteral("alt+e"));
    const QString report = prog + QStringLiteral("/Rap0.xls");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(opened); }, 20000));
    EXPECT_EQ(Sandbox::readFile(opened).trimmed(), QByteArray("file://") + report.toUtf8());
    QStringList numbers, wantNumbers;
    for (const QString& cell : xlsinterop::cells(report))
        if (cell.startsWith(QLatin1Char('B')) && cell.contains(QStringLiteral("=#")))
            numbers << cell.section(QStringLiteral("=#"), 1);
    QVector<ExpectedTermRow> late = byList["depasite"];
    std::sort(late.begin(), late.end(), [](const auto& a, const auto& b) { return a.term < b.term; });
    for (const ExpectedTermRow& e : late)
        wantNumbers << QString::number(e.nrcere);
    EXPECT_EQ(numbers, wantNumbers);
    x.key(QStringLiteral("Escape"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Termene$"), 10000));
    closeWithoutBackup(w);

    // The tool reads the same day from the same place.
    QProcess tool;
    QProcessEnvironment toolEnv = box.environment();
    toolEnv.insert(QStringLiteral("PERMITRA_TODAY"), today.toString(QStringLiteral("dd.MM.yyyy")));
    tool.setProcessEnvironment(toolEnv);
    tool.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"),
               {QStringLiteral("terms"), QStringLiteral("--data"), data, QStringLiteral("--csv")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("lista,idcerere,nrcere,tip,data,termen,zile"));
    QStringList want;
    for (const ExpectedTermRow& e : expected)
        want << QStringList{e.list, QString::number(e.idcerere), QString::number(e.nrcere), e.tipcere,
                            e.datacere.toString(QStringLiteral("dd.MM.yyyy")), e.term.toString(QStringLiteral("dd.MM.yyyy")),
                            QString::number(e.daysLeft)}
                    .join(QLatin1Char(','));
    lines.sort();
    want.sort();
    EXPECT_EQ(lines, want);
}
