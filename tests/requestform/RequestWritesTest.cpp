// Adding, changing and deleting requests from the registry's buttons through
// the entry form, as a clerk does it, and what lands in the tables.
#include "admin/TownHall.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "registry/RegistryWindow.h"
#include "requestform/RequestForm.h"
#include "requests/RequestStore.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Google Test builds a new fixture for each test, so a test starts with its own sandbox, tables
// and windows. Members are built in the order written and destroyed in reverse: s has to stay
// first, because the town hall and both windows take s.program() while they are constructed.
struct WritesTest : ::testing::Test {
    Sandbox s;
    admin::TownHall townHall{s.program()};
    RegistryWindow registry{s.program(), townHall};
    RequestForm form{s.program()};

    void SetUp() override
    {
        // Both windows go into the sandbox's slots before a button is pressed. The registry is
        // built without a reference to the form, yet its buttons open it.
        WindowSlots& w = s.windows;
        w.set(&registry);
        w.set(&form);
        createMissingTables(s.program());
        s.program().currentUser = QStringLiteral("ELENA");
        setOfficials("ION PRIMARU", "ANA SECRETARU", "DAN ARHITECTU");
    }
    // Runs before the members are destroyed. s outlives the windows, so the slots are emptied here
    // rather than left pointing at windows that no longer exist.
    void TearDown() override { s.windows = WindowSlots{}; }

    // Replaces all three officials at once, by position. The tests see the first name come back in
    // PRIMAR and the third in ARHSEF of the requests saved afterwards.
    void setOfficials(const char* mayor, const char* secretary, const char* architect)
    {
        townHall.save({QLatin1String(mayor), QLatin1String(secretary), QLatin1String(architect), 0, QString()});
    }
    // A missing widget records a failure under its name but does not stop the test: an ASSERT
    // cannot be used in a function that returns a value. The null pointer is still returned, so a
    // caller that uses it straight away will crash after the message.
    template <class T> T* in(QWidget* w, const char* name) const
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // These helpers are const, which makes the windows const as well, while findChild has to start
    // from a plain QWidget pointer. The cast bridges that and changes nothing in the window.
    QLineEdit* box(const char* name) const { return in<QLineEdit>(const_cast<RequestForm*>(&form), name); }
    QPushButton* button(const char* name) const { return in<QPushButton>(const_cast<RegistryWindow*>(&registry), name); }
    void save() { QTest::mouseClick(in<QPushButton>(&form, "MemoBut"), Qt::LeftButton); }

    // Opens the registry and runs `body` in it.
    void inRegistry(const std::function<void()>& body)
    {
        // The script is armed before showRegistry, which comes back after the body has run and
        // reject has closed the window. A failed ASSERT inside a body leaves just that lambda: the
        // registry is still closed, and the checks after inRegistry still run.
        const ModalScript open = whenModal([&](QWidget*) {
            body();
            registry.reject();
        });
        registry.showRegistry();
    }
    // Presses a registry button that opens the entry form, and works the form with `act`.
    void throughForm(const char* registryButton, const std::function<void()>& act)
    {
        // Armed before the click, because the click itself opens the form. The act has to end the
        // form, by save() or form.reject(), or the click would not return.
        const ModalScript entry = whenModal([&](QWidget*) { act(); });
        QTest::mouseClick(button(registryButton), Qt::LeftButton);
    }
    // Writes a request straight through the store, without the form, and returns its IDCERERE. It
    // also leaves one line in the log, which tests that count log lines must allow for.
    qint64 addStored(const char* applicant, const char* user, qint64 number = 1)
    {
        // The store takes the operator from currentUser, so the user is swapped for the one call
        // and put back. That lets ADMIN or MARIUS later work on a request that belongs to ELENA.
        const QString keep = s.program().currentUser;
        s.program().currentUser = QLatin1String(user);
        requests::Request r;
        // No DATACERE is given, which matters to the test of the line saying where the form's
        // values came from. The number defaults to 1 and is what the delete question shows.
        r.cereri = {{"SUBSEMN", applicant}, {"NRCERE", double(number)}, {"TIPCERE", "Certificat de urbanism"},
                    {"STATUT", "in lucru"}, {"CNP", "1800101010015"}, {"LOC1", "Sebes"}, {"JUDET1", "Alba"}};
        r.regime = {{"REGJUR", "Intravilan"}, {"LUCSCOP", "Locuinta"}};
        // The old mayor's name differs from those the tests set, so a change that stamps the
        // current officials can be told from one that leaves them alone.
        const qint64 id = requests::RequestStore(s.program()).add(r, {"VECHI PRIMAR", "", ""});
        s.program().currentUser = keep;
        return id;
    }
    QString column(const char* table, qint64 id, const char* name)
    {
        db::Query q;
        q.sql << "SELECT * FROM " + quotedTable(tableFile(s.program(), table)) << "WHERE IDCERERE=?";
        q.params = {id};
        q.open();
        return q.eof() ? QStringLiteral("<none>") : q.fieldByName(QLatin1String(name)).asString();
    }
    // An id of 0 means no restriction and counts the whole table; any other id counts the rows of
    // that request.
    int rows(const char* table, qint64 id = 0)
    {
        db::Query q;
        q.sql << "SELECT * FROM " + quotedTable(tableFile(s.program(), table));
        if (id)
            q.sql << "WHERE IDCERERE=" + QString::number(id);
        q.open();
        return q.recordCount();
    }
    QString regimeText(qint64 id, const char* kind)
    {
        const auto r = requests::RequestStore(s.program()).load(id);
        return r ? r->regime.value(QLatin1String(kind)) : QStringLiteral("<none>");
    }
};

TEST_F(WritesTest, AddingFromAClearedFormOrFromTheApplicantShown)
{
    const qint64 first = addStored("POPESCU ION", "ELENA");
    inRegistry([&] {
        throughForm("CerereAddBut", [&] {
            EXPECT_EQ(box("Subsemn")->text(), "");   // no applicant filter: a cleared form
            EXPECT_EQ(box("Loc1")->text(), "");
            // Typed key by key, in lower case and with two blanks. The checks below expect
            // "IONESCU ANA", so the capitals and the single blank are the program's work.
            QTest::keyClicks(box("Subsemn"), "ionescu  ana");
            save();
        });
        // The list shows the new request's applicant, on its last row.
        EXPECT_EQ(in<QComboBox>(&registry, "SubsemnatX")->currentText(), "IONESCU ANA");
        // Two requests are stored by now, but the list is narrowed to the new applicant and shows
        // one.
        EXPECT_EQ(registry.requestCount(), 1);
        EXPECT_EQ(registry.currentField("SUBSEMN").asString(), "IONESCU ANA");

        // Part of the name is enough to filter: POPESCU finds POPESCU ION. With a single applicant
        // left in the list, the next new request starts from his data.
        in<QComboBox>(&registry, "SubsemnatX")->setEditText("POPESCU");
        ASSERT_EQ(registry.requestCount(), 1);
        throughForm("CerereAddBut", [&] {
            // Filtered to one applicant: his identity and address come along.
            EXPECT_EQ(box("Subsemn")->text(), "POPESCU ION");
            EXPECT_EQ(box("CNP1")->text(), "1800101010015");
            EXPECT_EQ(box("Loc1")->text(), "Sebes");
            EXPECT_EQ(in<QComboBox>(&form, "Judet1")->currentText(), "Alba");
            form.reject();   // cancelled: nothing is written
        });
    });
    EXPECT_EQ(rows("Cereri"), 2);
    // Ids are handed out one after the other, so the request saved through the form follows the
    // stored one directly.
    const qint64 added = first + 1;
    EXPECT_EQ(column("Cereri", added, "SUBSEMN"), "IONESCU ANA");
    EXPECT_EQ(column("Cereri", added, "UTZ"), "ELENA");
    EXPECT_EQ(column("Cereri", added, "PRIMAR"), "ION PRIMARU");
    // A request has one row in Aut and one in Urb beside its row in Cereri, whatever its type.
    // This one is a building permit and still gets its Urb row.
    EXPECT_EQ(rows("Aut", added), 1);
    EXPECT_EQ(rows("Urb", added), 1);
    // The test never picks a type, so the one named in the log is what a cleared form starts with.
    EXPECT_EQ(logActions(s.program()).last(), "Adaugare Autorizatie de construire - IONESCU ANA");
}

TEST_F(WritesTest, AFirstSaveOffersTheRegistrationSlipAndAChangeDoesNot)
{
    inRegistry([&] {
        // No comes first on purpose: opened files add up in the sandbox, so the count has to be 0
        // after the first round and 1 after the second.
        for (const int answer : {msg::No, msg::Yes}) {
            s.messages.messages.clear();
            // The answer is queued before the form opens, because the question is put while save()
            // is still running.
            script(s.messages.answers, {answer});
            throughForm("CerereAddBut", [&] {
                box("Subsemn")->clear(); // the second comes with the applicant listed
                QTest::keyClicks(box("Subsemn"), "ionescu ana");
                save();
            });
            ASSERT_EQ(s.messages.messages.size(), 1);
            EXPECT_EQ(s.messages.messages[0].title, "Dovada inregistrare");
            EXPECT_EQ(s.messages.messages[0].buttons, msg::Da | msg::Nu);
            EXPECT_EQ(s.shell.opened.size(), answer == msg::Yes ? 1 : 0);
        }
        ASSERT_EQ(s.shell.opened.size(), 1);
        EXPECT_TRUE(QFileInfo(s.shell.opened[0]).fileName().startsWith("Dovada"));
        EXPECT_TRUE(s.shell.opened[0].endsWith(".pdf"));

        s.messages.messages.clear();
        throughForm("CerereModiBut", [&] { save(); });
        EXPECT_TRUE(s.messages.messages.isEmpty()) << "a change asks nothing";
    });
    // Two requests were saved under this name but one slip was printed. Declining it leaves no
    // line in the log.
    EXPECT_EQ(logActions(s.program()).count("Listare Dovada inregistrare - IONESCU ANA"), 1);
}

TEST_F(WritesTest, OnlyTheOperatorOrAdminMayChangeOrDelete)
{
    const qint64 id = addStored("POPESCU ION", "ELENA");
    // The cases share one stored request, so none may really change it. Allowed changes are
    // cancelled in the form and allowed deletes are declined at the question.
    struct {
        const char* user;
        const char* button;
        const char* balloon;   // empty: allowed
    } const cases[] = {
        {"MARIUS", "CerereModiBut", "Nu puteti modifica lucrarea lui ELENA!"},
        {"elena", "CerereModiBut", "Nu puteti modifica lucrarea lui ELENA!"},   // names compare exactly
        {"MARIUS", "CerereDelBut", "Nu puteti sterge lucrarea lui ELENA!"},
        {"ELENA", "CerereModiBut", ""},
        {"ADMIN", "CerereModiBut", ""},
        {"ELENA", "CerereDelBut", ""},
        {"ADMIN", "CerereDelBut", ""},
    };
    for (const auto& c : cases) {
        s.program().currentUser = QLatin1String(c.user);
        s.messages.balloons.clear();
        s.messages.messages.clear();
        // Decides how the click is made: an allowed change opens the form and needs a script to
        // close it, while a refusal shows a balloon and opens no window.
        const bool change = qstrcmp(c.button, "CerereModiBut") == 0;
        inRegistry([&] {
            if (change && !*c.balloon)
                throughForm(c.button, [&] { form.reject(); });
            else
                QTest::mouseClick(button(c.button), Qt::LeftButton);   // a delete question gets "&Nu"
        });
        // A refusal shows one balloon, attached to the button that was pressed, and asks nothing.
        if (*c.balloon) {
            ASSERT_EQ(s.messages.balloons.size(), 1) << c.user << c.button;
            EXPECT_EQ(s.messages.lastBalloon(), QLatin1String(c.balloon));
            EXPECT_EQ(s.messages.balloons.last().controlName, QLatin1String(c.button));
            EXPECT_TRUE(s.messages.messages.isEmpty());
        } else {
            EXPECT_TRUE(s.messages.balloons.isEmpty()) << c.user << c.button;
            // An allowed delete puts exactly one question; an allowed change goes straight to the
            // form without a message.
            EXPECT_EQ(s.messages.messages.size(), change ? 0 : 1) << c.user << c.button;
        }
    }
    EXPECT_EQ(rows("Cereri", id), 1);   // nothing was changed or deleted
    // The single line is the one addStored left. Refused, cancelled and declined actions are not
    // logged.
    EXPECT_EQ(logActions(s.program()).size(), 1);
}

TEST_F(WritesTest, AChangeKeepsOperatorAndIdStampsTheOfficialsAndDropsTheKeptDocument)
{
    const qint64 id = addStored("POPESCU ION", "ELENA");
    // The document kept for a request is named after its id, in the folder of data in use. It is
    // planted here so that its removal can be seen after the save.
    const QString document = s.program().folders().dataInUse + QStringLiteral("/") + QString::number(id) + ".rtf";
    Sandbox::writeFile(document, "{\\rtf1 vechi}");
    // Set after the request was stored, so the row still carries VECHI PRIMAR until the form saves
    // it.
    setOfficials("NOU PRIMAR", "NOU SECRETAR", "NOU ARHITECT");
    s.program().currentUser = QStringLiteral("ADMIN");
    inRegistry([&] {
        throughForm("CerereModiBut", [&] {
            EXPECT_EQ(box("Subsemn")->text(), "POPESCU ION");
            EXPECT_EQ(in<QComboBox>(&form, "TipCere")->currentText(), "Certificat de urbanism");
            in<QComboBox>(&form, "Statut")->setCurrentText("aprobata");
            // The text is emptied through its Qt property, which spares the test from knowing the
            // widget's class. LUCSCOP is left alone, to show that emptying one text does not touch
            // another.
            form.findChild<QWidget*>("RegJur")->setProperty("plainText", QString());   // emptied
            save();
        });
        EXPECT_EQ(registry.currentRequestId(), id);   // the list stands on the changed request
    });
    EXPECT_EQ(column("Cereri", id, "STATUT"), "aprobata");
    // ADMIN saved the change, yet the request stays ELENA's. The right to change or delete it
    // hangs on this column.
    EXPECT_EQ(column("Cereri", id, "UTZ"), "ELENA");
    EXPECT_EQ(column("Cereri", id, "PRIMAR"), "NOU PRIMAR");
    EXPECT_EQ(column("Cereri", id, "ARHSEF"), "NOU ARHITECT");
    // The change is written over the same row; no second request appears beside it.
    EXPECT_EQ(rows("Cereri"), 1);
    EXPECT_FALSE(QFile::exists(document));
    EXPECT_EQ(regimeText(id, "REGJUR"), "");
    EXPECT_EQ(regimeText(id, "LUCSCOP"), "Locuinta");
    EXPECT_EQ(logActions(s.program()).last(), "Modificare Certificat de urbanism - POPESCU ION");
}

TEST_F(WritesTest, ADeleteRemovesTheRequestEverywhereOnlyAfterDa)
{
    // Stored first, so that the request to be deleted is on the last row, where the registry
    // stands when it opens.
    const qint64 kept = addStored("IONESCU ANA", "ELENA");
    const qint64 id = addStored("POPESCU ION", "ELENA");
    const QString scans = s.path("scanari");
    QDir().mkpath(scans);
    Sandbox::writeFile(scans + "/7.pdf", "%PDF");
    // addStored gives no scan, so the file name is put into the row directly. The delete has to
    // find the file by joining this name to the scans folder.
    db::Query q;
    q.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Cereri")) << "SET FISIER=? WHERE IDCERERE=?";
    q.params = {QStringLiteral("7.pdf"), id};
    q.exec();
    // The folder setting is written first and load() follows, so that the town hall takes the new
    // folder in.
    s.program().settings().writeLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI"), scans);
    townHall.load();
    setOfficials("A", "B", "C");
    const QString document = s.program().folders().dataInUse + QStringLiteral("/") + QString::number(id) + ".rtf";
    Sandbox::writeFile(document, "{\\rtf1 x}");

    inRegistry([&] {
        ASSERT_EQ(registry.currentRequestId(), id);
        // Declined first: the row must still be there. The same button is then pressed again with
        // Da queued.
        script(s.messages.answers, {msg::No});
        QTest::mouseClick(button("CerereDelBut"), Qt::LeftButton);
        EXPECT_EQ(rows("Cereri", id), 1);
        ASSERT_EQ(s.messages.messages.size(), 1);
        EXPECT_EQ(s.messages.messages[0].title, "Stergere cerere");
        // The question names the clerk's request number, 1, and not the IDCERERE, which is a
        // different value for this second request.
        EXPECT_EQ(s.messages.messages[0].text, "\rDoriti sa stergeti cererea nr.1?");
        EXPECT_EQ(s.messages.messages[0].buttons, msg::Da | msg::Nu);
        script(s.messages.answers, {msg::Yes});
        QTest::mouseClick(button("CerereDelBut"), Qt::LeftButton);
        EXPECT_EQ(registry.currentRequestId(), kept);   // back on the last row
    });
    // The other request's rows are checked in the same tables, so a delete that forgot its
    // condition would show. The count is compared with 0 because Regim holds more than one line
    // for a request.
    for (const char* table : {"Cereri", "Aut", "Urb", "Regim"}) {
        EXPECT_EQ(rows(table, id), 0) << table;
        EXPECT_GT(rows(table, kept), 0) << table;
    }
    EXPECT_FALSE(QFile::exists(scans + "/7.pdf"));
    EXPECT_FALSE(QFile::exists(document));
    EXPECT_EQ(logActions(s.program()).last(), "Stergere Certificat de urbanism - POPESCU ION");
}

TEST_F(WritesTest, TwoRequestsMayCarryTheSameNumber)
{
    inRegistry([&] {
        for (const char* name : {"UNU", "DOI"})
            throughForm("CerereAddBut", [&] {
                // Both boxes are overwritten, since the second form opens with the applicant just
                // listed and with a number of its own.
                box("NrCere")->setText("7");
                box("Subsemn")->setText(QLatin1String(name));
                save();
            });
    });
    db::Query q;
    q.sql << "SELECT IDCERERE, NRCERE FROM " + quotedTable(tableFile(s.program(), "Cereri")) << "ORDER BY IDCERERE";
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName("NRCERE").asInteger(), 7);
    const qint64 firstId = q.fieldByName("IDCERERE").asInteger();
    q.next();
    EXPECT_EQ(q.fieldByName("NRCERE").asInteger(), 7);
    EXPECT_NE(q.fieldByName("IDCERERE").asInteger(), firstId);
    // The next number follows the highest one used: after two requests numbered 7 it is 8, not 9.
    EXPECT_EQ(s.program().settings().readSetting("INDEX", "NRCERE"), "8");
}

TEST_F(WritesTest, AChangeSavedElsewhereMeanwhileIsOverwrittenOnlyAfterDa)
{
    struct {
        int answer;
        const char* applicantAfter;
    } const cases[] = {{msg::No, "SCHIMBAT DE MARIUS"}, {msg::Yes, "POPESCU ION PRIN ELENA"}};
    for (const auto& c : cases) {
        // Each round stores its own request and removes it at the end, so the next one starts with
        // an empty table.
        const qint64 id = addStored("POPESCU ION", "ELENA");
        s.messages.messages.clear();
        script(s.messages.answers, {c.answer});
        // Declared outside the scripts because it must outlive the one that creates it: the form
        // it waits for comes back after that script's save().
        std::unique_ptr<ModalScript> again;
        inRegistry([&] {
            throughForm("CerereModiBut", [&] {
                // Another workstation saves the request while this form is open.
                db::Query other;
                // The row is updated behind the form's back, with a plain statement. What is
                // stored then no longer matches what the form loaded, and the save has to notice.
                other.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Cereri")) << "SET SUBSEMN=? WHERE IDCERERE=?";
                other.params = {QStringLiteral("SCHIMBAT DE MARIUS"), id};
                other.exec();
                box("Subsemn")->setText("POPESCU ION PRIN ELENA");
                // With Yes the form does not return, so no script is armed for it. With No it must
                // be armed before save(), which brings the form back.
                if (c.answer == msg::No)   // "&Nu" comes back to the form, still holding what was typed
                    again = std::make_unique<ModalScript>([&](QWidget*) {
                        EXPECT_EQ(box("Subsemn")->text(), "POPESCU ION PRIN ELENA");
                        form.reject();
                    });
                save();
            });
        });
        again.reset();
        ASSERT_EQ(s.messages.messages.size(), 1) << c.answer;
        EXPECT_TRUE(s.messages.messages[0].text.startsWith("Cererea a fost modificata intre timp")) << c.answer;
        EXPECT_EQ(s.messages.messages[0].buttons, msg::Da | msg::Nu);
        // No leaves the other workstation's name in place; Yes puts this form's name over it.
        EXPECT_EQ(column("Cereri", id, "SUBSEMN"), QLatin1String(c.applicantAfter)) << c.answer;
        requests::RequestStore(s.program()).remove(id, townHall.scansFolder());
    }
}

TEST_F(WritesTest, AFailedSaveKeepsWhatWasTypedAndWritesNothing)
{
    // open() takes the name as bytes in the file system's encoding, not as a QString.
    const QByteArray cereri = QFile::encodeName(tableFile(s.program(), "Cereri"));
    // Kept outside the scripts, because the first one takes the lock and the second gives it up.
    int held = -1;
    std::unique_ptr<ModalScript> again;
    inRegistry([&] {
        throughForm("CerereAddBut", [&] {
            // Another workstation holds the requests table past the engine's wait.
            held = ::open(cereri.constData(), O_RDWR);
            ASSERT_GE(held, 0);
            // The empty braces set the length to 0, which locks from the start to the end of the
            // file however long it is. They also set l_pid to 0, as this kind of lock requires.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // This lock belongs to the opened file, not to the process, so it stands against the
            // engine although both run in the same program. An ordinary F_SETLK lock would not
            // conflict there.
            ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
            box("Subsemn")->setText("POPESCU ION");
            box("Tel1")->setText("0740");
            again = std::make_unique<ModalScript>([&](QWidget*) {
                // The form is back with the request as typed; the table is free again.
                EXPECT_EQ(box("Subsemn")->text(), "POPESCU ION");
                EXPECT_EQ(box("Tel1")->text(), "0740");
                ::close(held);
                // Checked before the second save: the failed one left neither a row nor a log
                // line.
                EXPECT_EQ(rows("Cereri"), 0);
                EXPECT_TRUE(logActions(s.program()).isEmpty());
                save();
            });
            save();
        });
    });
    again.reset();
    // One error for the first save and none for the second. The single row and log line below are
    // the second save's.
    EXPECT_EQ(s.messages.errors.size(), 1);
    EXPECT_EQ(rows("Cereri"), 1);
    EXPECT_EQ(logActions(s.program()), QStringList{"Adaugare Autorizatie de construire - POPESCU ION"});
}

} // namespace

// A certificate search leaves its type and applicant behind; the permit the
// clerk then types for the same person is listed and current after the save,
// and the lines of both windows say where values and filters went.
TEST_F(WritesTest, APermitSavedUnderALeftoverCertificateFilterIsListedAndCurrent)
{
    addStored("MOLDOVAN DUMITRU", "ELENA", 1500);
    inRegistry([&] {
        auto* type = in<QComboBox>(&registry, "TipCere");
        // This leaves a type filter that the permit saved below does not match; the applicant
        // filter still will.
        type->setCurrentIndex(type->findText("Certificat de urbanism"));
        in<QComboBox>(&registry, "SubsemnatX")->setEditText("MOLDOVAN");
        ASSERT_EQ(registry.requestCount(), 1);
        throughForm("CerereAddBut", [&] {
            auto* origin = in<QLabel>(&form, "DatePreluate");
            EXPECT_TRUE(origin->isVisible());
            // The stored request has no date of its own: the number alone.
            EXPECT_EQ(origin->text(), "Date preluate de la cererea nr. 1500");
            EXPECT_EQ(origin->buddy(), in<QPushButton>(&form, "ClearFormularB"));
            EXPECT_EQ(box("CNP1")->text(), "1800101010015");
            auto* kind = in<QComboBox>(&form, "TipCere");
            kind->setCurrentIndex(kind->findText("Autorizatie de construire"));
            save();
        });
        EXPECT_EQ(registry.currentField("TIPCERE").asString(), "Autorizatie de construire");
        EXPECT_EQ(registry.currentField("SUBSEMN").asString(), "MOLDOVAN DUMITRU");
        // The certificate and the permit are both listed: the type filter was dropped, while the
        // applicant filter was kept because the permit fits it.
        EXPECT_EQ(registry.requestCount(), 2);
        EXPECT_EQ(type->currentIndex(), 0);
        EXPECT_TRUE(button("CerereModiBut")->isEnabled());
        // The line names just the filter that was cleared. The full stop straight after "Tip
        // Cerere" proves that no second name follows.
        EXPECT_TRUE(registry.filterLineText().startsWith("Filtre sterse ca sa apara cererea nr. ") &&
                    registry.filterLineText().contains(": Tip Cerere."))
            << registry.filterLineText().toStdString();
        // Cleared, the next new request says nothing of where it came from.
        in<QComboBox>(&registry, "SubsemnatX")->setEditText(QString());
        throughForm("CerereAddBut", [&] {
            EXPECT_FALSE(in<QLabel>(&form, "DatePreluate")->isVisible());
            form.reject();
        });
    });
}

// A save refreshes the value lists it changed: a value the request took is
// offered in its place, one it gave up that no other request has goes, and a
// list the save did not touch is not read again (what another workstation
// added meanwhile comes with the next opening, as before the save).
TEST_F(WritesTest, ASaveRefreshesTheValueListsItChanged)
{
    // Unlike addStored, this lets a test choose street, land book, number and date, the values
    // behind the registry's lists.
    const auto store = [&](const char* applicant, const char* street, const char* land, double number, QDate day) {
        requests::Request r;
        r.cereri = {{"SUBSEMN", applicant}, {"STRADA2", street}, {"CARTEF", land},       {"NRCERE", number},
                    {"DATACERE", day},      {"TIPCERE", "Certificat de urbanism"},     {"STATUT", "in lucru"},
                    {"CNP", "1800101010015"}};
        return requests::RequestStore(s.program()).add(r, {"PRIMAR", "", ""});
    };
    const auto items = [&](const char* box) {
        QStringList out;
        const QComboBox* b = in<QComboBox>(&registry, box);
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i);
        return out;
    };
    s.program().currentUser = QStringLiteral("ADMIN");
    const qint64 changed = store("POPESCU ION", "Morii", "CF 5", 5, QDate(2016, 3, 1));
    store("IONESCU ANA", "Mare", "CF 7", 12, QDate(2017, 3, 1));
    inRegistry([&] {
        // Stored after the registry has read its lists, so its values mark which lists are read
        // again: ALT VENIT and ULITA turn up below, while CF 9, 99 and 2020 do not.
        store("ALT VENIT", "Ulita", "CF 9", 99, QDate(2020, 1, 1));
        // The registry opens on its last row, and the request to change is on the first.
        in<QTableView>(&registry, "SMDBGrid3")->selectRow(0);
        ASSERT_EQ(registry.currentRequestId(), changed);
        throughForm("CerereModiBut", [&] {
            box("Subsemn")->setText("POPESCU IONEL");
            in<QComboBox>(&form, "Strada2")->setEditText("Noua");
            save();
        });
        ASSERT_EQ(registry.currentRequestId(), changed);
        // The name and the street it gave up were its own: those lists are read again.
        EXPECT_EQ(items("SubsemnatX"), (QStringList{"ALT VENIT", "IONESCU ANA", "POPESCU IONEL"}));
        EXPECT_EQ(items("StradaX"), (QStringList{"MARE", "NOUA", "ULITA"}));
        EXPECT_EQ(items("CartefX"), (QStringList{"CF 5", "CF 7"}));
        // The numbers are in numeric order; as text, 12 would come before 5.
        EXPECT_EQ(items("NrCereX"), (QStringList{"5", "12"}));
        EXPECT_EQ(items("AnulX"), (QStringList{" * indiferent *", "2016", "2017"}));

        throughForm("CerereAddBut", [&] {
            box("Subsemn")->setText("BARBU DAN");
            box("Cartef")->setText("CF 6");
            // Mare is in the list already, so the street list must stay as it was, without a
            // second MARE.
            in<QComboBox>(&form, "Strada2")->setEditText("Mare");
            save();
        });
        // What the new request has goes in where the lists' order puts it.
        EXPECT_EQ(items("SubsemnatX"), (QStringList{"ALT VENIT", "BARBU DAN", "IONESCU ANA", "POPESCU IONEL"}));
        EXPECT_EQ(items("StradaX"), (QStringList{"MARE", "NOUA", "ULITA"}));
        // CF 6 is put between its neighbours without reading the list again: CF 9 is in the table
        // but still not shown.
        EXPECT_EQ(items("CartefX"), (QStringList{"CF 5", "CF 6", "CF 7"}));
        // The test gives no date, so the year comes from the sandbox's clock. It is looked for by
        // itself because its value depends on that clock.
        const QString year = QString::number(s.clock.today().year());
        EXPECT_TRUE(items("AnulX").contains(year)) << year.toStdString();
        EXPECT_EQ(in<QComboBox>(&registry, "SubsemnatX")->currentText(), "BARBU DAN");
    });
    // The next opening reads every list.
    inRegistry([&] { EXPECT_EQ(items("CartefX"), (QStringList{"CF 5", "CF 6", "CF 7", "CF 9"})); });
}
