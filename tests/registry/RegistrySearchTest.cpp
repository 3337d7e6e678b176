// The registry's search box: what it finds within the filters, in which
// order, marked where, counted how, and how the keyboard reaches and leaves it.
#include "registry/RegistryFixture.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/widgets/BandedGrid.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

const QString AC = QStringLiteral("Autorizatie de construire");
const QString CU = QStringLiteral("Certificat de urbanism");

class RegistrySearch : public RegistryTest {
public:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The word "stefan" is in three of the four rows: as applicant in requests 1 and 2,
        // written with a cedilla and in two cases, and as street in request 3. Request 3 is newer
        // than both others, so an order by date alone would put POPA ANA first and fail the
        // ranking test.
        addRequests({
            {1, 10, QDate(2023, 3, 1), CU, QStringLiteral("ŞTEFAN ION"), QStringLiteral("Str. Mihai Viteazul nr. 12"),
             "", "", "", ""},
            {2, 11, QDate(2024, 1, 5), AC, QStringLiteral("Ştefan Maria"), QStringLiteral("Florilor"), "", "", "", ""},
            {3, 12, QDate(2024, 6, 1), CU, QStringLiteral("POPA ANA"), QStringLiteral("Stefan cel Mare"), "", "", "",
             ""},
            {4, 13, QDate(2024, 7, 1), CU, QStringLiteral("RADU DAN"), QStringLiteral("Morii"), "", "", "", ""},
        });
        registry.setSearchTrustWindow(0);
    }
    QLineEdit* box() const { return control<QLineEdit>("Cauta"); }
    QString count() const { return control<QLabel>("NumarCereri")->text(); }
    // Typed key by key; a letter no key of the test's keyboard gives is
    // pasted, as a clerk's input method would.
    void search(const QString& text)
    {
        // The old text is selected first, so the first letter of the new search replaces it; one
        // opening can then run several searches in a row.
        box()->setFocus();
        box()->selectAll();
        for (const QChar c : text) {
            // QTest::keyClick takes one Latin-1 character, and toLatin1() gives 0 for a letter
            // such as "ș". Such a letter goes in through insert(), which replaces a selection just
            // as a key would.
            if (c.unicode() < 0x80)
                QTest::keyClick(box(), c.toLatin1());
            else
                box()->insert(QString(c));
        }
    }
    // Whether the cell shows some part marked (the marks' yellow).
    bool marked(int row, int column)
    {
        // visualRect() answers in the coordinates of the viewport, so the picture is taken from
        // the viewport too; grabbing the grid itself would shift the cell by the height of the
        // header.
        widgets::BandedGrid* g = grid();
        // An index outside the model has an empty rectangle, and such a cell counts as unmarked.
        const QRect cellArea = g->visualRect(g->model()->index(row, column));
        if (cellArea.isEmpty())
            return false;
        const QImage image = g->viewport()->grab(cellArea).toImage();
        // One pixel of exactly this yellow is enough. Letters drawn over a mark blend into other
        // colours, but the ground between them keeps the pure one.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(0xFF, 0xE0, 0x40))
                    return true;
        return false;
    }
};

} // namespace

TEST_F(RegistrySearch, FindsEveryWordRankedAndCountsWhatItFound)
{
    inRegistry([&] {
        EXPECT_EQ(count(), QStringLiteral("4 cereri"));
        EXPECT_EQ(box()->accessibleName(), QStringLiteral("Cauta"));
        // The applicant before the address; among applicants, the newer first.
        search(QStringLiteral("stefan"));
        EXPECT_EQ(listed(), (QStringList{QStringLiteral("Ştefan Maria"), QStringLiteral("ŞTEFAN ION"),
                                         QStringLiteral("POPA ANA")}));
        EXPECT_EQ(count(), QStringLiteral("3 cereri gasite"));
        EXPECT_EQ(currentId(), 2) << "the best match is the current request";

        // The words match across columns: "ștefan" in the applicant, the rest in the street.
        // "Viteazu" is just the beginning of "Viteazul", and the comma-below "ș" finds the stored
        // cedilla "Ş".
        search(QStringLiteral("Mihai Viteazu 12 ștefan"));
        EXPECT_EQ(listed(), QStringList{QStringLiteral("ŞTEFAN ION")});
        // The counter has its own singular: "1 cerere gasita", against "3 cereri gasite" and "0
        // cereri gasite".
        EXPECT_EQ(count(), QStringLiteral("1 cerere gasita"));
        EXPECT_EQ(control<QLabel>("PotrivireCautare")->text(), QStringLiteral("Gasit in: Subsemnatul, Strada"));

        search(QStringLiteral("nimeni"));
        EXPECT_TRUE(listed().isEmpty());
        EXPECT_TRUE(control<QLabel>("PotrivireCautare")->text().isEmpty());
        EXPECT_EQ(count(), QStringLiteral("0 cereri gasite"));
        // With no row found there is no current request, so there is nothing to modify.
        EXPECT_FALSE(control<QPushButton>("CerereModiBut")->isEnabled());
    });
}

TEST_F(RegistrySearch, TheFiltersNarrowWhatTheSearchFinds)
{
    inRegistry([&] {
        search(QStringLiteral("stefan"));
        // The type drops request 2, a building permit; the year 2024 then drops request 1 of 2023,
        // which leaves POPA ANA.
        choose("TipCere", CU);
        EXPECT_EQ(listed(), (QStringList{QStringLiteral("ŞTEFAN ION"), QStringLiteral("POPA ANA")}));
        choose("AnulX", QStringLiteral("2024"));
        EXPECT_EQ(listed(), QStringList{QStringLiteral("POPA ANA")});
        EXPECT_EQ(count(), QStringLiteral("1 cerere gasita"));

        // A title click orders what was found by that column, within the search.
        choose("AnulX", QStringLiteral(" * indiferent *"));
        // The header's signal is raised directly, so the test needs no mouse position. "Stefan cel
        // Mare" sorts before "Str. Mihai Viteazul nr. 12", which turns round the ranked order,
        // where an applicant match stands before a street match.
        grid()->bandedHeader()->sectionClicked(column(QStringLiteral("Strada")));
        EXPECT_EQ(listed(), (QStringList{QStringLiteral("POPA ANA"), QStringLiteral("ŞTEFAN ION")}));
        EXPECT_EQ(count(), QStringLiteral("2 cereri gasite"));
    });
}

TEST_F(RegistrySearch, MarksTheMatchedWordsInTheirColumnOnly)
{
    inRegistry([&] {
        // The second word matches the entry date 01.03.2023 of request 1; the two other requests
        // with "stefan" are of 2024 and drop out.
        search(QStringLiteral("stefan 2023"));
        ASSERT_EQ(listed(), QStringList{QStringLiteral("ŞTEFAN ION")});
        EXPECT_TRUE(marked(0, column(QStringLiteral("Subsemnatul"))));
        EXPECT_TRUE(marked(0, column(QStringLiteral("Data intrarii")))) << "the year typed alone";
        EXPECT_FALSE(marked(0, column(QStringLiteral("Strada")))) << "no word of the street was typed";
        EXPECT_FALSE(marked(0, column(QStringLiteral("Tip")))) << "the type is not searched";
        // Without the search all four requests are back. Request 1 has the oldest date, so row 0
        // is still the request whose marks were just seen.
        box()->clear();
        EXPECT_FALSE(marked(0, column(QStringLiteral("Subsemnatul")))) << "no search, no marks";
    });
}

TEST_F(RegistrySearch, CtrlFReachesTheBoxAndEscEmptiesItWithoutClosing)
{
    inRegistry([&] {
        // A shortcut of the window answers only while the window is active.
        registry.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&registry));
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_F, Qt::ControlModifier);
        // focusWidget() of the window is asked, which names the widget inside this window that
        // holds the focus.
        ASSERT_EQ(registry.focusWidget(), box());
        QTest::keyClicks(box(), QStringLiteral("morii"));
        EXPECT_EQ(count(), QStringLiteral("1 cerere gasita"));
        // Esc works in two steps: the first press empties the box and brings the four requests
        // back, the second moves the focus to the grid. The window stays open after both.
        QTest::keyClick(box(), Qt::Key_Escape);
        EXPECT_TRUE(box()->text().isEmpty());
        EXPECT_EQ(count(), QStringLiteral("4 cereri"));
        EXPECT_TRUE(registry.isVisible());
        QTest::keyClick(box(), Qt::Key_Escape);
        EXPECT_EQ(registry.focusWidget(), grid()) << "Esc in the empty box goes to the list";
        EXPECT_TRUE(registry.isVisible());
    });
}

TEST_F(RegistrySearch, OpensWithTheWordsOfTheMainWindowAndForgetsThemAtTheNextOpening)
{
    // The expectations below stand in a callback. If the window did not appear they would not run
    // at all, and the test would pass without checking anything; the flag turns that into a
    // failure.
    bool ran = false;
    whenShown(QStringLiteral("Evidente"), [&](QWidget* w) {
        EXPECT_EQ(box()->text(), QStringLiteral("popa"));
        EXPECT_EQ(listed(), QStringList{QStringLiteral("POPA ANA")});
        ran = true;
        // The callback closes the window itself, so that showRegistry can return to the test.
        w->close();
    });
    registry.showRegistry(QStringLiteral("popa"));
    ASSERT_TRUE(ran);
    inRegistry([&] {
        EXPECT_TRUE(box()->text().isEmpty());
        EXPECT_EQ(count(), QStringLiteral("4 cereri"));
    });
}

TEST_F(RegistrySearch, AChangeByAnotherProcessIsSeenAtTheNextKeystroke)
{
    inRegistry([&] {
        search(QStringLiteral("radu"));
        ASSERT_EQ(listed(), QStringList{QStringLiteral("RADU DAN")});
        // Another workstation renames the applicant and drops a request.
        const QString cereri = quotedTable(tableFile(s.program(), QStringLiteral("Cereri")));
        // Request 3 gets a name that holds "radu", and request 4, the one now listed, goes away. A
        // list kept from before the writes would still show RADU DAN.
        for (const QString& statement :
             {QStringLiteral("UPDATE %1 SET SUBSEMN='RADU ELENA' WHERE IDCERERE=3").arg(cereri),
              QStringLiteral("DELETE FROM %1 WHERE IDCERERE=4").arg(cereri)}) {
            QProcess tool;
            tool.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"),
                       {QStringLiteral("sql"), statement});
            // The tool must have ended, with exit code 0, before the next key; otherwise the
            // search could run before the rows are changed.
            ASSERT_TRUE(tool.waitForFinished(60000));
            ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        }
        // A space adds no word to "radu", so a different result can come only from the changed
        // tables and not from a different search.
        QTest::keyClick(box(), Qt::Key_Space);
        EXPECT_EQ(listed(), QStringList{QStringLiteral("RADU ELENA")});
        EXPECT_EQ(count(), QStringLiteral("1 cerere gasita"));
    });
}

TEST_F(RegistrySearch, ARequestBroughtIntoTheListLeavesASearchThatHidesIt)
{
    addCertificates({{1, QStringLiteral("31"), QDate(2023, 4, 1)}});
    inRegistry([&] {
        search(QStringLiteral("radu"));
        ASSERT_EQ(listed(), QStringList{QStringLiteral("RADU DAN")});
        // The search by the number of an act finds request 1, which "radu" hides.
        whenShown(QStringLiteral("NrSearchF"), [](QWidget* d) {
            auto* types = d->findChild<QComboBox*>(QStringLiteral("TipCere"));
            types->setCurrentIndex(types->findText(CU));
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("NrCerere")), QStringLiteral("31"));
            d->findChild<QPushButton*>(QStringLiteral("MemoBut"))->click();
        });
        registry.searchByNumber();
        EXPECT_EQ(currentId(), 1);
        EXPECT_TRUE(box()->text().isEmpty());
        // The note names the request by number and year, 10/2023, and then the filter that had to
        // go, here the search box "Cauta".
        EXPECT_TRUE(registry.filterLineText().startsWith(
            QStringLiteral("Filtre sterse ca sa apara cererea nr. 10/2023: Cauta")))
            << registry.filterLineText().toStdString();
        EXPECT_FALSE(count().endsWith(QStringLiteral("gasite"))) << count().toStdString();
    });
}

TEST_F(RegistrySearch, SaysWhereAWordMatchedThatTheListHasNoColumnFor)
{
    const QString aut = quotedTable(tableFile(s.program(), QStringLiteral("Aut")));
    db::Query q;
    // The architect is a field of the permit table and has no column in the grid, so no cell could
    // show the mark. The label has to say where the word was found.
    q.sql = {QStringLiteral("INSERT INTO ") + aut +
             QStringLiteral(" (IDCERERE, ARHITECT) VALUES (4, 'arh. Ţuţuianu')")};
    q.exec();
    inRegistry([&] {
        // Typed without diacritics, the word still finds the stored "Ţuţuianu".
        search(QStringLiteral("tutuianu"));
        ASSERT_EQ(listed(), QStringList{QStringLiteral("RADU DAN")});
        EXPECT_EQ(control<QLabel>("PotrivireCautare")->text(), QStringLiteral("Gasit in: Arhitect"));
        // The accessible name carries the same text as the label, so a screen reader tells the
        // reason too.
        EXPECT_EQ(control<QLabel>("PotrivireCautare")->accessibleName(), QStringLiteral("Gasit in: Arhitect"));
        box()->clear();
        EXPECT_TRUE(control<QLabel>("PotrivireCautare")->text().isEmpty());
    });
}
