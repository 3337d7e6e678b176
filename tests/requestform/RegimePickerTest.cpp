// The regime text picker over texts saved by earlier requests.
#include "requestform/RegimePicker.h"

#include "database/Schema.h"
#include "requests/RequestStore.h"
#include "support/FormTestSupport.h"
#include "support/RegimeLines.h"
#include "support/Sandbox.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Padded with dots to exactly 120 characters, the part of a text that the list shows. Whatever a
// test appends therefore falls outside that line, and texts built on it share one opening line.
const QString kOpening = QString("Imobilul se afla in intravilanul localitatii, proprietate privata a solicitantului, ")
                             .leftJustified(120, QLatin1Char('.'));

struct PickerTest : ::testing::Test {
    Sandbox s;
    // Declared after the sandbox, so the picker is destroyed while the program it was given still
    // exists.
    std::unique_ptr<RegimePicker> picker;

    // The tables are created before the picker is built on them. Each test has its own picker, so
    // no search is remembered from another test.
    void SetUp() override
    {
        createMissingTables(s.program());
        picker = std::make_unique<RegimePicker>(s.program());
    }
    // Saves a whole request through RequestStore instead of writing to the table, so the picker
    // reads lines split the way the store splits them. Returns the new request's number.
    qint64 add(const QString& regJur)
    {
        requests::Request r;
        r.cereri = {{"SUBSEMN", "X"}};
        r.regime = {{"REGJUR", regJur}};
        return requests::RequestStore(s.program()).add(r, {});
    }
    // The widgets are found by object name; after a rename findChild would return null and the
    // tests using that widget would crash.
    QTableView* grid() const { return picker->findChild<QTableView*>("SMDBGrid3"); }
    QLineEdit* search() const { return picker->findChild<QLineEdit*>("cautare"); }
    QPlainTextEdit* preview() const { return picker->findChild<QPlainTextEdit*>("LucScop"); }
    QPushButton* chooseButton() const { return picker->findChild<QPushButton*>("MemoBut"); }
    QStringList shown() const
    {
        QStringList rows;
        const QAbstractItemModel* m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString();
        return rows;
    }
    // Opens the picker for REGJUR, lets `act` look at it open, and gives the chosen flag.
    bool open(const std::function<void()>& act)
    {
        // The script has to be in place before the call, which returns once the dialog is closed.
        // act must therefore finish by choosing, rejecting or pressing Escape.
        const ModalScript modal1 = whenModal([act](QWidget*) { act(); });
        return picker->chooseRegimeText("REGJUR");
    }
};

TEST_F(PickerTest, EachOpeningLineOnceWithTheNewestTextInThePreview)
{
    add(kOpening + "vechi");
    add("Alt regim juridic");
    const qint64 newest = add(kOpening + "nou");
    ASSERT_GT(newest, 0);
    const bool chosen = open([this] {
        EXPECT_EQ(picker->windowTitle(), "Alegeti: Regimul juridic");
        EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal).toString(), "Continut");
        // Three texts give two rows: the ones ending in vechi and nou have the same first 120
        // characters. Rows are sorted by text, not by age, and the first is selected on opening,
        // which is why the preview already shows it.
        EXPECT_EQ(shown(), (QStringList{"Alt regim juridic ...", kOpening + " ..."}));
        EXPECT_EQ(preview()->toPlainText(), "Alt regim juridic");
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Down);
        EXPECT_EQ(preview()->toPlainText(), kOpening + "nou");
        QTest::keyClick(grid(), Qt::Key_Return);   // Enter in the list chooses
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(picker->chosenText(), kOpening + "nou");
}

TEST_F(PickerTest, TheChosenTextKeepsItsLineOrderWhateverTheOrderOnDisk)
{
    QStringList words;
    // Numbered words make any two exchanged lines visible. They come to 530 characters with their
    // blanks; with the opening that is 650, or five lines of 120 and one of 50.
    for (int i = 1; i <= 60; ++i)
        words << QStringLiteral("urmare%1").arg(i);
    const QString text = kOpening + words.join(QLatin1Char(' '));   // six lines of REGIM
    add("Alt regim juridic");
    add(text);
    // Reorders the stored lines, so the text can be rebuilt correctly only from their recorded
    // order, not from their place in the file.
    shuffleRegimeLines(s.program());
    const bool chosen = open([this, &text] {
        EXPECT_EQ(shown(), (QStringList{"Alt regim juridic ...", kOpening + " ..."}));
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Down);
        EXPECT_EQ(preview()->toPlainText(), text);
        QTest::keyClick(grid(), Qt::Key_Return);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(picker->chosenText(), text);
}

TEST_F(PickerTest, SearchLooksInTheOpeningLineInAnyCase)
{
    // The first word and the capitals take 17 characters and the filler 110, so extravilan starts
    // after the 120th character and is not part of the searched line.
    const QString longText = "Teren INTRAVILAN " + QString(110, 'c') + " extravilan";
    const QString longRow = longText.left(120) + " ...";
    add(longText);
    add("Teren arabil");
    add("Padure");
    struct {
        const char* typed;
        QStringList rows;
    } const cases[] = {
        {"intravilan", {longRow}},
        {"TEREN", {longRow, "Teren arabil ..."}},
        {"extravilan", {}},   // only after the 120th character
        {"   ", {"Padure ...", longRow, "Teren arabil ..."}},
        {"a\"b%", {}},
    };
    for (const auto& c : cases) {
        open([&] {
            // Setting the text runs the search at once, so the list can be read on the next line.
            // It also replaces the search kept from the previous case.
            search()->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(shown(), c.rows) << c.typed;
            // The choose button follows the list: no rows, nothing to choose.
            EXPECT_EQ(chooseButton()->isEnabled(), !c.rows.isEmpty()) << c.typed;
            if (c.rows.isEmpty()) {
                EXPECT_EQ(preview()->toPlainText(), "") << c.typed;
            }
            picker->reject();
        });
    }
}

TEST_F(PickerTest, EachTextKeepsItsOwnSearchAndTheCaptionNamesIt)
{
    add("Teren arabil");
    requests::Request tech;
    tech.cereri = {{"SUBSEMN", "Y"}};
    tech.regime = {{"REGTEH", "POT 30%"}, {"REGEC", "Folosinta actuala: curti"}};
    requests::RequestStore(s.program()).add(tech, {});
    // searchAtOpening is what the search box should already hold when the picker opens; typed is
    // entered afterwards, and nullptr leaves the box alone. The kinds alternate, so a single
    // search shared by all of them would show up as the wrong text.
    struct {
        const char* kind;
        const char* caption;
        const char* searchAtOpening;
        const char* typed;
    } const uses[] = {
        {"REGJUR", "Alegeti: Regimul juridic", "", "arabil"},
        {"REGTEH", "Alegeti: Regimul tehnic", "", "POT"},
        {"REGJUR", "Alegeti: Regimul juridic", "arabil", nullptr},   // its own search comes back and applies
        {"REGEC", "Alegeti: Regimul economic", "", nullptr},
        {"LUCSCOP", "Alegeti: Lucrarile si scopul lor", "", nullptr},
        {"REGTEH", "Alegeti: Regimul tehnic", "POT", nullptr},
    };
    for (const auto& u : uses) {
        const ModalScript modal = whenModal([&](QWidget*) {
            EXPECT_EQ(picker->windowTitle(), QLatin1String(u.caption));
            EXPECT_EQ(search()->text(), QLatin1String(u.searchAtOpening)) << u.kind;
            // A remembered search must already be applied, not merely displayed: arabil and POT
            // each leave one row.
            if (*u.searchAtOpening) {
                EXPECT_EQ(shown().size(), 1) << u.kind;
            }
            if (u.typed)
                search()->setText(QLatin1String(u.typed));
            picker->reject();
        });
        picker->chooseRegimeText(QLatin1String(u.kind));
    }
}

TEST_F(PickerTest, ASearchThatDropsTheChosenRowSelectsTheFirst)
{
    add("Alfa teren");
    add("Beta teren");
    add("Gama curte");
    open([this] {
        // The rows are Alfa, Beta and Gama, so index 2 is Gama curte. The search for "ter" drops
        // it, and both the selection and the preview must move to the first row.
        grid()->setCurrentIndex(grid()->model()->index(2, 0));
        EXPECT_EQ(preview()->toPlainText(), "Gama curte");
        search()->setText("ter");
        EXPECT_EQ(grid()->currentIndex().row(), 0);
        EXPECT_EQ(preview()->toPlainText(), "Alfa teren");
        grid()->setCurrentIndex(grid()->model()->index(1, 0));
        search()->setText("tere");   // still listed: stays chosen
        EXPECT_EQ(preview()->toPlainText(), "Beta teren");
        picker->reject();
    });
    // The search stays for the next opening and applies at once.
    const bool chosen = open([this] {
        EXPECT_EQ(search()->text(), "tere");
        EXPECT_EQ(shown().size(), 2);
        // Escape closes the picker without a choice, so chooseRegimeText returns false even though
        // a row is selected.
        QTest::keyClick(picker.get(), Qt::Key_Escape);
    });
    EXPECT_FALSE(chosen);
}

// A search whose query the engine refuses (the table is gone for a moment)
// is reported and ends; the picker stays open and the next search runs.
TEST_F(PickerTest, AFailedSearchIsReportedAndTheNextOneRuns)
{
    add("Alfa teren");
    add("Beta curte");
    const QString table = tableFile(s.program(), "Regim");
    open([&] {
        // Moving the table file away while the picker is open makes the next query fail.
        ASSERT_TRUE(QFile::rename(table, table + ".away"));
        search()->setText("ter");
        ASSERT_EQ(s.messages.errors.size(), 1);
        EXPECT_TRUE(picker->isVisible());
        ASSERT_TRUE(QFile::rename(table + ".away", table));
        // The earlier failure must leave nothing behind that stops a later query: with the table
        // back, this search fills the list and the preview again.
        search()->setText("cur");
        EXPECT_EQ(shown(), QStringList{"Beta curte ..."});
        EXPECT_EQ(preview()->toPlainText(), "Beta curte");
        picker->reject();
    });
    // A second opening still has the search "cur" and lists its row without typing.
    open([this] {
        EXPECT_EQ(shown(), QStringList{"Beta curte ..."});
        EXPECT_EQ(preview()->toPlainText(), "Beta curte");
        picker->reject();
    });
    // Still one message, so neither the working search nor the second opening reported anything
    // more.
    EXPECT_EQ(s.messages.errors.size(), 1);
}

TEST_F(PickerTest, NothingToChooseFromAnEmptyList)
{
    const bool chosen = open([this] {
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_FALSE(chooseButton()->isEnabled());
        EXPECT_EQ(preview()->toPlainText(), "");
        // Enter chooses a row when there is one. On an empty list it must do nothing, neither
        // closing the picker nor returning an empty text as chosen.
        QTest::keyClick(grid(), Qt::Key_Return);
        EXPECT_TRUE(picker->isVisible());
        picker->reject();
    });
    EXPECT_FALSE(chosen);
}

} // namespace
