// The request entry form driven as a clerk drives it: boxes typed into,
// Enter and Tab, the buttons; what it hands on and what it carries over.
#include "requestform/RequestForm.h"

#include "admin/ui/FeeDialog.h"
#include "admin/ui/FeeSettingsDialog.h"
#include "database/Schema.h"
#include "inputs/NumericEdit.h"
#include "platform/dbengine/Query.h"
#include "platform/widgets/DateBox.h"
#include "requestform/RegimePicker.h"
#include "requests/RequestStore.h"
#include "support/FormTestSupport.h"
#include "support/RegimeLines.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Equal to the day the Sandbox clock reports: ClearingPutsTheDefaultsOfAFreshDataFolder compares
// eight date boxes with it, so moving the fake clock means changing this line too.
const QDate kToday(2026, 3, 15);   // the fake clock's day

// Each test gets a new Sandbox and a new form. The Sandbox is declared first, so the form, built
// from s.program(), is destroyed while that program still exists; swapping the two members would
// break this.
struct FormTest : ::testing::Test {
    Sandbox s;
    std::unique_ptr<RequestForm> form;

    // The tables have to exist before a test stores or loads a request. The form also goes into
    // the window slots, the same way the fee and regime tests later register the dialogs that a
    // button of the form opens.
    void SetUp() override
    {
        createMissingTables(s.program());
        s.program().currentUser = QStringLiteral("ELENA");
        form = std::make_unique<RequestForm>(s.program());
        s.windows.set(form.get());
    }
    // Runs before the fixture's members are destroyed, so the slots let go of the form while it is
    // still alive.
    void TearDown() override { s.windows = WindowSlots{}; }

    // T has to fit the control's real class, because findChild matches on both type and object
    // name. A miss is recorded under the name asked for, but EXPECT does not stop the test and
    // null is returned, so a caller that uses the result directly crashes just after the message.
    template <class T> T* the(const char* name) const
    {
        T* w = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* line(const char* name) const { return the<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return the<QComboBox>(name); }
    // Looks for a list with findChild instead of combo(), since combo() would record a failure for
    // every plain box. Whatever is not a list is then expected to be a QLineEdit, so a name
    // matching neither fails in line().
    QString textOf(const char* name) const
    {
        if (auto* c = form->findChild<QComboBox*>(QLatin1String(name)))
            return c->currentText();
        return line(name)->text();
    }
    // Sends one key press and release per character, so the box reacts after each of them as it
    // does for a clerk. setText, used in most tests, puts the whole text in at once.
    void type(QWidget* w, const QString& text) { QTest::keyClicks(w, text); }
    const Settings& settings() { return s.program().settings(); }
    void setVar(const char* key, const QString& value) { settings().writeSetting("VAR", key, value); }

    // Shows the form for a new request and lets `act` work it; true when saved.
    bool edit(bool isNew, const std::function<void()>& act)
    {
        // Armed before the next line, because editRequest does not return until the form closes.
        // So `act` has to end with the form closed, by save(), Esc, the cancel button or reject().
        // An ASSERT that fails inside `act` leaves only that lambda, not the test around it.
        const ModalScript modal1 = whenModal([act](QWidget*) { act(); });
        return form->editRequest(isNew);
    }
    // Clicks the button instead of calling a method of the form, so the checks and clean-up tied
    // to the button run as well. With an empty Subsemn box the save is refused and the form stays
    // open, which is why so many tests fill that box first.
    void save() { QTest::mouseClick(the<QPushButton>("MemoBut"), Qt::LeftButton); }
    requests::RequestStore store() { return requests::RequestStore(s.program()); }
    // Puts a request straight into the tables without showing the form. The id it returns is what
    // load() takes to read the request back.
    qint64 addStored(const requests::Request& r) { return store().add(r, {}); }
};

TEST_F(FormTest, NamesAndCaptions)
{
    // The captions are compared with their ampersands, since the letter after one is the Alt
    // shortcut: the "M" of "&Memoreaza" is what Alt+M presses in
    // EnterAndTabMoveThroughTheBoxesInOrder.
    struct {
        const char* name;
        const char* caption;
    } const cases[] = {
        {"MemoBut", "&Memoreaza"}, {"Button1", "&Renunt"}, {"ClearFormularB", "&Goleste casutele"},
    };
    EXPECT_EQ(form->objectName(), "CerereAddF");
    EXPECT_EQ(form->windowTitle(), "Permitra 2");
    for (const auto& c : cases)
        EXPECT_EQ(the<QPushButton>(c.name)->text(), QLatin1String(c.caption));
    QTabWidget* pages = the<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->tabText(0), "Date Generale ");
    EXPECT_EQ(pages->tabText(1), "Detalii Autorizatie ");
    EXPECT_EQ(pages->tabText(2), "Detalii Certificat ");
    for (const char* b : {"LbSpeedButton2", "LbSpeedButton3", "LbSpeedButton4", "LbSpeedButton5"})
        EXPECT_EQ(the<QToolButton>(b)->toolTip(), "Cauta un text STAS");
    EXPECT_EQ(the<QToolButton>("AutoCalcB")->toolTip(), "Calculeaza Taxa.");
    // Items count from zero, so the entry at index 46 checked next is the last of the 47.
    EXPECT_EQ(combo("Judet1")->count(), 47);
    EXPECT_EQ(combo("Judet1")->itemText(46), "SECTOR 6 - Municipiul Bucuresti");

    // Every control a clerk can reach has a name a screen reader can speak.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) {
            // Widgets without a name, and those whose name starts with "qt_" such as a scroll
            // area's viewport, are passed over: Qt makes the latter itself as parts of other
            // controls.
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    // No X1 and no X15.
    EXPECT_EQ(form->findChildren<QCheckBox*>().size(), 18);   // seventeen X boxes and AvizM
    EXPECT_EQ(form->findChild<QCheckBox*>("X1"), nullptr);
    EXPECT_EQ(form->findChild<QCheckBox*>("X15"), nullptr);
}

TEST_F(FormTest, ClearingPutsTheDefaultsOfAFreshDataFolder)
{
    // Two values are put in first so that clearing has something to undo; on untouched boxes the
    // checks on Subsemn and X5 would pass even if clearing did nothing.
    line("Subsemn")->setText("X");
    the<QCheckBox>("X5")->setChecked(true);
    form->clearRequestForm();
    // No setting has been written in this test, so these are the fallbacks. The request number
    // starts at 1 when none is stored, and both certificate and permit number stay empty.
    struct {
        const char* control;
        const char* text;
    } const cases[] = {
        {"NrCere", "1"}, {"Statut", "in lucru"}, {"Subsemn", ""},     {"TipDom1", "domiciliul"}, {"Valoare", "0"},
        {"Valab", "12"}, {"Durata", "12"},       {"Taxa", "0"},       {"ILNR", "0"},             {"TRVAL", "0"},
        {"NrCert", ""},  {"NrAut", ""},          {"FazaDU", "PUG"},   {"TipC", "judetean"},      {"NrDU", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.control), QLatin1String(c.text)) << c.control;
    // Every one of these boxes falls back to the clock's day. DataDU and DataHC do so because no
    // DATADU or DATAHC is stored here; ClearingReadsTheCarriedSettings shows DataDU taking a
    // stored day.
    for (const char* d : {"DataCere", "ChitData", "DataAut", "ILDATA", "DataPr", "DataCert", "DataDU", "DataHC"})
        EXPECT_EQ(the<widgets::DateBox>(d)->value(), kToday) << d;
    EXPECT_FALSE(the<QCheckBox>("X5")->isChecked());
}

TEST_F(FormTest, ClearingReadsTheCarriedSettings)
{
    // `key` is the name under VAR, `stored` the raw setting and `shown` what the control displays
    // after clearing. For FAZADU and TIPC the setting is an item's index, not its text: "2"
    // selects the third phase, PUD.
    struct {
        const char* key;
        const char* stored;
        const char* control;
        const char* shown;
    } const cases[] = {
        {"JUDET1", "cluj", "Judet1", "Cluj"},      // the item with that text, ignoring case
        {"TIPMUN1", "ORASUL", "TipMun1", "orasul"},
        {"JUDETP", "Atlantida", "JudetP", ""},    // no item has that text: none selected
        {"NRDU", "12/A", "NrDU", "12/A"},
        {"CJL", "Sebes", "CJL", "Sebes"},
        {"FAZADU", "2", "FazaDU", "PUD"},
        {"TIPC", "doi", "TipC", "judetean"},      // not a number: the first item
    };
    combo("Judet2")->setCurrentText("Sibiu");
    setVar("JUDET2", "");                          // empty: the box stays as it is
    for (const auto& c : cases)
        setVar(c.key, c.stored);
    // Dates are stored as a count of days from 30 December 1899, so 46000 stands for 9 December
    // 2025. The "ieri" below cannot be read as a number, and that box falls back to the clock's
    // day.
    setVar("DATADU", "46000");
    setVar("DATAHC", "ieri");
    // A stored number of 0 is not proposed to the clerk; the box shows 1, the same as with nothing
    // stored.
    settings().writeSetting("INDEX", "NRCERE", "0");
    form->clearRequestForm();
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.control), QLatin1String(c.shown)) << c.key;
    EXPECT_EQ(textOf("Judet2"), "Sibiu");
    EXPECT_EQ(the<widgets::DateBox>("DataDU")->value(), QDate(1899, 12, 30).addDays(46000));
    EXPECT_EQ(the<widgets::DateBox>("DataHC")->value(), kToday);
    EXPECT_EQ(textOf("NrCere"), "1");
}

TEST_F(FormTest, ASavedNewRequestCarriesItsValuesToTheNext)
{
    // INDEX/NRCERE holds the number to propose next. This run proposes 15, and saving the new
    // request moves the setting on to 16, which the second clearing then shows.
    settings().writeSetting("INDEX", "NRCERE", "15");
    form->clearRequestForm();
    ASSERT_EQ(textOf("NrCere"), "15");
    const bool saved = edit(true, [this] {
        type(line("Subsemn"), "Popescu Ion");
        combo("Judet1")->setCurrentText("Sibiu");
        combo("TipMun1")->setCurrentText("comuna");
        combo("Judet2")->setCurrentText("Alba");
        combo("JudetP")->setCurrentText("Cluj");
        line("NrDU")->setText("7/2020");
        the<widgets::DateBox>("DataDU")->setValue(QDate(2020, 5, 4));
        combo("FazaDU")->setCurrentIndex(1);
        combo("TipC")->setCurrentIndex(1);
        line("CJL")->setText("Sebes");
        line("NrHC")->setText("44");
        the<widgets::DateBox>("DataHC")->setValue(QDate(2020, 6, 1));
        save();
    });
    ASSERT_TRUE(saved);
    // The date is written in the same day count that clearing reads: 4 May 2020 is stored as
    // 43955.
    EXPECT_EQ(settings().readSetting("VAR", "DATADU"), QString::number(QDate(1899, 12, 30).daysTo(QDate(2020, 5, 4))));

    // Overwrites the box after the save, so the "7/2020" expected below can come from the settings
    // alone and not from text left over in the form.
    line("NrDU")->setText("altceva");
    form->clearRequestForm();
    // All but two of these values were chosen in the first edit. NrCere has been counted up, and
    // Subsemn is empty because the applicant belongs to one request and is not carried over.
    struct {
        const char* control;
        const char* text;
    } const carried[] = {
        {"NrCere", "16"}, {"Judet1", "Sibiu"}, {"TipMun1", "comuna"}, {"Judet2", "Alba"}, {"JudetP", "Cluj"},
        {"NrDU", "7/2020"}, {"FazaDU", "PUZ"}, {"TipC", "local"},    {"CJL", "Sebes"},   {"NrHC", "44"},
        {"Subsemn", ""},
    };
    for (const auto& c : carried)
        EXPECT_EQ(textOf(c.control), QLatin1String(c.text)) << c.control;
    EXPECT_EQ(the<widgets::DateBox>("DataDU")->value(), QDate(2020, 5, 4));
    EXPECT_EQ(the<widgets::DateBox>("DataHC")->value(), QDate(2020, 6, 1));

    // A change saves nothing for the next request; a cancelled form neither.
    EXPECT_TRUE(edit(false, [this] {
        // This edit is saved, but as a change to an existing request (isNew false), so neither the
        // number nor the carried values may move.
        line("Subsemn")->setText("ALTUL");
        save();
    }));
    EXPECT_FALSE(edit(true, [this] { QTest::keyClick(form.get(), Qt::Key_Escape); }));
    EXPECT_FALSE(edit(true, [this] { QTest::mouseClick(the<QPushButton>("Button1"), Qt::LeftButton); }));
    // Still 16 after one saved change and two cancelled new requests: the number advances when a
    // new request is saved, not when the form is opened.
    EXPECT_EQ(settings().readSetting("INDEX", "NRCERE"), "16");
}

TEST_F(FormTest, SavingChecksTheCodeAndTheApplicantInOrder)
{
    // The last digit of the thirteen-digit code is a check digit. For 180010101001 the weighted
    // sum is 2+56+4+3+8+9 = 82, and 82 mod 11 is 5, so the code ending in 5 passes and the one
    // ending in 8 is refused. The sixth row has both a bad code and a blank name and gets the
    // code's balloon: the code is checked first. Its name keeps its quotes, since a refused code
    // stops the save before the name is cleaned.
    struct {
        const char* code;
        const char* name;
        const char* balloon;   // empty: saved
        const char* at;
        const char* codeAfter;
        const char* nameAfter;
    } const cases[] = {
        {"1800101010015", "ION \"POP\"  VASILE", "", "", "1800101010015", "ION POP VASILE"},
        {"", "  POPESCU  ", "", "", "", "POPESCU"},
        {"18001 0101 0015", "A", "", "", "1800101010015", "A"},            // blanks go
        {"RO 18547290", "SC A SRL", "", "", "RO18547290", "SC A SRL"},   // a company code
        {"1800101010018", "ION", "Codul introdus nu este un CNP sau CUI valid.", "CNP1", "1800101010018", "ION"},
        {"1800101010018", "\" \"", "Codul introdus nu este un CNP sau CUI valid.", "CNP1", "1800101010018", "\" \""},
        {"", "\"  \"", "Lipseste numele subsemnatului !", "Subsemn", "", ""},
        {"", "\"ALFA\" SRL", "", "", "", "ALFA SRL"},   // a quote at the edge leaves no blank
        {"", "", "Lipseste numele subsemnatului !", "Subsemn", "", ""},
    };
    for (const auto& c : cases) {
        // Rows share one form and one message log, so both are emptied each time; otherwise the
        // balloon count below would include those of earlier rows.
        form->clearRequestForm();
        s.messages.balloons.clear();
        const bool saved = edit(false, [&] {
            line("CNP1")->setText(QString::fromUtf8(c.code));
            line("Subsemn")->setText(QString::fromUtf8(c.name));
            save();
            // A refused save leaves the form open. It is closed here so that editRequest can
            // return, and it then returns false.
            if (form->isVisible())
                form->reject();
        });
        // Reads the first character of the expected balloon; for an empty string that is the
        // terminating zero, which means the row expects a save.
        const bool refused = *c.balloon;
        EXPECT_EQ(saved, !refused) << c.code << " / " << c.name;
        EXPECT_EQ(s.messages.balloons.size(), refused ? 1 : 0) << c.code << " / " << c.name;
        // A balloon is checked for its text and for the control it points at, so the right message
        // on the wrong box fails too.
        if (refused) {
            EXPECT_EQ(s.messages.lastBalloon(), QLatin1String(c.balloon));
            EXPECT_EQ(s.messages.balloons.last().controlName, QLatin1String(c.at));
        }
        // Read after the form has closed. On a save the boxes themselves hold the cleaned text; a
        // name made only of quotes and blanks ends up empty because it is cleaned before it is
        // tested for being empty.
        EXPECT_EQ(textOf("CNP1"), QLatin1String(c.codeAfter));
        EXPECT_EQ(textOf("Subsemn"), QString::fromUtf8(c.nameAfter));
    }
}

TEST_F(FormTest, SavingNormalisesTheTextsAndTheCertificateNumber)
{
    form->clearRequestForm();
    ASSERT_TRUE(edit(true, [this] {
        // The applicant is the one box a save insists on; a blank code passes. Without this line
        // the edit would be refused.
        line("Subsemn")->setText("A");
        // Quotes are dropped, a run of blanks becomes one and the edges are trimmed, giving
        // CONSTRUIRE CASA. The designer and the legal regime text lose their quotes in the same
        // way, unlike RC below.
        line("ScopT")->setText("  CONSTRUIRE  \"CASA\" ");
        combo("Strada2")->setEditText("Str.  Mare");
        line("Email1")->setText(" a@b.ro ");
        line("RC")->setText("  J01 \"A\" ");   // quotes stay, blanks at the edges go
        line("Nr1")->setText(" 12 ");
        combo("Elab")->setEditText("\"PROIECT\" SRL");
        the<QPlainTextEdit>("RegJur")->setPlainText("\"Teren\" intravilan");
        save();
    }));
    EXPECT_EQ(textOf("ScopT"), "CONSTRUIRE CASA");
    EXPECT_EQ(textOf("Strada2"), "Str. Mare");
    EXPECT_EQ(textOf("Email1"), "a@b.ro");
    EXPECT_EQ(textOf("RC"), "J01 \"A\"");
    EXPECT_EQ(textOf("Nr1"), "12");
    EXPECT_EQ(textOf("Elab"), "PROIECT SRL");
    // Read through request() instead of the box, which shows that the cleaned text is what gets
    // handed on.
    EXPECT_EQ(form->request().regime.value("REGJUR"), "Teren intravilan");
    EXPECT_EQ(textOf("NrCert"), "0");   // an empty certificate number becomes 0
}

TEST_F(FormTest, TheTypeShowsItsPageAndHiddenValuesAreStillHandedOn)
{
    form->clearRequestForm();
    QTabWidget* pages = the<QTabWidget>("PageControl1");
    // Types 0 and 1 are the two kinds of permit and share the permit page; type 2 is the
    // certificate and swaps it for the other page.
    struct {
        int type;
        bool permit, certificate;
    } const cases[] = {{0, true, false}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        combo("TipCere")->setCurrentIndex(c.type);
        EXPECT_EQ(pages->isTabVisible(1), c.permit) << c.type;
        EXPECT_EQ(pages->isTabVisible(2), c.certificate) << c.type;
        // The form is not on screen in this test, so isVisible() would be false for every control.
        // isVisibleTo asks whether the box would show if the form did.
        EXPECT_EQ(line("Valoare")->isVisibleTo(form.get()), c.permit) << c.type;
    }
    // Back to a permit, so that both values are entered while Valoare is shown. The switch to type
    // 2 further down hides it, and request() still has to return what was typed.
    combo("TipCere")->setCurrentIndex(0);
    line("OBS")->setText("de pastrat");
    line("Valoare")->setText("1500.5");
    combo("TipCere")->setCurrentIndex(2);
    const requests::Request r = form->request();
    EXPECT_EQ(r.aut.value("OBS").toString(), "de pastrat");
    EXPECT_DOUBLE_EQ(r.cereri.value("VALOARE").toDouble(), 1500.5);
    EXPECT_EQ(r.cereri.value("TIPCERE").toString(), "Certificat de urbanism");
}

TEST_F(FormTest, TheRequestNumberIsEchoedIntoThePermitNumberOnlyWhenItChanges)
{
    // With 15 stored, clearing puts 15 into the number box by itself. That must not count as a
    // change, which the empty permit number below confirms.
    settings().writeSetting("INDEX", "NRCERE", "15");
    form->clearRequestForm();
    EXPECT_EQ(textOf("NrAut"), "");   // proposed and left alone: no permit number
    EXPECT_EQ(form->request().aut.value("NRAUT").toString(), "");
    line("NrCere")->setText("150");
    EXPECT_EQ(textOf("NrAut"), "150");
    // After the echo the permit number is an ordinary box: a number typed into it replaces the
    // echoed 150 and is handed on as typed.
    line("NrAut")->setText("AC 9");
    EXPECT_EQ(form->request().aut.value("NRAUT").toString(), "AC 9");
}

TEST_F(FormTest, WhatTheFormHandsOn)
{
    form->clearRequestForm();
    combo("TipCere")->setCurrentIndex(2);
    line("Taxa")->setText("12.5");
    line("NrCere")->setText("42");
    the<QCheckBox>("X19")->setChecked(true);
    the<QCheckBox>("AvizM")->setChecked(true);
    // The second item, "nu poate fi folosita", is handed on as false, not as its text or its
    // index.
    combo("PoateFi")->setCurrentIndex(1);
    // Line breaks are a single \n in the box and leave the form as \r\n. The same holds for the
    // regime text set next.
    the<QPlainTextEdit>("E")->setPlainText("taxa 1\ntaxa 2");
    the<QPlainTextEdit>("RegTeh")->setPlainText("rand 1\nrand 2");
    // An empty date is a value of its own: it has to come out as an invalid date, not as the
    // clock's day that clearing put there.
    the<widgets::DateBox>("DataAut")->setValue(QDate());
    const requests::Request r = form->request();
    EXPECT_DOUBLE_EQ(r.cereri.value("TAXA").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(r.cereri.value("NRCERE").toDouble(), 42);
    EXPECT_EQ(r.cereri.value("DATACERE").toDate(), kToday);
    EXPECT_EQ(r.urb.value("X19"), QVariant(true));
    EXPECT_EQ(r.urb.value("X5"), QVariant(false));
    EXPECT_EQ(r.urb.value("AVIZM"), QVariant(true));
    EXPECT_EQ(r.urb.value("POATEFI"), QVariant(false));
    EXPECT_EQ(r.urb.value("E").toString(), "taxa 1\r\ntaxa 2");
    EXPECT_EQ(r.regime.value("REGTEH"), "rand 1\r\nrand 2");
    EXPECT_FALSE(r.aut.value("DATAAUT").toDate().isValid());   // a box without a date
    // The form leaves these fields out of the record altogether. Their mere presence fails the
    // test, even with an empty value, so a caller can tell "not set by the form" from "emptied by
    // the clerk".
    for (const char* set : {"IDCERERE", "UTZ", "FISIER", "PRIMAR", "SECRETAR", "ARHSEF"})
        EXPECT_FALSE(r.cereri.contains(set)) << set;
}

TEST_F(FormTest, AStoredRequestComesBackIntoTheBoxes)
{
    form->clearRequestForm();
    // Every value set from here on differs from what clearing leaves, so a box that fails to load
    // shows up in the checks at the end.
    combo("TipCere")->setCurrentIndex(1);
    line("Subsemn")->setText("IONESCU ANA");
    line("Nr2")->setText("12A");
    combo("Strada2")->setEditText("Strada Lunga");
    combo("Elab")->setEditText("Sc Proiect");
    line("NrCert")->setText("88");
    the<QCheckBox>("X7")->setChecked(true);
    combo("PoateFi")->setCurrentIndex(1);
    the<QPlainTextEdit>("LucScop")->setPlainText("Construire\nlocuinta");
    the<QPlainTextEdit>("RegJur")->setPlainText("juridic");
    the<widgets::DateBox>("ILDATA")->setValue(QDate(2025, 1, 2));
    const qint64 id = addStored(form->request());

    // A lower-case x written by another program reads back not ticked, and
    // a blank date stays blank.
    db::Query q;
    // Goes around the store and writes to the tables directly, since the form hands on true or
    // false for a tick box and could not produce a lower-case mark.
    q.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Urb")) << "SET X8=?, X9=? WHERE IDCERERE=?";
    // The values fill the question marks in order: X8 gets the small letter, X9 the capital, and
    // the id picks the row.
    q.params = {QStringLiteral("x"), QStringLiteral("X"), id};
    q.exec();
    // The statement is built by appending lines, so the first UPDATE has to be emptied out before
    // the second is written.
    q.clear();
    q.sql << "UPDATE " + quotedTable(tableFile(s.program(), "Aut")) << "SET PVRDATA=? WHERE IDCERERE=?";
    q.params = {QVariant(), id};
    q.exec();

    // Wipes the form and picks a different type, so that what is checked below must have come from
    // loadRequest and not from the boxes filled in earlier.
    form->clearRequestForm();
    combo("TipCere")->setCurrentIndex(0);
    const auto stored = store().load(id);
    // ASSERT, not EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(stored);
    form->loadRequest(*stored);
    struct {
        const char* control;
        const char* text;
    } const cases[] = {
        {"TipCere", "Autorizatie de desfiintare"}, {"Subsemn", "IONESCU ANA"}, {"Nr2", "12A"},
        {"Strada2", "Strada Lunga"}, {"Elab", "Sc Proiect"}, {"NrCert", "88"}, {"PoateFi", "nu poate fi folosita"},
        {"NrCere", "1"}, {"Valab", "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.control), QLatin1String(c.text)) << c.control;
    EXPECT_TRUE(the<QCheckBox>("X7")->isChecked());
    EXPECT_FALSE(the<QCheckBox>("X8")->isChecked());
    EXPECT_TRUE(the<QCheckBox>("X9")->isChecked());
    EXPECT_EQ(the<QPlainTextEdit>("LucScop")->toPlainText(), "Construire\nlocuinta");
    EXPECT_EQ(the<QPlainTextEdit>("RegJur")->toPlainText(), "juridic");
    EXPECT_EQ(the<widgets::DateBox>("ILDATA")->value(), QDate(2025, 1, 2));
    EXPECT_TRUE(the<widgets::DateBox>("PVRDATA")->isBlank());
    EXPECT_TRUE(the<QTabWidget>("PageControl1")->isTabVisible(1));
    // Written back as it came: the blank date stays blank.
    EXPECT_FALSE(form->request().aut.value("PVRDATA").toDate().isValid());
}

// Rows of earlier permits for the designer lookup.
struct DesignerTest : FormTest {
    // The base SetUp has to come first: it creates the tables that the rows are stored in and the
    // form that is cleared at the end.
    void SetUp() override
    {
        FormTest::SetUp();
        // The first two rows share a designer but differ in town and architect, and the first and
        // third share an architect but differ in designer. Each result of a lookup therefore tells
        // which row it was taken from.
        struct {
            const char* elab;
            const char* loc;
            const char* architect;
            const char* number;
        } const rows[] = {
            {"SC PROIECT SRL", "Alba Iulia", "POP DAN", "1001"},
            {"SC PROIECT SRL", "Sebes", "ANA MIRON", "2002"},   // alphabetically first architect
            {"SC ALT SRL", "Cugir", "POP DAN", "1003"},
        };
        for (const auto& r : rows) {
            requests::Request req;
            req.cereri = {{"SUBSEMN", "X"}, {"TIPCERE", "Autorizatie de construire"}};
            req.aut = {{"ELAB", r.elab}, {"LOCP", r.loc}, {"NRP", "5"}, {"ARHITECT", r.architect},
                       {"NRARHIT", r.number}, {"FILIALA", "Alba"}};
            addStored(req);
        }
        form->clearRequestForm();
    }
};

TEST_F(DesignerTest, ADesignerTypedInFullBringsTheAddressAndTheArchitect)
{
    // Wrapped in edit() because the lookup works only while the form is shown;
    // NoLookupWhileTheFormIsClosed checks the other case.
    ASSERT_TRUE(edit(true, [this] {
        QComboBox* elab = combo("Elab");
        // Gives the address something to lose, so that the empty box after the typed prefix proves
        // it was cleared.
        line("LocP")->setText("de sters");
        // Typed key by key: every prefix matches nobody and empties the address.
        QTest::keyClicks(elab, "SC PROIECT SR");
        EXPECT_EQ(textOf("LocP"), "");
        // This last letter completes the name. Two rows match, and the one whose architect sorts
        // first wins: ANA MIRON comes before POP DAN, so the town is Sebes and not Alba Iulia.
        QTest::keyClicks(elab, "L");
        EXPECT_EQ(textOf("LocP"), "Sebes");
        EXPECT_EQ(textOf("NrP"), "5");
        EXPECT_EQ(textOf("Arhitect"), "ANA MIRON");
        EXPECT_EQ(textOf("NrArhit"), "2002");
        EXPECT_EQ(textOf("JudetP"), combo("JudetP")->currentText());   // the county is not touched

        // Another case is another designer.
        elab->lineEdit()->clear();
        // The lower-case spelling matches no row, so the address is emptied again just as for a
        // prefix.
        QTest::keyClicks(elab, "sc proiect srl");
        EXPECT_EQ(textOf("LocP"), "");
        EXPECT_EQ(textOf("Arhitect"), "ANA MIRON");   // the architect stays

        // An architect typed in full brings the data of his first designer.
        QComboBox* architect = combo("Arhitect");
        // POP DAN stands under two designers. SC ALT SRL sorts before SC PROIECT SRL, so the
        // number is 1003 and not 1001, whatever the order in which the rows were stored.
        architect->lineEdit()->clear();
        QTest::keyClicks(architect, "POP DAN");
        EXPECT_EQ(textOf("NrArhit"), "1003");
        // One letter more makes a name nobody has, and the architect's number and branch are
        // emptied.
        QTest::keyClicks(architect, "X");
        EXPECT_EQ(textOf("NrArhit"), "");
        EXPECT_EQ(textOf("Filiala"), "");

        // Saving writes a sanitised designer back without looking him up again.
        elab->lineEdit()->clear();
        // Two blanks after SC, so the typed text matches no designer. Saving squeezes it to SC
        // PROIECT SRL, which does match; a lookup at that moment would replace the Aiud typed
        // below with Sebes.
        QTest::keyClicks(elab, "SC  PROIECT SRL");
        line("LocP")->setText("Aiud");
        line("Subsemn")->setText("A");
        save();
    }));
    EXPECT_EQ(textOf("Elab"), "SC PROIECT SRL");
    EXPECT_EQ(textOf("LocP"), "Aiud");
    // The list of designers offers each earlier one once.
    EXPECT_EQ(combo("Elab")->count(), 2);
}

TEST_F(DesignerTest, NoLookupWhileTheFormIsClosed)
{
    // The complete name of a known designer, which in an open form would bring Sebes into the town
    // box.
    QTest::keyClicks(combo("Elab"), "SC PROIECT SRL");
    EXPECT_EQ(textOf("LocP"), "");
}

TEST_F(FormTest, EnterAndTabMoveThroughTheBoxesInOrder)
{
    form->clearRequestForm();
    ASSERT_TRUE(edit(true, [this] {
        // Returns an empty string when nothing has the focus, so a lost focus gives a readable
        // mismatch instead of a crash.
        auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        form->activateWindow();
        // There is no focus widget until the window is active, so the focus checks have to wait
        // for this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        EXPECT_EQ(focused(), "TipCere");
        // The rows are not one continuous walk, as each sets its own starting point: after CNP1
        // comes Valab. The two ChitNr rows belong together: Enter keeps the clerk in that box and
        // Tab lets him out.
        struct {
            const char* from;
            Qt::Key key;
            const char* to;
        } const moves[] = {
            {"TipCere", Qt::Key_Return, "Statut"}, {"Statut", Qt::Key_Return, "NrCere"},
            {"NrCere", Qt::Key_Enter, "DataCere"}, {"DataCere", Qt::Key_Return, "Subsemn"},
            {"Subsemn", Qt::Key_Tab, "CNP1"},      {"CNP1", Qt::Key_Return, "RC"},
            {"Valab", Qt::Key_Return, "ChitNr"},   {"ChitNr", Qt::Key_Return, "ChitNr"},   // Enter stays
            {"ChitNr", Qt::Key_Tab, "Taxa"},       {"Taxa", Qt::Key_Return, "AutoCalcB"},
            {"Strada1", Qt::Key_Return, "Nr1"},    {"Email1", Qt::Key_Return, "Judet2"},
        };
        for (const auto& m : moves) {
            // Looked up as a plain QWidget because the table mixes lists, line boxes and a date
            // box. The key then goes to whatever widget took the focus, which may be an inner part
            // of the control.
            form->findChild<QWidget*>(QLatin1String(m.from))->setFocus();
            QTest::keyClick(QApplication::focusWidget(), m.key);
            EXPECT_EQ(focused(), QLatin1String(m.to)) << m.from;
        }
        // In a multi-line box Enter starts a line, Ctrl+Tab writes a tab and Tab moves on.
        auto* lucScop = the<QPlainTextEdit>("LucScop");
        lucScop->setFocus();
        QTest::keyClicks(lucScop, "a");
        QTest::keyClick(lucScop, Qt::Key_Return);
        QTest::keyClicks(lucScop, "b");
        // Tab alone leaves the box, so this is how a clerk gets a tab character into the text. The
        // next check expects it between b and c.
        QTest::keyClick(lucScop, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(lucScop, "c");
        EXPECT_EQ(lucScop->toPlainText(), "a\nb\tc");
        QTest::keyClick(lucScop, Qt::Key_Tab);
        EXPECT_EQ(focused(), "LbSpeedButton2");
        // A check box keeps the focus on Enter.
        combo("TipCere")->setCurrentIndex(2);
        the<QTabWidget>("PageControl1")->setCurrentIndex(2);
        the<QCheckBox>("X5")->setFocus();
        QTest::keyClick(the<QCheckBox>("X5"), Qt::Key_Return);
        EXPECT_EQ(focused(), "X5");
        // In a dialog Enter can press a default button. Had it done so here, the form would have
        // been saved or cancelled and closed.
        EXPECT_TRUE(form->isVisible());   // Enter pressed no button
        line("Subsemn")->setText("A");
        // Saves through the keyboard shortcut instead of save(), and is what closes the form and
        // makes edit() return true.
        QTest::keyClick(form.get(), Qt::Key_M, Qt::AltModifier);   // "&Memoreaza"
    }));
}

// Whether the whole of `w` shows in the visible part of its page.
bool inView(const QWidget* w)
{
    // Climbs from the control to the nearest scroll area around it; the loop ends as soon as one
    // is found or the parents run out.
    const QScrollArea* area = nullptr;
    for (const QWidget* p = w->parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<const QScrollArea*>(p);
    if (!area)
        return true; // the title and the buttons below the pages
    // The control's rectangle is moved into viewport coordinates, so the answer depends on the
    // current scroll position. The whole rectangle has to fit: a box with its bottom row of pixels
    // cut off counts as out of view.
    return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
}

QString focusedName()
{
    // With no focus widget the result is an empty string. When the focus is in the text part of a
    // list, the list's own name is returned, since that is the name the tests use.
    QWidget* w = QApplication::focusWidget();
    if (w && qobject_cast<QComboBox*>(w->parentWidget()))
        w = w->parentWidget(); // an editable list's box
    return w ? w->objectName() : QString();
}

TEST_F(FormTest, EveryPageFitsTheWindowAndTheFocusedControlIsAlwaysInView)
{
    form->clearRequestForm();
    ASSERT_TRUE(edit(true, [this] {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTabWidget* pages = the<QTabWidget>("PageControl1");
        EXPECT_EQ(form->size(), QSize(981, 720));
        // Worked out afresh on each call, because the set of shown pages changes with the type
        // picked just before.
        auto visiblePages = [&] {
            QList<int> shown;
            for (int i = 0; i < pages->count(); ++i)
                if (pages->isTabVisible(i))
                    shown << i;
            return shown;
        };
        // Types 0 and 2 cover all three pages; type 1 shows the same pages as type 0.
        for (int type : {0, 2}) {
            combo("TipCere")->setCurrentIndex(type);
            for (int page : visiblePages()) {
                pages->setCurrentIndex(page);
                auto* area = qobject_cast<QScrollArea*>(pages->currentWidget());
                ASSERT_NE(area, nullptr);
                // Lets the pending layout of the new page finish, so that scroll bars and
                // positions are those a clerk would see.
                QApplication::processEvents();
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << page;
                EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << page;
                // Controls hidden for the current type are skipped, and so are children that are
                // windows of their own, which are not laid out on the page.
                for (QWidget* w : area->widget()->findChildren<QWidget*>())
                    if (w->isVisibleTo(form.get()) && !w->isWindow()) {
                        EXPECT_TRUE(inView(w))
                            << page << " " << w->objectName().toStdString() << " " << w->metaObject()->className();
                    }
            }
        }
        // A window made smaller scrolls: Tab and Enter bring each control into view.
        form->resize(981, 400);
        QApplication::processEvents();
        for (int type : {0, 2}) {
            combo("TipCere")->setCurrentIndex(type);
            for (int page : visiblePages()) {
                pages->setCurrentIndex(page);
                // Two walks over each page: the first with Tab alone, the second with Enter
                // wherever Enter is expected to move on.
                for (bool enter : {false, true}) {
                    QWidget* first = nullptr;
                    for (QWidget* w : pages->currentWidget()->findChildren<QWidget*>())
                        if (!first && w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(form.get()))
                            first = w;
                    ASSERT_NE(first, nullptr);
                    first->setFocus();
                    QStringList visited;
                    // Enough steps to run through a page and reach the buttons below it, which the
                    // check for MemoBut after the loop requires. The count is fixed because the
                    // walk has no end of its own.
                    for (int step = 0; step < 150; ++step) {
                        QWidget* at = QApplication::focusWidget();
                        ASSERT_NE(at, nullptr);
                        // Enter where it moves on; Tab where it stays (lists, texts, buttons)
                        const bool moves =
                            enter && !qobject_cast<QPlainTextEdit*>(at) && !qobject_cast<QAbstractButton*>(at);
                        QTest::keyClick(at, moves ? Qt::Key_Return : Qt::Key_Tab);
                        // Some line boxes keep the focus on Enter, ChitNr for one. Tab then
                        // carries the walk on; without it the remaining steps would all stay in
                        // that box.
                        if (QApplication::focusWidget() == at)
                            QTest::keyClick(at, Qt::Key_Tab);
                        // Checked after every step, so the page has to scroll with the focus each
                        // time and not just end up in the right place.
                        EXPECT_TRUE(inView(QApplication::focusWidget())) << focusedName().toStdString();
                        visited << focusedName();
                    }
                    EXPECT_TRUE(visited.contains("MemoBut")) << page;
                }
            }
        }
        form->resize(981, 720);
        line("Subsemn")->setText("A");
        save();
    }));
}

TEST_F(FormTest, TabAndEnterLeaveADateBoxAndADateOutOfRangeKeepsIt)
{
    form->clearRequestForm();
    ASSERT_TRUE(edit(true, [this] {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        auto* date = the<widgets::DateBox>("DataCere");
        // The range starts at 1 January 1900, which is accepted while the day before is refused;
        // 31 December 2100 is still accepted and the year 5202 is not. A refused date keeps the
        // focus in the box, and an accepted one moves to the neighbour: Subsemn forwards, NrCere
        // backwards.
        struct {
            QDate value;
            Qt::Key key;
            const char* focusAfter;
        } const cases[] = {
            {QDate(2026, 4, 21), Qt::Key_Tab, "Subsemn"}, // not the month, then the year
            {QDate(2026, 4, 21), Qt::Key_Return, "Subsemn"},
            {QDate(2026, 4, 21), Qt::Key_Backtab, "NrCere"},
            {QDate(), Qt::Key_Tab, "Subsemn"}, // an empty box lets the clerk go
            {QDate(5202, 4, 21), Qt::Key_Tab, "DataCere"},
            {QDate(5202, 4, 21), Qt::Key_Return, "DataCere"},
            {QDate(1899, 12, 31), Qt::Key_Return, "DataCere"},
            {QDate(2100, 12, 31), Qt::Key_Return, "Subsemn"},
            {QDate(1900, 1, 1), Qt::Key_Tab, "Subsemn"},
        };
        for (const auto& c : cases) {
            // Emptied for each row, since the count below has to be that of this one key press.
            s.messages.balloons.clear();
            date->setValue(c.value);
            date->setFocus();
            QTest::keyClick(date, c.key);
            EXPECT_EQ(focusedName(), QLatin1String(c.focusAfter)) << c.value.toString().toStdString() << " " << c.key;
            // The table has no column for refusal: a row that expects the focus to stay in
            // DataCere is a refused one.
            const bool refused = QLatin1String(c.focusAfter) == QLatin1String("DataCere");
            // An ASSERT, because the checks that follow read the last balloon and need one to be
            // there.
            ASSERT_EQ(s.messages.balloons.size(), refused ? 1 : 0) << c.value.toString().toStdString();
            if (refused) {
                EXPECT_EQ(s.messages.lastBalloon(), widgets::DateBox::rangeMessage());
                EXPECT_EQ(s.messages.balloons.last().controlName, "DataCere");
            }
        }
        // A date out of range on another page is not saved either.
        date->setValue(kToday);
        // Setting the value from code is accepted even out of range, and the focus never enters
        // this box, so it is the save that has to find the date. It then brings up page 1 and puts
        // the focus on the box.
        the<widgets::DateBox>("PVRDATA")->setValue(QDate(2202, 1, 1));
        line("Subsemn")->setText("A");
        s.messages.balloons.clear();
        save();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(the<QTabWidget>("PageControl1")->currentIndex(), 1);
        EXPECT_EQ(focusedName(), "PVRDATA");
        EXPECT_EQ(s.messages.balloons.last().controlName, "PVRDATA");
        // A date within the range, so that the second save goes through, the form closes and
        // edit() returns true.
        the<widgets::DateBox>("PVRDATA")->setValue(QDate(2026, 1, 1));
        save();
    }));
}

TEST_F(FormTest, PageKeysGoOverTheShownPagesToTheirFirstFieldAndNeverReachAList)
{
    form->clearRequestForm();
    ASSERT_TRUE(edit(true, [this] {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTabWidget* pages = the<QTabWidget>("PageControl1");
        // The keys go round in a circle over the pages the type shows. For type 2 these are 0 and
        // 2: forwards from 0 leads to 2, forwards from 2 back to 0. For type 0 they are 0 and 1,
        // so Ctrl+PageUp on page 0 lands on 1.
        struct {
            int type;
            const char* from;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int page;
            const char* focusAfter;
        } const cases[] = {
            {2, "Statut", Qt::Key_Tab, Qt::ControlModifier, 2, "NrCert"}, // the permit page is hidden
            {2, "RegEc", Qt::Key_PageDown, Qt::ControlModifier, 0, "TipCere"}, // Ctrl+Tab writes a tab there
            {2, "Subsemn", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, "NrCert"},
            {2, "Statut", Qt::Key_PageDown, Qt::ControlModifier, 2, "NrCert"},
            {2, "FazaDU", Qt::Key_PageUp, Qt::ControlModifier, 0, "TipCere"},
            {0, "Statut", Qt::Key_Tab, Qt::ControlModifier, 1, "NrAut"},
            {0, "Groapa", Qt::Key_Tab, Qt::ControlModifier, 0, "TipCere"},
            {0, "TipCere", Qt::Key_PageUp, Qt::ControlModifier, 1, "NrAut"},
        };
        for (const auto& c : cases) {
            combo("TipCere")->setCurrentIndex(c.type);
            QWidget* from = form->findChild<QWidget*>(QLatin1String(c.from));
            // Finds the page a control is on by climbing three parents: the page's content widget,
            // the viewport, then the scroll area that is the tab itself. A control nested one
            // level deeper would not be found this way.
            pages->setCurrentIndex(pages->indexOf(from->parentWidget()->parentWidget()->parentWidget()));
            from->setFocus();
            // Remembered because a list with the focus answers the page keys by changing its
            // selection; Statut and FazaDU are both starting points in the table.
            const QString stateBefore = textOf("Statut");
            const QString phaseBefore = textOf("FazaDU");
            QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
            EXPECT_EQ(pages->currentIndex(), c.page) << c.from << " " << c.key;
            EXPECT_EQ(focusedName(), QLatin1String(c.focusAfter)) << c.from << " " << c.key;
            EXPECT_EQ(textOf("Statut"), stateBefore) << c.from; // the list never saw the key
            EXPECT_EQ(textOf("FazaDU"), phaseBefore) << c.from;
            EXPECT_EQ(textOf("TipCere"), requestTypes().at(c.type)) << c.from;
        }
        line("Subsemn")->setText("A");
        save();
    }));
}

TEST_F(FormTest, EscAsksBeforeDiscardingWhatWasTyped)
{
    form->clearRequestForm();
    // Unchanged: Esc closes at once.
    EXPECT_FALSE(edit(true, [this] { QTest::keyClick(form.get(), Qt::Key_Escape); }));
    // No question was asked, although clearing had filled many boxes with defaults: those do not
    // count as the clerk's input.
    EXPECT_TRUE(s.messages.messages.isEmpty());

    // The answers are used up in order. The first Esc gets No and the form stays open, the second
    // gets Yes and closes it.
    script(s.messages.answers, {msg::No, msg::Yes});
    EXPECT_FALSE(edit(true, [this] {
        line("Subsemn")->setText("POPESCU");
        QTest::keyClick(line("Subsemn"), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible()); // Nu: the typed name stays
        EXPECT_EQ(textOf("Subsemn"), "POPESCU");
        QTest::keyClick(line("Subsemn"), Qt::Key_Escape);
    }));
    // One question for each Esc, so the No did not switch off the question for the next attempt.
    ASSERT_EQ(s.messages.messages.size(), 2);
    EXPECT_EQ(s.messages.lastText(), "Renuntati la datele introduse?");
    EXPECT_EQ(s.messages.messages.last().kind, msg::Confirmation);
    // No is the default button, so a careless Enter on the question keeps the typed data.
    EXPECT_EQ(s.messages.messages.last().buttons, msg::Da | msg::Nu | msg::NuIsDefault);

    // A change loaded before the form is shown is not a change of the clerk's.
    form->clearRequestForm();
    // Set before edit() shows the form, the way a loaded request would fill it. What counts as a
    // change is measured from the moment the form is shown.
    line("Subsemn")->setText("IONESCU");
    s.messages.messages.clear();
    EXPECT_FALSE(edit(false, [this] { QTest::keyClick(form.get(), Qt::Key_Escape); }));
    // "&Renunt" is the clerk's own choice: no question.
    EXPECT_FALSE(edit(false, [this] {
        // A real change made in the open form; with Esc it would bring up the question, so the
        // silence checked below is due to the button.
        the<QCheckBox>("X5")->setChecked(true);
        QTest::mouseClick(the<QPushButton>("Button1"), Qt::LeftButton);
    }));
    EXPECT_TRUE(s.messages.messages.isEmpty());
}

TEST_F(FormTest, ACodeRefusedFromAnotherPageShowsItsPageAndFocusBeforeTheBalloon)
{
    form->clearRequestForm();
    EXPECT_FALSE(edit(false, [this] {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        line("Subsemn")->setText("A");
        // The check digit should be 5, so the code is refused. Its box is on the first page, while
        // the lines below bring the certificate page to the front and put the focus there.
        line("CNP1")->setText("1800101010018");
        combo("TipCere")->setCurrentIndex(2);
        the<QTabWidget>("PageControl1")->setCurrentIndex(2);
        the<QCheckBox>("X5")->setFocus();
        save();
        // All three have to hold for the clerk to see what is wrong: the page of the box is in
        // front, the box has the focus and it is scrolled into view.
        EXPECT_EQ(the<QTabWidget>("PageControl1")->currentIndex(), 0);
        EXPECT_EQ(focusedName(), "CNP1");
        EXPECT_TRUE(inView(line("CNP1")));
        ASSERT_EQ(s.messages.balloons.size(), 1);
        EXPECT_EQ(s.messages.lastBalloon(), "Codul introdus nu este un CNP sau CUI valid.");
        EXPECT_EQ(s.messages.balloons.last().controlName, "CNP1");
        // The refused save left the form open; closing it here lets edit() return false.
        form->reject();
    }));
}

TEST_F(FormTest, TheFeeButtonPutsTheComputedFee)
{
    // FeeDialog is built with this dialog and so has to be declared after it; locals are destroyed
    // in reverse order, so it also goes first.
    FeeSettingsDialog fees(s.program());
    FeeDialog feeDialog(s.program(), fees);
    s.windows.set(&feeDialog);
    form->clearRequestForm();
    // A fee different from the result, so the 8 expected below must have been put there by the
    // dialog.
    line("Taxa")->setText("3");
    // Armed before the click, because the click does not return until the fee dialog is closed.
    const ModalScript modal2 = whenModal([&](QWidget*) {
        feeDialog.findChild<QLineEdit*>("Sup")->setText("1200");
        QTest::mouseClick(feeDialog.findChild<QPushButton*>("MemoBut"), Qt::LeftButton);
    });
    QTest::mouseClick(the<QToolButton>("AutoCalcB"), Qt::LeftButton);
    EXPECT_EQ(textOf("Taxa"), "8");
    const ModalScript modal3 = whenModal([&](QWidget*) { feeDialog.reject(); });
    QTest::mouseClick(the<QToolButton>("AutoCalcB"), Qt::LeftButton);
    EXPECT_EQ(textOf("Taxa"), "8");   // cancelled: the fee stays
}

TEST_F(FormTest, RegimeTextsLoadInLineOrderWhateverTheOrderOnDisk)
{
    QStringList words;
    // The words come to 9×5 + 71×6 = 471 characters, and with 79 blanks between them to 550, long
    // enough to be split over several stored lines.
    for (int i = 1; i <= 80; ++i)
        words << QStringLiteral("rand%1").arg(i);
    const QString juridic = words.join(QLatin1Char(' '));   // five lines of REGIM
    const QString tehnic = words.mid(0, 30).join(QStringLiteral(" / "));
    requests::Request r;
    r.cereri = {{"SUBSEMN", "X"}, {"TIPCERE", "Certificat de urbanism"}};
    r.urb = {{"X2", false}};
    // Three different texts in one request, so lines that end up in the wrong box are noticed as
    // well as lines in the wrong order.
    r.regime = {{"REGJUR", juridic}, {"REGTEH", tehnic}, {"LUCSCOP", juridic.toUpper()}};
    const qint64 id = addStored(r);
    // Has to follow addStored, since it rearranges lines already written. The load further down
    // can then not rely on the order in which the rows lie in the table.
    shuffleRegimeLines(s.program());

    form->clearRequestForm();
    form->loadRequest(*store().load(id));
    EXPECT_EQ(the<QPlainTextEdit>("RegJur")->toPlainText(), juridic);
    EXPECT_EQ(the<QPlainTextEdit>("RegTeh")->toPlainText(), tehnic);
    EXPECT_EQ(the<QPlainTextEdit>("LucScop")->toPlainText(), juridic.toUpper());
    // No REGEC was stored, so this box has to stay empty and not pick up lines of the other texts.
    EXPECT_EQ(the<QPlainTextEdit>("RegEc")->toPlainText(), "");
}

TEST_F(FormTest, APickedRegimeTextReplacesTheBox)
{
    requests::Request earlier;
    earlier.cereri = {{"SUBSEMN", "X"}};
    earlier.urb = {{"X2", false}};
    earlier.regime = {{"REGEC", "Terenul este intravilan"}};
    // The one regime text in the tables, which is why the picker's button can be pressed further
    // down without choosing a row first.
    addStored(earlier);
    RegimePicker picker(s.program());
    s.windows.set(&picker);
    form->clearRequestForm();
    auto* box = the<QPlainTextEdit>("RegEc");
    // Text already in the box: leaving the picker by reject() has to keep it, and a picked text
    // has to replace it completely, not be added to it.
    box->setPlainText("de inlocuit");
    const ModalScript modal4 = whenModal([&](QWidget*) { picker.reject(); });
    QTest::mouseClick(the<QToolButton>("LbSpeedButton4"), Qt::LeftButton);
    EXPECT_EQ(box->toPlainText(), "de inlocuit");
    const ModalScript modal5 = whenModal([&](QWidget*) { QTest::mouseClick(picker.findChild<QPushButton*>("MemoBut"), Qt::LeftButton); });
    QTest::mouseClick(the<QToolButton>("LbSpeedButton4"), Qt::LeftButton);
    EXPECT_EQ(box->toPlainText(), "Terenul este intravilan");
}

TEST_F(FormTest, TheFeeDocumentsBoxHoldsTwoHundredStoredCharacters)
{
    auto* e = the<QPlainTextEdit>("E");
    e->setPlainText(QString(198, 'a'));
    // setPlainText leaves the cursor at the start, so without this the keys below would go in
    // front of the text.
    e->moveCursor(QTextCursor::End);
    QTest::keyClick(e, Qt::Key_Return);   // a line break is stored as two characters
    // The limit is counted as stored: 198 letters plus two for the line break make 200, so neither
    // of these letters fits and the result ends with the break.
    QTest::keyClicks(e, "bc");
    EXPECT_EQ(form->request().urb.value("E").toString(), QString(198, 'a') + "\r\n");
}

} // namespace
