/*
 * Drives the registry window through its own controls over a small set of known requests and
 * compares what the clerk would see: the rows, the current request, the counter, the filter line,
 * the buttons and the menu. Much of the work runs inside inRegistry, which opens the window, runs
 * a lambda and closes it, so state passes from one opening to the next only where the window
 * itself keeps it. The number searches add permits and certificates to the same five requests and
 * answer a modal dialog from a callback registered beforehand. The last test multiplies these
 * requests on a server. Expected rows, ids and counts follow from the rows inserted in SetUp.
 */
#include "registry/RegistryFixture.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/widgets/BandedGrid.h"
#include "support/PgServer.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QCompleter>
#include <QSet>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString AC = QStringLiteral("Autorizatie de construire");
const QString AD = QStringLiteral("Autorizatie de desfiintare");
const QString CU = QStringLiteral("Certificat de urbanism");

class Registry : public RegistryTest {
public:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // MARIUS is added before ELENA, so the operator list, which shows ELENA first, is seen to
        // be sorted and not in the order of entry.
        addUser(QStringLiteral("MARIUS"));
        addUser(QStringLiteral("ELENA"));
        // The dates rise with the ids, so date order is 1 to 5 and request 5 is the last row.
        // Requests 2, 3 and 4 stand on the edges of a year: 1 January 2017, 31 December 2017 and 1
        // January 2018. Request 3 alone has small letters in the applicant and an attached file.
        // Requests 4 and 5 hold the percent sign, the quotes, the apostrophe and the underscore
        // that the filter tests type.
        addRequests({
            {1, 10, QDate(2016, 3, 1), AC, "POPESCU ION", "Strada Mare", "CF 100", "ELENA", "0740111222", ""},
            {2, 11, QDate(2017, 1, 1), CU, "IONESCU ANA", "str. Morii", "CF 200/1", "MARIUS", "0212", ""},
            {3, 12, QDate(2017, 12, 31), AD, "Popa Dan", "STRADA MARE", "cf 300", "ELENA", "0740", "3.pdf"},
            {4, 13, QDate(2018, 1, 1), CU, "POPESCU MARIA", "Bd. 50% Unirii", "", "MARIUS", "", ""},
            {5, 14, QDate(2018, 6, 1), AC, "O'NEIL \"GIGI\"", "Str. \"Dorobanti\"_1", "", "ELENA", "", ""},
        });
    }
};

} // namespace

TEST_F(Registry, WindowAndControlsCarryTheirNamesAndCaptions)
{
    EXPECT_EQ(registry.objectName(), QStringLiteral("Evidente"));
    EXPECT_EQ(registry.windowTitle(), QStringLiteral("Permitra"));
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"CerereAddBut", "&Adauga cerere"},
                   {"CerereModiBut", "&Modifica cerere"},
                   {"CerereDelBut", "&Sterge cerere"},
                   {"ListBut", "&Listeaza"},
                   {"AddScanB", "Adauga"},
                   {"DelScanB", "Sterge"},
                   {"ViewScanB", "Arata"}};
    for (const auto& b : buttons) {
        auto* button = control<QPushButton>(b.name);
        // control() records a missing widget as a failure but still returns the null pointer; the
        // assert stops the test before the pointer is used.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QLatin1String(b.caption)) << b.name;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << b.name;
    }
    EXPECT_EQ(control<QToolButton>("NrSearch")->toolTip(), QStringLiteral("Cauta dupa numar C.U./A.C."));
    EXPECT_EQ(control<QToolButton>("NrSearch")->accessibleName(), QStringLiteral("Cauta dupa numar C.U./A.C."));
    for (const char* box : {"TipCere", "NrCereX", "AnulX", "SubsemnatX", "StradaX", "CartefX", "UtzC"})
        EXPECT_FALSE(control<QComboBox>(box)->accessibleName().isEmpty()) << box;

    auto* g = grid();
    ASSERT_NE(g, nullptr);
    const QStringList titles{"Subsemnatul", "Numar",  "Data intrarii", "Tip",
                             "Nr. act",     "Stare",  "Termen",        "Telefon",
                             "Localitatea", "Strada", "Nr.",           "Valabil. (luni)",
                             "Operator",    "Scopul"};
    // Asserted before the loop, which indexes titles by column.
    ASSERT_EQ(g->model()->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(g->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    // Columns are addressed by position here: 2 is "Data intrarii", 6 is "Termen" and 7 is
    // "Telefon". Moving a column means changing these numbers, the band limits below and the fixed
    // column numbers in other tests.
    EXPECT_EQ(g->columnAlignment(2), Qt::AlignHCenter);
    EXPECT_EQ(g->columnAlignment(6), Qt::AlignRight);
    EXPECT_EQ(g->columnAlignment(7), Qt::AlignRight);
    const QList<widgets::GridBand> bands = g->bandedHeader()->bands();
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands[0].caption, QStringLiteral("Cererea"));
    // A column under no band answers -1, as "Subsemnatul" and "Operator" do. The checks take the
    // two ends of each band: columns 1 to 7 are under "Cererea", 8 to 11 under "Lucrarea".
    EXPECT_EQ(g->bandedHeader()->bandOf(0), -1);
    EXPECT_EQ(g->bandedHeader()->bandOf(1), 0);
    EXPECT_EQ(g->bandedHeader()->bandOf(7), 0);
    EXPECT_EQ(bands[1].caption, QStringLiteral("Lucrarea"));
    EXPECT_EQ(g->bandedHeader()->bandOf(8), 1);
    EXPECT_EQ(g->bandedHeader()->bandOf(11), 1);
    EXPECT_EQ(g->bandedHeader()->bandOf(12), -1);
}

TEST_F(Registry, OpensOnEveryRequestInDateOrderWithTheLastOneCurrent)
{
    inRegistry([&] {
        EXPECT_EQ(listed(), (QStringList{"POPESCU ION", "IONESCU ANA", "Popa Dan", "POPESCU MARIA", "O'NEIL \"GIGI\""}));
        EXPECT_EQ(currentId(), 5);
        // Rows count from 0, so the fifth request is row 4.
        EXPECT_EQ(grid()->currentIndex().row(), 4);
        EXPECT_EQ(control<QLabel>("NumarCereri")->text(), QStringLiteral("5 cereri"));
        // Dates are shown as day, month and year with leading zeros: 1 March 2016 reads
        // 01.03.2016.
        EXPECT_EQ(cell(0, 2), QStringLiteral("01.03.2016"));
        EXPECT_EQ(control<QComboBox>("AnulX")->count(), 4);   // the "any" item and 2016, 2017, 2018
        // Item 0 is the entry for any operator, so the names start at 1.
        EXPECT_EQ(control<QComboBox>("UtzC")->itemText(1), QStringLiteral("ELENA"));
        EXPECT_EQ(control<QComboBox>("UtzC")->itemText(2), QStringLiteral("MARIUS"));
    });
}

// Each case opens the window anew, sets its filters and compares the rows left. Reopening drops
// the filters of the case before, apart from the type, which is put back by hand at the end of the
// loop.
TEST_F(Registry, FiltersNarrowTheListAndCombine)
{
    // The setter receives the test object as an argument, so the table can be built from lambdas
    // that capture nothing.
    struct Case {
        const char* name;
        std::function<void(Registry&)> set;
        QStringList expected;
    };
    const QStringList all{"POPESCU ION", "IONESCU ANA", "Popa Dan", "POPESCU MARIA", "O'NEIL \"GIGI\""};
    // The boxes match differently. The street is found anywhere and in any case: "mare" finds
    // "Strada Mare" and "STRADA MARE". The applicant is turned to capitals and matched from the
    // start of the stored text as it stands: "pop" finds both POPESCU but not "Popa Dan", and
    // "ESCU" finds nobody. A number that is not in the list, such as 99, does not filter at all.
    // The year 2017 takes in 1 January and 31 December but not 1 January 2018.
    const Case cases[] = {
        {"type", [](Registry& t) { t.choose("TipCere", AC); }, {"POPESCU ION", "O'NEIL \"GIGI\""}},
        {"street typed in lower case matches any stored case", [](Registry& t) { t.type("StradaX", "mare"); },
         {"POPESCU ION", "Popa Dan"}},
        {"type and street", [](Registry& t) { t.choose("TipCere", AD); t.type("StradaX", "MARE"); }, {"Popa Dan"}},
        {"type, street and land register",
         [](Registry& t) { t.choose("TipCere", AC); t.type("StradaX", "MARE"); t.type("CartefX", "cf 1"); }, {"POPESCU ION"}},
        {"land register upper-cased", [](Registry& t) { t.type("CartefX", "cf 3"); }, {"Popa Dan"}},
        {"applicant from the start, stored upper case only", [](Registry& t) { t.type("SubsemnatX", "pop"); },
         {"POPESCU ION", "POPESCU MARIA"}},
        {"applicant inside a name does not match", [](Registry& t) { t.type("SubsemnatX", "ESCU"); }, {}},
        {"number from the list", [](Registry& t) { t.type("NrCereX", "12"); }, {"Popa Dan"}},
        {"typed number that selects no item", [](Registry& t) { t.type("NrCereX", "99"); }, all},
        {"year bounds inclusive", [](Registry& t) { t.choose("AnulX", "2017"); }, {"IONESCU ANA", "Popa Dan"}},
        {"year and operator", [](Registry& t) { t.choose("AnulX", "2017"); t.choose("UtzC", "ELENA"); }, {"Popa Dan"}},
        {"year back to any", [](Registry& t) { t.choose("AnulX", "2017"); t.control<QComboBox>("AnulX")->setCurrentIndex(0); }, all},
        {"double quote in the street", [](Registry& t) { t.type("StradaX", "\"DOROBANTI\""); }, {"O'NEIL \"GIGI\""}},
        {"apostrophe in the applicant", [](Registry& t) { t.type("SubsemnatX", "O'NEIL \""); }, {"O'NEIL \"GIGI\""}},
        {"percent sign in the street", [](Registry& t) { t.type("StradaX", "50%"); }, {"POPESCU MARIA"}},
        {"underscore in the street matches one character", [](Registry& t) { t.type("StradaX", "\"_1"); }, {"O'NEIL \"GIGI\""}},
        {"blank street does not filter", [](Registry& t) { t.type("StradaX", "   "); }, all},
    };
    for (const Case& c : cases) {
        // The trace puts the name of the case into a failure message, since the cases share the
        // same expectations.
        SCOPED_TRACE(c.name);
        inRegistry([&] {
            c.set(*this);
            EXPECT_EQ(listed(), c.expected);
            EXPECT_EQ(control<QLabel>("NumarCereri")->text(), registry.countText());
            EXPECT_EQ(registry.requestCount(), c.expected.size());
            // An empty list has no current row, so there is nothing to compare. Otherwise the
            // newest request, the last row, is current.
            if (!c.expected.isEmpty())
                EXPECT_EQ(grid()->currentIndex().row(), c.expected.size() - 1) << "the last row is current";
        });
        // Reset the kept type for the next case.
        control<QComboBox>("TipCere")->setCurrentIndex(0);
    }
}

TEST_F(Registry, TitleClickSortsAscendingAndKeepsTheCurrentRequest)
{
    inRegistry([&] {
        // Starts from a row other than the last, so that keeping the current request can be told
        // from going to the end of the list.
        clickRow(1);   // IONESCU ANA, phone "0212"
        ASSERT_EQ(currentId(), 2);
        // The click goes to the header's viewport, the widget that receives the mouse events of an
        // item view. The point lies 10 pixels inside the section, off the border that would drag
        // its width.
        QTest::mouseClick(grid()->bandedHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid()->bandedHeader()->sectionViewportPosition(column("Telefon")) + 10, 30));
        // TEL1 as text, blanks first: "", "", "0212", "0740", "0740111222".
        EXPECT_EQ(listed(), (QStringList{"POPESCU MARIA", "O'NEIL \"GIGI\"", "IONESCU ANA", "Popa Dan", "POPESCU ION"}));
        EXPECT_EQ(currentId(), 2);
        // Request 2 stood in row 1 by date and stands in row 2 by telephone: the selection follows
        // the request, not the row number.
        EXPECT_EQ(grid()->currentIndex().row(), 2);
        // The order survives a filter; the filter survives a second sort.
        type("StradaX", "MARE");
        // By telephone "0740" comes before "0740111222", so request 3 precedes request 1; in date
        // order they would stand the other way round.
        EXPECT_EQ(listed(), (QStringList{"Popa Dan", "POPESCU ION"}));
        registry.sortByColumn(0);
        // Sorted by applicant, capitals come before small letters, so "POPESCU ION" precedes "Popa
        // Dan" although "a" comes before "E" in a dictionary.
        EXPECT_EQ(listed(), (QStringList{"POPESCU ION", "Popa Dan"}));
        EXPECT_EQ(control<QLabel>("NumarCereri")->text(), QStringLiteral("2 cereri"));
    });
    // A new opening is in date order again, with the street filter gone.
    inRegistry([&] { EXPECT_EQ(listed().first(), QStringLiteral("POPESCU ION")); EXPECT_EQ(listed().size(), 5); });
}

TEST_F(Registry, RowChangeEnablesTheButtonsAndNamesTheDocuments)
{
    // The menu is looked up before any opening, since the captions it starts with are checked as
    // well.
    auto* menu = control<QMenu>("Pop1");
    const auto captions = [&] {
        QStringList texts;
        for (const char* item : {"ListCert", "ListAviz", "ListPrel"})
            texts << menu->findChild<QAction*>(QLatin1String(item))->text();
        return texts;
    };
    // The starting captions differ from those set for a certificate, for instance "Certificat de
    // urbanism" against "Certificat de Urbanism". The later comparisons therefore show that the
    // row change really wrote them.
    EXPECT_EQ(captions(), (QStringList{"Certificat de urbanism", "Aviz Consiliu C.U.", "Cerere prelungire C.U."}));
    const QStringList ac{"Autorizatie de Constructie", "Aviz Consiliu A.C.", "Cerere de Prelungire A.C."};
    const QStringList ad{"Autorizatie de Desfiintare", "Aviz Consiliu A.D.", "Cerere de Prelungire A.D."};
    const QStringList cu{"Certificat de Urbanism", "Aviz Consiliu C.U.", "Cerere de Prelungire C.U."};
    // The sixth request has the latest date, so it becomes row 5. Its type is none of the three
    // that have captions of their own.
    addRequests({{6, 15, QDate(2019, 1, 1), "Cerere de alt fel", "ALTUL", "", "", "ELENA", "", ""}});
    inRegistry([&] {
        const auto enabled = [&](const char* name) { return control<QPushButton>(name)->isEnabled(); };
        struct Case {
            int row;
            QStringList captions;
            bool attached;
        };
        // The unknown type of row 5 keeps the captions of the row before.
        const Case cases[] = {{0, ac, false}, {2, ad, true}, {1, cu, false}, {5, cu, false}, {4, ac, false}};
        // The cases depend on their order within one opening. Row 5 is visited right after row 1,
        // a certificate, and so keeps the certificate captions; visited after row 2 it would show
        // those of a demolition permit.
        for (const Case& c : cases) {
            clickRow(c.row);
            EXPECT_EQ(grid()->currentIndex().row(), c.row);
            EXPECT_EQ(captions(), c.captions) << c.row;
            for (const char* b : {"CerereModiBut", "CerereDelBut", "ListBut", "AddScanB", "CerereAddBut"})
                EXPECT_TRUE(enabled(b)) << b;
            // Row 2 is request 3, the one with the file "3.pdf". Removing and showing an
            // attachment are possible there alone, while adding one is possible on all these rows.
            EXPECT_EQ(enabled("DelScanB"), c.attached) << c.row;
            EXPECT_EQ(enabled("ViewScanB"), c.attached) << c.row;
        }
        EXPECT_EQ(control<QPushButton>("ListBut")->menu(), menu);
        // No street holds this word, so the list becomes empty while the window stays open.
        type("StradaX", "NICIUNA");
        EXPECT_EQ(registry.requestCount(), 0);
        EXPECT_EQ(control<QLabel>("NumarCereri")->text(), QStringLiteral("0 cereri"));
        for (const char* b : {"CerereModiBut", "CerereDelBut", "ListBut", "AddScanB", "DelScanB", "ViewScanB"})
            EXPECT_FALSE(enabled(b)) << b;
        // Adding needs no current request, so it stays possible on an empty list.
        EXPECT_TRUE(enabled("CerereAddBut"));
        EXPECT_FALSE(registry.canChangeRequest());
        // Without a current request the id is 0 and a field reads as null; neither keeps the value
        // of the row shown before.
        EXPECT_EQ(registry.currentRequestId(), 0);
        EXPECT_TRUE(registry.currentField(QStringLiteral("SUBSEMN")).isNull());
    });
}

TEST_F(Registry, ClosingAndOpeningAgainKeepsOnlyTheType)
{
    // All seven filters are set, and request 2 meets every one of them, so the list still holds
    // one row. The next opening then has six filters to drop and one to keep.
    inRegistry([&] {
        choose("TipCere", CU);
        type("StradaX", "MORII");
        type("SubsemnatX", "IONESCU");
        type("CartefX", "CF");
        choose("AnulX", "2017");
        choose("UtzC", "MARIUS");
        type("NrCereX", "11");
        EXPECT_EQ(listed(), QStringList{"IONESCU ANA"});
        registry.sortByColumn(5);
    });
    inRegistry([&] {
        EXPECT_EQ(control<QComboBox>("TipCere")->currentText(), CU);
        for (const char* box : {"StradaX", "SubsemnatX", "CartefX", "NrCereX"})
            EXPECT_TRUE(control<QComboBox>(box)->currentText().isEmpty()) << box;
        EXPECT_EQ(control<QComboBox>("AnulX")->currentIndex(), 0);
        // The two entries for "any" are spelled differently: small letters and a space before the
        // last star for the year, capitals and no such space for the operator. Both begin with a
        // space.
        EXPECT_EQ(control<QComboBox>("AnulX")->currentText(), QStringLiteral(" * indiferent *"));
        EXPECT_EQ(control<QComboBox>("UtzC")->currentText(), QStringLiteral(" * INDIFERENT*"));
        EXPECT_EQ(listed(), (QStringList{"IONESCU ANA", "POPESCU MARIA"}));   // both certificates, by date
        // The kept type leaves requests 2 and 4, and the newer one is current.
        EXPECT_EQ(currentId(), 4);
    });
}

TEST_F(Registry, EnterInAFilterBoxMovesToTheNextAndEscClosesTheWindow)
{
    inRegistry([&] {
        auto* street = control<QComboBox>("StradaX");
        street->setFocus();
        // Keys go to the line edit inside the editable box, but the focus is asked of the box
        // itself: QComboBox makes itself the focus proxy of its line edit.
        QTest::keyClick(street->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(registry.focusWidget(), control<QComboBox>("CartefX"));
        auto* type = control<QComboBox>("TipCere");
        type->setFocus();
        QTest::keyClick(type, Qt::Key_Return);
        // After the type comes the tool button of the number search, which stands in the focus
        // chain between the filters.
        EXPECT_EQ(registry.focusWidget(), control<QToolButton>("NrSearch"));
        EXPECT_TRUE(registry.isVisible());
        // The grid is outside the filter boxes, so one Esc there closes the window.
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Escape);
        EXPECT_FALSE(registry.isVisible());
    });
}

// Esc in a filter box undoes one thing at a time: the open list, then the
// text of the box, then leaves the box for the list of requests; it closes
// the window only from outside the filter boxes.
TEST_F(Registry, EscClosesTheListThenClearsTheBoxAndClosesOnlyFromTheGrid)
{
    inRegistry([&] {
        auto* street = control<QComboBox>("StradaX");
        type("StradaX", "STR");
        QAbstractItemView* popup = street->completer()->popup();
        // The list of suggestions may open only after events have run, so the test waits for it;
        // an Esc sent earlier would clear the text instead of closing the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
        QTest::keyClick(street->lineEdit(), Qt::Key_Escape);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(street->currentText(), QStringLiteral("STR"));
        // The first Esc closed the list and left the filter alone. "STR" is in four of the five
        // streets, all but "Bd. 50% Unirii".
        EXPECT_EQ(registry.requestCount(), 4);
        QTest::keyClick(street->lineEdit(), Qt::Key_Escape);
        EXPECT_TRUE(street->currentText().isEmpty());
        EXPECT_EQ(registry.requestCount(), 5);
        EXPECT_TRUE(registry.isVisible());
        // The third Esc finds the list closed and the text empty, so all that is left is to hand
        // the focus to the grid.
        QTest::keyClick(street->lineEdit(), Qt::Key_Escape);
        EXPECT_EQ(registry.focusWidget(), grid());
        EXPECT_TRUE(registry.isVisible());

        // A fixed list goes back to its "any" item; a button hands Esc to the grid.
        choose("AnulX", "2017");
        auto* year = control<QComboBox>("AnulX");
        year->setFocus();
        QTest::keyClick(year, Qt::Key_Escape);
        EXPECT_EQ(year->currentIndex(), 0);
        EXPECT_TRUE(registry.isVisible());
        // With the year back at its "any" item the box has nothing more to undo, and Esc goes to
        // the grid as it does from an empty text box.
        QTest::keyClick(year, Qt::Key_Escape);
        EXPECT_EQ(registry.focusWidget(), grid());
        QTest::keyClick(grid(), Qt::Key_Escape);
        EXPECT_FALSE(registry.isVisible());
    });
}

TEST_F(Registry, TheFilterLineNamesEveryFilterAndCtrlBackspaceClearsThem)
{
    inRegistry([&] {
        EXPECT_EQ(control<QLabel>("FiltreText")->text(), QStringLiteral("Filtre: niciunul"));
        // With no filter set there is nothing to clear, so the button is disabled.
        EXPECT_FALSE(control<QPushButton>("StergeFiltre")->isEnabled());
        choose("TipCere", CU);
        type("SubsemnatX", "POPESCU");
        choose("AnulX", "2018");
        // The line has an order of its own: type, year, applicant, although the applicant was set
        // before the year.
        EXPECT_EQ(control<QLabel>("FiltreText")->text(),
                  QStringLiteral("Filtre: Certificat de urbanism \u00B7 Anul 2018 \u00B7 Subsemnat POPESCU"));
        EXPECT_EQ(listed(), QStringList{"POPESCU MARIA"});
        auto* clear = control<QPushButton>("StergeFiltre");
        EXPECT_EQ(clear->text(), QStringLiteral("Sterge filtrele (Ctrl+Backspace)"));
        EXPECT_TRUE(clear->isEnabled());
        // From a text box too, where the keys would delete a word.
        auto* applicant = control<QComboBox>("SubsemnatX");
        applicant->setFocus();
        QTest::keyClick(applicant->lineEdit(), Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(registry.requestCount(), 5);
        // Request 4 was the single row shown. With five rows back the last one is request 5, so
        // staying on 4 shows that clearing does not jump to the end.
        EXPECT_EQ(currentId(), 4) << "the request the clerk was on stays current";
        // Clearing takes the type away too, unlike closing the window, which keeps it.
        EXPECT_EQ(control<QComboBox>("TipCere")->currentIndex(), 0);
        EXPECT_EQ(control<QLabel>("FiltreText")->text(), QStringLiteral("Filtre: niciunul"));
        // And from the grid, by the window's shortcut.
        type("StradaX", "MARE");
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(registry.requestCount(), 5);
    });
}

TEST_F(Registry, NamesAreTheCaptionsAndTheCountIsCopiedNotTabbedTo)
{
    inRegistry([&] {
        auto* count = control<QLabel>("NumarCereri");
        // The accessible name is the counter's own text and has to change with it, as the check
        // after the filter shows.
        EXPECT_EQ(count->accessibleName(), QStringLiteral("5 cereri"));
        type("StradaX", "MARE");
        EXPECT_EQ(count->accessibleName(), QStringLiteral("2 cereri"));
        // Tab passes the counter by; its text is copied through the action below instead.
        EXPECT_EQ(count->focusPolicy(), Qt::NoFocus);
        const QList<QAction*> actions = count->actions();
        // Asserted because the first action is used next.
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Copiaza"));
        actions[0]->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2 cereri"));
        // Every button is named by its caption, the hint describes it.
        for (QPushButton* b : registry.findChildren<QPushButton*>())
            EXPECT_EQ(b->accessibleName(), b->text().remove('&')) << b->objectName().toStdString();
        // The caption "Adauga" alone does not say what is added; the description does.
        EXPECT_EQ(control<QPushButton>("AddScanB")->accessibleDescription(), QStringLiteral("Adauga atasament"));
        // Each filter label has its own key, none taken by a button.
        QSet<QChar> keys;
        QStringList captions;
        // The labels are taken from the filter group alone, the buttons from the whole window, so
        // a key shared between a label and a button is found as well.
        for (QLabel* l : control<QGroupBox>("GroupBox1")->findChildren<QLabel*>())
            captions << l->text();
        for (QPushButton* b : registry.findChildren<QPushButton*>())
            captions << b->text();
        for (const QString& c : captions) {
            // The key is the letter after the ampersand, compared in small letters: "&Adauga
            // cerere" gives "a". Captions without an ampersand have no key and are passed over.
            const int at = c.indexOf('&');
            if (at < 0)
                continue;
            EXPECT_FALSE(keys.contains(c[at + 1].toLower())) << c.toStdString();
            keys.insert(c[at + 1].toLower());
        }
        EXPECT_GE(keys.size(), 11); // seven filters, three request buttons and "Listeaza"
    });
}

TEST_F(Registry, ColumnsFitTheirTitlesTheWindowAndTheClerksWidths)
{
    inRegistry([&] {
        auto* g = grid();
        registry.resize(1600, 700);
        // Lets the waiting resize and layout events run; without it the old widths would be
        // measured.
        QTest::qWait(0);
        QFont bold = g->bandedHeader()->font();
        // The titles are measured in bold, which is wider than the normal face, so a column that
        // fits this width has room for its title either way.
        bold.setBold(true);
        const QFontMetrics titles(bold);
        int total = 0;
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GT(g->columnWidth(c), titles.horizontalAdvance(title)) << title.toStdString();
            total += g->columnWidth(c);
        }
        EXPECT_GT(g->columnWidth(column("Data intrarii")), g->fontMetrics().horizontalAdvance("00.00.0000"));
        // The widths add up to exactly the visible width: no gap at the right and nothing to
        // scroll to.
        EXPECT_EQ(total, g->viewport()->width()) << "the applicant and the purpose take what is left";
        const int applicant = g->columnWidth(0);
        registry.resize(1700, 700);
        QTest::qWait(0);
        int wider = 0;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            wider += g->columnWidth(c);
        EXPECT_EQ(wider, g->viewport()->width());
        // The window grew by 100 pixels, and at least a part of that goes to the applicant.
        EXPECT_GT(g->columnWidth(0), applicant);
        // A width the clerk drags is kept for this workstation.
        g->bandedHeader()->resizeSection(column("Strada"), 333);
    });
    // The width is kept under the field name STRADA2, not under the title "Strada" or the column's
    // position.
    EXPECT_TRUE(s.program().settings().readWorkstationSetting("LatimiColoaneEvidenta").contains("STRADA2=333"));
    // A second window over the same program: it shares no state with the first one, so the 333 can
    // reach it only through the stored setting.
    RegistryWindow again(s.program(), townHall);
    again.openList();
    again.show();
    auto* g = again.findChild<widgets::BandedGrid*>(QStringLiteral("SMDBGrid3"));
    // column() looks the title up in the grid of the fixture's own window; both windows have their
    // columns in the same order.
    EXPECT_EQ(g->columnWidth(column("Strada")), 333);
}

TEST_F(Registry, KeystrokesDuringAPassCostOneMorePass)
{
    inRegistry([&] {
        int passes = 0;
        // Counts the passes by the signal the window sends when it has filtered.
        QObject::connect(&registry, &RegistryWindow::filtered, &registry, [&] { ++passes; });
        auto* street = control<QComboBox>("StradaX");
        street->setFocus();
        // Four keystrokes waiting at once: the first one's pass sees the other
        // three arrive and runs once more, with the whole text.
        for (QChar c : QStringLiteral("mare"))
            QCoreApplication::postEvent(street->lineEdit(), new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        // The four key events were posted, not sent, so they are all in the queue when this call
        // begins to deliver them.
        QCoreApplication::processEvents();
        // The letters were typed small; the box turns them into capitals.
        EXPECT_EQ(street->currentText(), QStringLiteral("MARE"));
        // Two passes and not four: one begun by the first letter and one for all that arrived in
        // the meantime.
        EXPECT_EQ(passes, 2);
        EXPECT_EQ(listed(), (QStringList{"POPESCU ION", "Popa Dan"}));
    });
}

// A reload whose value lists the engine cannot read ends at the error; the
// filters are not left held by it.
TEST_F(Registry, AFailedReloadLeavesTheFiltersWorking)
{
    inRegistry([&] {
        const QString cereri = tableFile(s.program(), "Cereri");
        // Moving the table's file away makes the reading of the lists fail. Asserted, since the
        // test proves nothing if the file is still in place.
        ASSERT_TRUE(QFile::rename(cereri, cereri + ".away"));
        EXPECT_THROW(registry.reloadRegistry(), os::Failure);
        // The file comes back before the filter is used: what is checked is that the filters
        // answer again, not that they can do without the table.
        ASSERT_TRUE(QFile::rename(cereri + ".away", cereri));
        type("StradaX", "MARE");
        EXPECT_EQ(listed(), (QStringList{"POPESCU ION", "Popa Dan"}));
    });
}

TEST_F(Registry, ReloadAfterAWriteShowsNewValuesAndGoesToTheRequest)
{
    inRegistry([&] {
        choose("TipCere", AC);
        type("StradaX", "MARE");
        // The new request passes the type filter but not the street filter, and its date puts it
        // before all others.
        addRequests({{7, 20, QDate(2015, 5, 5), AC, "NOU VENIT", "Ulita Noua", "CF 9", "ELENA", "", ""}});
        registry.reloadRegistry(7);
        EXPECT_EQ(control<QComboBox>("TipCere")->currentText(), AC);
        // The street filter would hide request 7, so it is gone; the type, which request 7 meets,
        // stays.
        EXPECT_TRUE(control<QComboBox>("StradaX")->currentText().isEmpty());
        // The value lists were read again: the new street is offered, in capitals although it is
        // stored as "Ulita Noua", and so is the new year 2015.
        EXPECT_GE(control<QComboBox>("StradaX")->findText(QStringLiteral("ULITA NOUA")), 0);
        EXPECT_GE(control<QComboBox>("AnulX")->findText(QStringLiteral("2015")), 0);
        EXPECT_EQ(listed(), (QStringList{"NOU VENIT", "POPESCU ION", "O'NEIL \"GIGI\""}));
        EXPECT_EQ(currentId(), 7);
        // The request asked for is in the first row, so this is not the usual move to the last
        // one.
        EXPECT_EQ(grid()->currentIndex().row(), 0);
        // Without an id the reload ends on the last row, request 5 of 2018.
        registry.reloadRegistry();
        EXPECT_EQ(currentId(), 5);
        EXPECT_EQ(control<QLabel>("NumarCereri")->text(), QStringLiteral("3 cereri"));
    });
}

namespace {

// Requests 1..5 of the fixture, with their acts: permits numbered "7" for
// the building permit 1 (2016) and the demolition permit 3 (2017), "8" for
// 5; certificates numbered 15 for 2 (2017) and 4 (2018), none for the rest.
class NumberSearch : public Registry {
public:
    void SetUp() override
    {
        Registry::SetUp();
        // Requests 2 and 4 have a permit row too, but with a blank number and no date, as 1, 3 and
        // 5 have a certificate row. The base class has to run first, because these rows belong to
        // the requests it adds.
        addPermits({{1, "7", QDate(2016, 4, 1)}, {3, "7", QDate(2017, 12, 31)}, {5, "8", QDate(2018, 7, 1)},
                    {2, "", {}}, {4, "", {}}});
        addCertificates({{2, "15", QDate(2017, 2, 1)}, {4, "15", QDate(2018, 1, 1)}, {1, "", {}}, {3, "", {}}, {5, "", {}}});
    }
    // Runs the search from inside the registry with the dialog filled in.
    void search(const QString& type, const QString& number, const QString& year, bool cancel = false)
    {
        // The answer is registered first: searchByNumber opens a modal dialog and does not return
        // until that is closed.
        answer(type, number, year, cancel);
        registry.searchByNumber();
    }
    // Fills the dialog in when it is shown next.
    void answer(const QString& type, const QString& number, const QString& year, bool cancel = false)
    {
        // Captured by value, because the callback runs after answer() has returned and its
        // parameters are gone.
        whenShown(QStringLiteral("NrSearchF"), [=](QWidget* d) {
            auto* types = d->findChild<QComboBox*>(QStringLiteral("TipCere"));
            types->setCurrentIndex(types->findText(type));
            auto* nr = d->findChild<QLineEdit*>(QStringLiteral("NrCerere"));
            EXPECT_TRUE(nr->text().isEmpty()) << "the number box is emptied at every opening";
            EXPECT_EQ(d->focusWidget(), nr);
            QTest::keyClicks(nr, number);
            auto* an = d->findChild<QLineEdit*>(QStringLiteral("AnCerere"));
            // The year box still holds the year of the search before, so its text is selected and
            // the typed year replaces it.
            an->selectAll();
            QTest::keyClicks(an, year);
            // "MemoBut" starts the search and "Button1" cancels it.
            d->findChild<QPushButton*>(QLatin1String(cancel ? "Button1" : "MemoBut"))->click();
        });
    }
};

} // namespace

TEST_F(NumberSearch, FindsTheNewestRequestOfAnActAndSetsTheFilters)
{
    struct Case {
        const char* name;
        QString type, number, year;
        qint64 found;
        QString applicant; // what the applicant box then holds
        QStringList listed;
    };
    const QString gigi = "O'NEIL \"GIGI\"";
    // Both permit types search the same numbers: "7" in any year finds requests 1 and 3, and the
    // higher id wins. The year 1900 is itself outside the range, so the permit of 2017 is still
    // found. Certificate number 0 matches the blank ones of requests 1, 3 and 5, and 5 is the
    // newest.
    const Case cases[] = {
        {"certificate in any year: the highest id", CU, "15", "0", 4, "POPESCU MARIA", {"POPESCU MARIA"}},
        {"certificate in its year", CU, "15", "2017", 2, "IONESCU ANA", {"IONESCU ANA"}},
        // The demolition permit 3 answers a search for building permits: the
        // type filter follows the request found. Its applicant is stored in
        // small letters, which the capitals of the box would not find: the
        // box stays empty rather than hide the request.
        {"a permit number finds demolition permits too", AC, "7", "0", 3, "", {"Popa Dan"}},
        {"permit year bound: 31 December is inside", AD, "7", "2017", 3, "", {"Popa Dan"}},
        {"a year outside 1900..3000 searches every year", AC, "7", "1900", 3, "", {"Popa Dan"}},
        {"building permit", AD, "8", "2018", 5, gigi, {gigi}},
        {"certificate number 0: the newest without a number", CU, "0", "0", 5, gigi, {gigi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inRegistry([&] {
            // These two filters together leave no row: "MORII" fits request 2 alone and 2016 fits
            // request 1 alone. The search has to find its act in spite of them and clear them
            // both.
            type("StradaX", "MORII");
            choose("AnulX", "2016");
            search(c.type, c.number, c.year);
            EXPECT_EQ(currentId(), c.found);
            // The type box shows the type of the request found, not the one chosen in the dialog:
            // a search for building permit 7 leaves it on demolition permits.
            EXPECT_EQ(control<QComboBox>("TipCere")->currentText(), registry.currentField("TIPCERE").asString());
            EXPECT_TRUE(control<QComboBox>("StradaX")->currentText().isEmpty());
            EXPECT_EQ(control<QComboBox>("AnulX")->currentIndex(), 0);
            // The applicant's box narrows the list to what it says.
            EXPECT_EQ(control<QComboBox>("SubsemnatX")->currentText(), c.applicant);
            EXPECT_EQ(listed(), c.listed);
            EXPECT_TRUE(registry.filterLineText().contains(registry.currentField("TIPCERE").asString()));
            // A search that finds its act shows no message.
            EXPECT_TRUE(s.messages.messages.isEmpty());
        });
        // The type outlives the closing of the window and would narrow the next case.
        control<QComboBox>("TipCere")->setCurrentIndex(0);
    }
}

// The act is found, but the engine cannot read the request's row: the
// search ends with the error box, and the filters work on as before.
TEST_F(NumberSearch, AnEngineErrorEndsTheSearchAndTheFiltersGoOn)
{
    inRegistry([&] {
        const QString cereri = tableFile(s.program(), "Cereri");
        ASSERT_TRUE(QFile::rename(cereri, cereri + ".away"));
        answer(CU, "15", "0");
        // The search is started by its button, as a clerk would; the failure then arrives as an
        // error box and not as an exception in the test.
        control<QToolButton>("NrSearch")->click();
        // The file is put back before the expectations, so a failed assert cannot leave the table
        // missing.
        ASSERT_TRUE(QFile::rename(cereri + ".away", cereri));
        ASSERT_EQ(s.messages.errors.size(), 1);
        EXPECT_TRUE(s.messages.errors[0].contains("Cereri", Qt::CaseInsensitive)) << s.messages.errors[0].toStdString();
        EXPECT_TRUE(registry.isVisible());
        type("StradaX", "MARE");
        EXPECT_EQ(listed(), (QStringList{"POPESCU ION", "Popa Dan"}));
    });
}

TEST_F(NumberSearch, NoMatchCancelAndAHidingFilter)
{
    inRegistry([&] {
        type("StradaX", "MARE");
        // No certificate has the number 99. The clerk gets one message that names the type and the
        // number, and the filters set before stay as they were.
        search(CU, "99", "2017");
        ASSERT_EQ(s.messages.messages.size(), 1);
        const RecordedMessage& m = s.messages.messages.first();
        EXPECT_EQ(m.title, QStringLiteral("Cautare dupa Numar"));
        EXPECT_EQ(m.text, QStringLiteral("Certificat de urbanism Nr.99 NU EXISTA!"));
        EXPECT_EQ(m.kind, msg::Error);
        EXPECT_EQ(m.buttons, msg::OK);
        EXPECT_EQ(listed(), (QStringList{"POPESCU ION", "Popa Dan"})) << "the list is untouched";
        EXPECT_EQ(control<QComboBox>("StradaX")->currentText(), QStringLiteral("MARE"));

        // Permit 7 exists, so without the cancel this search would have changed the street filter.
        search(AC, "7", "0", true);
        EXPECT_EQ(s.messages.messages.size(), 1);
        EXPECT_EQ(control<QComboBox>("StradaX")->currentText(), QStringLiteral("MARE"));

        // The kept land-register filter hides request 5: it goes, and the
        // line above the list says so; the applicant then narrows the list.
        type("CartefX", "CF");
        search(AC, "8", "0");
        EXPECT_TRUE(control<QComboBox>("CartefX")->currentText().isEmpty());
        EXPECT_EQ(listed(), QStringList{"O'NEIL \"GIGI\""});
        EXPECT_EQ(currentId(), 5);
        // The street "MARE" would hide request 5 as well and is cleared too, but the note names
        // the land register alone. After the note the line goes on with the filters now in force.
        EXPECT_EQ(registry.filterLineText().toStdString(),
                  QStringLiteral("Filtre sterse ca sa apara cererea nr. 14/2018: Carte func./Nr.cad. Filtre: "
                                 "Autorizatie de construire \u00B7 Subsemnat O'NEIL \"GIGI\"")
                      .toStdString());
        EXPECT_EQ(s.messages.messages.size(), 1);
        // So does a kept operator; a filter that lets the request through stays.
        choose("UtzC", "MARIUS");
        EXPECT_FALSE(registry.filterLineText().startsWith("Filtre sterse"))
            << "the clerk's own change forgets the note";
        type("StradaX", "MARE");
        // In any year permit 7 belongs to request 3, whose operator is ELENA, so the filter on
        // MARIUS has to go.
        search(AC, "7", "0");
        EXPECT_EQ(control<QComboBox>("UtzC")->currentIndex(), 0);
        // The applicant box stays empty for a name stored in small letters; the type and the
        // street leave this one row by themselves.
        EXPECT_EQ(listed(), QStringList{"Popa Dan"});
        EXPECT_EQ(currentId(), 3);
        EXPECT_TRUE(registry.filterLineText().startsWith("Filtre sterse ca sa apara cererea nr. 12/2017: Operator."));
        EXPECT_EQ(s.messages.messages.size(), 1);
        // Leaves a known type and year behind for the checks after the window has closed.
        search(CU, "15", "2017");
    });
    // The dialog keeps the type and the year for the run.
    EXPECT_EQ(numberSearch.typeText(), CU);
    EXPECT_EQ(numberSearch.year(), 2017);
    whenShown(QStringLiteral("NrSearchF"), [&](QWidget* d) {
        EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("TipCere"))->currentText(), CU);
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("AnCerere"))->text(), QStringLiteral("2017"));
        EXPECT_TRUE(d->findChild<QLineEdit*>(QStringLiteral("NrCerere"))->text().isEmpty());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Opened directly, without the registry. Esc ends the dialog, and -1 reports that no search
    // was made.
    EXPECT_EQ(numberSearch.findByNumber(), -1);
}

TEST_F(Registry, EnterAndDoubleClickOnARowPressModifyOnlyWhenItIsEnabled)
{
    // Another clerk's request: the modify operation answers with its refusal,
    // which shows that the grid reached it.
    s.program().currentUser = QStringLiteral("MARIUS");
    inRegistry([&] {
        clickRow(0);
        ASSERT_EQ(registry.currentField("UTZ").asString(), QStringLiteral("ELENA"));
        QTest::keyClick(grid(), Qt::Key_Return);
        // The refusal is a balloon at the modify button. One balloon after one key press means
        // that Enter started the operation once.
        ASSERT_EQ(s.messages.balloons.size(), 1);
        EXPECT_EQ(s.messages.balloons.last().controlName, QStringLiteral("CerereModiBut"));
        const QModelIndex first = grid()->model()->index(0, 0);
        // Positions inside a cell count from the viewport, so the double click is sent there and
        // not to the grid.
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(first).center());
        EXPECT_EQ(s.messages.balloons.size(), 2);
        // An empty list disables the modify button, so Enter has nothing to press and the number
        // of balloons stays at two.
        type("StradaX", "NICIUNA");
        QTest::keyClick(grid(), Qt::Key_Return);
        EXPECT_EQ(s.messages.balloons.size(), 2) << "an empty list does nothing";
    });
}

// A request with several act rows shows the number of its last row that
// holds one, wherever its rows stand in the table; a request read again after
// a write shows what it holds now.
TEST_F(NumberSearch, TheActNumberOfSeveralRowsIsTheLastOneGiven)
{
    // These rows come after those of SetUp. Request 5 goes from "8" to "9". Request 1 gets "0" and
    // a blank, which do not count as numbers, and keeps "7". No request has the id 99, so its "3"
    // must not show up anywhere.
    addPermits({{5, "9", {}}, {1, "0", {}}, {99, "3", {}}, {1, " ", {}}});
    // The same holds for certificates: the "0" leaves request 4 at 15, while request 2 goes from
    // 15 to 16.
    addCertificates({{4, "0", {}}, {2, "16", {}}});
    const auto acts = [&] {
        QStringList shown;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            shown << cell(r, column("Nr. act"));
        return shown;
    };
    inRegistry([&] {
        // In date order: 1 AC, 2 CU, 3 AD, 4 CU, 5 AC.
        EXPECT_EQ(acts(), (QStringList{"7", "16", "7", "15", "9"}));
        // Permit numbers are text, so one with a slash and a letter is shown as it stands.
        addPermits({{3, "12/B", {}}});
        registry.reloadRegistry(3);
        EXPECT_EQ(acts(), (QStringList{"7", "16", "12/B", "15", "9"}));
    });
}

// The counter reads the act of each request beside it: the permit number of
// a permit, the certificate number of a certificate, nothing where none was
// given (a certificate left without a number reads as 0).
TEST_F(NumberSearch, TheActNumberColumnShowsThePermitOrTheCertificate)
{
    inRegistry([&] {
        // In date order: 1 AC, 2 CU, 3 AD, 4 CU, 5 AC.
        QStringList acts;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            acts << cell(r, column("Nr. act"));
        EXPECT_EQ(acts, (QStringList{"7", "15", "7", "15", "8"}));
        // Sorting by it is no field of the list: the order stays.
        registry.sortByColumn(column("Nr. act"));
        // Request 5 was current from the opening on and stays so.
        EXPECT_EQ(currentId(), 5);

        // The document menu is read by its title and its items.
        QMenu* menu = control<QPushButton>("ListBut")->menu();
        // popup() returns at once, unlike exec(), so the test can read the open menu and hide it
        // again.
        menu->popup(QPoint(0, 0));
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("Listeaza"));
        // The three documents of the type, a separator, the registration slip.
        ASSERT_EQ(tree->childCount(), 5);
        EXPECT_EQ(tree->child(0)->text(QAccessible::Name), QStringLiteral("Autorizatie de Constructie"));
        EXPECT_EQ(tree->child(4)->text(QAccessible::Name), QStringLiteral("Dovada inregistrare"));
        menu->hide();
    });
}

// Tables that had settled when an opening read them give a later opening
// the same value lists and act numbers without a new reading; any change of
// a table, by another workstation too, makes the next opening read it again.
TEST_F(NumberSearch, AnOpeningReadsTheListsAgainOnlyAfterATableChanged)
{
    // Set before the first opening, so that it holds for all three.
    registry.setSearchTrustWindow(0);
    // The files' times put back as if nothing had changed.
    const auto settle = [&] {
        // An hour is long enough for the tables to count as settled.
        const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
        for (const char* table : {"Cereri", "Aut", "Urb"}) {
            QFile f(tableFile(s.program(), QLatin1String(table)));
            // setFileTime() works on an open file only. The assert returns from the lambda, which
            // is why the lambda must not return a value.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(hourAgo, QFileDevice::FileModificationTime));
        }
    };
    const auto streets = [&] {
        QStringList all;
        auto* box = control<QComboBox>("StradaX");
        for (int i = 0; i < box->count(); ++i)
            all << box->itemText(i);
        return all;
    };
    settle();
    QStringList before;
    inRegistry([&] { before = streets(); });
    inRegistry([&] {
        EXPECT_EQ(streets(), before);
        // The last row is request 5 with its permit "8", so the act numbers are right in the
        // second opening as well.
        EXPECT_EQ(cell(grid()->model()->rowCount() - 1, column("Nr. act")), "8");
    });
    // Another workstation adds a request with a new street and gives request
    // 5 another permit number; the files' times are put back as they were.
    addRequests({{8, 30, QDate(2019, 1, 2), CU, "ALT SOLICITANT", "Drumul Nou", "CF 11", "ELENA", "", ""}});
    db::Query renumber;
    renumber.sql = QStringList{QStringLiteral("UPDATE ") + quotedTable(tableFile(s.program(), QStringLiteral("Aut")))
                               + QStringLiteral(" SET NRAUT=? WHERE IDCERERE=5")};
    renumber.params = {QStringLiteral("9")};
    // exec() gives the number of rows changed: request 5 has one permit row.
    EXPECT_EQ(renumber.exec(), 1);
    // The old times are put back after the writes, so the file time alone cannot tell that the
    // tables changed; the next opening has to notice it all the same.
    settle();
    inRegistry([&] {
        EXPECT_TRUE(streets().contains(QStringLiteral("DRUMUL NOU")));
        // Exactly one street more: the old ones are all still there and none is listed twice.
        EXPECT_EQ(streets().size(), before.size() + 1);
        EXPECT_GE(control<QComboBox>("AnulX")->findText(QStringLiteral("2019")), 0);
        const int last = grid()->model()->rowCount() - 1;
        // The new request of 2019 took the last row, so request 5 with its new number is the one
        // before it.
        EXPECT_EQ(cell(last - 1, column("Nr. act")), "9");
    });
}

namespace {

// The registry of an office on a server, with more requests than the screens
// a list reads before the rest: the five requests above, doubled until there
// are 10,240 (each copy numbered after the ones before).
class RegistryOnAServer : public Registry {
public:
    void SetUp() override
    {
        PRM_REQUIRE_PG(pg);
        const QString address = pg->freshDatabase(QStringLiteral("registry"));
        ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
        // The engine is connected before the base class adds its users and requests, so that these
        // rows go to the server.
        s.program().engine().connectServer(address, s.program().folders().dataInUse);
        Registry::SetUp();
        const QString cereri = quotedTable(tableFile(s.program(), QStringLiteral("Cereri")));
        db::Query q(s.program().engine());
        // n is both the number of rows so far and the distance to their copies. Ids 1 to n get
        // copies n+1 to 2n, so no id comes twice and none is left out. From 5 it takes 11
        // doublings to reach 10,240.
        for (int n = 5; n < kRequests; n *= 2) {
            q.sql = QStringList{QStringLiteral("INSERT INTO %1 (IDCERERE, NRCERE, DATACERE, TIPCERE, SUBSEMN, STRADA2, UTZ)"
                                               " SELECT IDCERERE + %2, NRCERE + %2, DATACERE, TIPCERE, SUBSEMN, STRADA2, UTZ"
                                               " FROM %1")
                                    .arg(cereri)
                                    .arg(n)};
            q.exec();
        }
    }
    // Has to be 5 times a power of two; with another figure the loop would stop at the next such
    // number above it, and the expected counts would be wrong.
    static constexpr int kRequests = 10240;
};

} // namespace

TEST_F(RegistryOnAServer, CountLastRowFilterAndTitleSortOverTheWholeList)
{
    inRegistry([&] {
        // The counter groups the thousands with a dot.
        EXPECT_EQ(control<QLabel>("NumarCereri")->text(), QStringLiteral("10.240 cereri"));
        // The last of the latest day: the last copy of request 5.
        EXPECT_EQ(currentId(), kRequests);
        EXPECT_EQ(grid()->currentIndex().row(), kRequests - 1);
        EXPECT_EQ(cell(0, 0), QStringLiteral("POPESCU ION"));

        type("StradaX", "mare");   // requests 1 and 3 and their copies
        // Two of each five requests are in this street: 2 * 10,240 / 5 = 4,096.
        EXPECT_EQ(registry.requestCount(), 2 * kRequests / 5);
        // Request 3 is later than request 1, so the last row is its last copy. Ids of those copies
        // leave 3 when divided by 5, and the highest is 10,238.
        EXPECT_EQ(currentId(), kRequests - 2);
        const QStringList street = listed();
        EXPECT_EQ(street.count(QStringLiteral("Popa Dan")), kRequests / 5);

        // A row near the top, far from the last one, so that a sort which moved to the end would
        // be noticed.
        clickRow(7);
        const qint64 chosen = currentId();
        registry.sortByColumn(0);
        EXPECT_EQ(currentId(), chosen) << "the sort keeps the current request";
        QStringList sorted = street;
        // QString compares by character code, capitals before small letters, so all rows of
        // POPESCU ION are expected before those of Popa Dan. The comparison covers the whole list
        // of 4,096 rows, not just the part on the screen.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(listed(), sorted);
    });
}
