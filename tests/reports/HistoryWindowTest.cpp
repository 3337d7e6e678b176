// The change history viewer and its export.
#include "reports/ui/HistoryWindow.h"

#include "ReportFolder.h"
#include "database/ChangeLog.h"
#include "database/Schema.h"
#include "platform/widgets/BandedGrid.h"
#include "platform/widgets/DateBox.h"
#include "reports/HistoryFilter.h"
#include "reports/TemplateExporter.h"
#include "support/XlsInterop.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order: the window first, then the exporter, and the sandbox
// that both were built on last. Keep box declared first.
struct HistoryFixture : ::testing::Test {
    Sandbox box;
    std::unique_ptr<TemplateExporter> exporter;
    std::unique_ptr<HistoryWindow> window;

    void SetUp() override
    {
        reportfolder::prepare(box.program());
        exporter = std::make_unique<TemplateExporter>(box.program());
        // Only a raw pointer is handed over; the fixture keeps ownership of the exporter.
        box.windows.set(exporter.get());
        window = std::make_unique<HistoryWindow>(box.program());
    }
    // The lookups go by object name, so renaming a widget in the window makes them return null.
    widgets::BandedGrid* grid() { return window->findChild<widgets::BandedGrid*>(QStringLiteral("SMDBGrid1")); }
    QPushButton* button(const char* name) { return window->findChild<QPushButton*>(QLatin1String(name)); }
    // Column `c` of every row shown, top first.
    QStringList column(int c)
    {
        // Reads the model's display text, not the painted cells, so rows scrolled out of view are
        // included and dates and times come back as shown to the user.
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->index(r, c).data().toString();
        return out;
    }
    // Moves only the time of the sandbox clock and keeps its date, so a test that needs another
    // day sets the date itself first. Entries are stamped from this clock, which makes the
    // expected times exact.
    void log(const QString& action, const QTime& at)
    {
        box.clock.at.setTime(at);
        writeLog(box.program(), action);
    }
};

} // namespace

TEST_F(HistoryFixture, CaptionsBandsAndColumns)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("LogView"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Istoric modificari date"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("Titlu")), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Titlu"))->text(), QStringLiteral("Ultimele actiuni facute in program"));
    EXPECT_EQ(button("CloseBut")->text(), QStringLiteral("&Inchide"));
    EXPECT_EQ(button("Button1")->text(), QStringLiteral("Export in Excel"));
    ASSERT_NE(grid(), nullptr);
    QStringList titles;
    for (int c = 0; c < grid()->model()->columnCount(); ++c)
        titles << grid()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Data", "Ora", "Actiunea", "Operator", "Cererea"}));
    ASSERT_EQ(grid()->bandedHeader()->bands().size(), 1);
    EXPECT_EQ(grid()->bandedHeader()->bands()[0].caption, QStringLiteral("Data si ora"));
    // The band spans Data and Ora; -1 means that a column, here Actiunea, stands under no band.
    EXPECT_EQ(grid()->bandedHeader()->bandOf(1), 0);
    EXPECT_EQ(grid()->bandedHeader()->bandOf(2), -1);
    EXPECT_EQ(grid()->columnWidth(2), 496);
    EXPECT_EQ(grid()->columnWidth(3), 118);
    // The mask drops the vertical alignment bits, so only the horizontal centring is compared.
    EXPECT_EQ(grid()->columnAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The casts give the grid and the buttons one common type, which the initializer list needs.
    for (QWidget* w : {static_cast<QWidget*>(grid()), static_cast<QWidget*>(button("CloseBut")), static_cast<QWidget*>(button("Button1"))})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

TEST_F(HistoryFixture, WholeLogNewestFirstReadWhenTheWindowOpens)
{
    // The window already exists, built in SetUp(), so these entries can be listed only if
    // showHistory() reads the log itself.
    log(QStringLiteral("Pornire program"), QTime(9, 0, 0));
    log(QStringLiteral("Adaugare Certificat de urbanism - POP ION"), QTime(9, 5, 0));
    QStringList actions, times, dates;
    // Runs while showHistory() holds the window open. The columns are copied into locals because
    // the list is empty again once the window has closed.
    auto look = [&](QWidget* d) {
        actions = column(2);
        times = column(1);
        dates = column(0);
        QTest::keyClick(d, Qt::Key_Escape);
    };
    {
        // The script object lives to the end of the block, through the whole of showHistory(), and
        // is gone before the next script is set up.
        ModalScript shown = whenModal(look);
        window->showHistory();
    }
    EXPECT_EQ(actions, (QStringList{"Adaugare Certificat de urbanism - POP ION", "Pornire program"}));
    EXPECT_EQ(times, (QStringList{"09:05:00", "09:00:00"}));
    EXPECT_EQ(dates.first(), QStringLiteral("15.03.2026"));
    EXPECT_EQ(window->entryCount(), 0);   // closed with the window

    // An action done just before the window opens is at the top; "&Inchide" closes it.
    log(QStringLiteral("Listare Certificat de urbanism - POP ION"), QTime(9, 6, 0));
    {
        ModalScript shown = whenModal([&](QWidget*) {
            actions = column(2);
            button("CloseBut")->click();
        });
        window->showHistory();
    }
    EXPECT_EQ(actions.size(), 3);
    EXPECT_EQ(actions.first(), QStringLiteral("Listare Certificat de urbanism - POP ION"));
}

TEST_F(HistoryFixture, ExportWritesEveryEntryNewestFirstAndOpensIt)
{
    log(QStringLiteral("Pornire program"), QTime(9, 0, 0));
    log(QStringLiteral("Modificare Setari."), QTime(10, 15, 30));
    // Only the newest entry is written under this user, so ANA can be looked for in sheet row 2
    // alone.
    box.program().currentUser = QStringLiteral("ANA");
    log(QStringLiteral("Stergere Autorizatie de construire - \"X\": Y"), QTime(11, 0, 1));
    {
        ModalScript shown = whenModal([&](QWidget* d) {
            button("Button1")->click();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        window->showHistory();
    }
    // The export is expected under report number 0, and that path must be the only one passed to
    // the shell.
    const QString rap0 = TemplateExporter::reportName(box.program().folders().programFolder, 0);
    ASSERT_EQ(box.shell.opened, QStringList{rap0});
    const QStringList cells = xlsinterop::cells(rap0);
    // The numbering follows the sheet, not the age of the entries: the newest gets 1. The grid's
    // Cererea column is not exported; a cell in column F would pass the filter below and break the
    // comparison.
    const QStringList expected = {
        "A1=Nr. crt.", "B1=Data", "C1=Ora", "D1=Actiunea", "E1=Operator",
        "A2=#1", "B2=15.03.2026 (date)", "C2=11:00:01", "D2=Stergere Autorizatie de construire - \"X\": Y",
        "A3=#2", "B3=15.03.2026 (date)", "C3=10:15:30", "D3=Modificare Setari.",
        "A4=#3", "B4=15.03.2026 (date)", "C4=09:00:00", "D4=Pornire program"};
    // Operators start with the name of the computer, which differs between machines, so column E
    // is left out here except for its title. The pattern further down covers E2 instead: an
    // 11-character computer name and " - " take 14 of the 16 characters, which leaves "AN" of ANA.
    QStringList withoutOperators;
    for (const QString& c : cells)
        if (!c.startsWith(QLatin1Char('E')) || c.startsWith(QStringLiteral("E1=")))
            withoutOperators << c;
    EXPECT_EQ(withoutOperators, expected);
    // The operator is the computer and the user, cut to the field's 16 characters.
    EXPECT_TRUE(cells.filter(QRegularExpression(QStringLiteral("^E2=.* - A?N?A?$|^E2=.{16}$"))).size() == 1) << cells.join('\n').toStdString();
    // The template copy in the temporary folder is gone.
    EXPECT_TRUE(QDir(box.program().folders().tempFolder).entryList({"LogXLS*"}, QDir::Files).isEmpty());
}

TEST_F(HistoryFixture, EmptyLogExportsTheTitlesOnly)
{
    {
        ModalScript shown = whenModal([&](QWidget* d) {
            EXPECT_EQ(grid()->model()->rowCount(), 0);
            button("Button1")->click();
            d->close();
        });
        window->showHistory();
    }
    // An export without entries still produces a report and opens it.
    ASSERT_EQ(box.shell.opened.size(), 1);
    EXPECT_EQ(xlsinterop::cells(box.shell.opened[0]),
              (QStringList{"A1=Nr. crt.", "B1=Data", "C1=Ora", "D1=Actiunea", "E1=Operator"}));
}

TEST_F(HistoryFixture, MissingLogIsTheEnginesErrorAndShowsNothing)
{
    // The table goes away after the window was built but before it reads the log, so the failure
    // arises in showHistory().
    ASSERT_TRUE(QFile::remove(tableFile(box.program(), QStringLiteral("Log"))));
    // On opening, the failure is passed on to the caller. Failures of a click inside the open
    // window end in the error box instead, as the next test shows.
    EXPECT_THROW(window->showHistory(), os::Failure);
    EXPECT_FALSE(window->isVisible());
}

// The export's query fails in the engine while the window is up: the click
// ends with the standard error box, the window stays, and the next click,
// once the table is back, exports.
TEST_F(HistoryFixture, EngineErrorOfAClickIsReportedAndTheWindowGoesOn)
{
    log(QStringLiteral("Adaugare cerere 1"), QTime(9, 0));
    const QString table = tableFile(box.program(), QStringLiteral("Log"));
    {
        ModalScript shown = whenModal([&](QWidget* d) {
            // The table is renamed and not deleted, so that its entry is still there for the
            // second export.
            ASSERT_TRUE(QFile::rename(table, table + QStringLiteral(".away")));
            // click() returns normally although the export fails: the exception must not travel
            // out through the button's handler into this script.
            button("Button1")->click();
            ASSERT_EQ(box.messages.errors.size(), 1);
            EXPECT_TRUE(box.messages.errors[0].contains(QStringLiteral("Log"), Qt::CaseInsensitive))
                << box.messages.errors[0].toStdString();
            EXPECT_TRUE(box.shell.opened.isEmpty());
            EXPECT_TRUE(d->isVisible());
            // Nothing of the failed export is left behind in the temporary folder.
            EXPECT_TRUE(QDir(box.program().folders().tempFolder).entryList({"LogXLS*"}, QDir::Files).isEmpty());

            ASSERT_TRUE(QFile::rename(table + QStringLiteral(".away"), table));
            button("Button1")->click();
            // Still one error, the one from the first click; the second click added a report and
            // no message.
            EXPECT_EQ(box.messages.errors.size(), 1);
            EXPECT_EQ(box.shell.opened.size(), 1);
            d->close();
        });
        window->showHistory();
    }
    ASSERT_EQ(box.shell.opened.size(), 1);
    EXPECT_TRUE(xlsinterop::cells(box.shell.opened[0]).contains(QStringLiteral("D2=Adaugare cerere 1")));
}

TEST(HistoryEntry, TheRequestAnEntryNamesIsItsTypeAndApplicant)
{
    // The name is what follows the first " - ", so a later one stays part of it: the second case
    // keeps "- SRL". An unknown type gives no request even with a name after it, as in the last
    // case.
    const struct {
        const char* action;
        const char* request;
    } cases[] = {
        {"Adaugare Certificat de urbanism - POPESCU ION", "C.U. POPESCU ION"},
        {"Modificare Autorizatie de construire - O'NEIL \"GIGI\" - SRL", "A.C. O'NEIL \"GIGI\" - SRL"},
        {"Stergere Autorizatie de desfiintare - ANA", "A.D. ANA"},
        {"Listare Certificat de urbanism - POP ION", "C.U. POP ION"},
        {"Listare Certificat de urbanism - ", ""}, // no applicant typed: no request to name
        {"Modificare Setari.", ""},
        {"Generare Raport AC", ""},
        {"Pornire program", ""},
        {"Adaugare Alt tip - X", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history::requestNamedBy(QLatin1String(c.action)), QLatin1String(c.request)) << c.action;
}

// "Who changed this request": the text finds the request in the action, or
// the operator, in any case; the dates bound the entries from both sides.
TEST_F(HistoryFixture, TheTextAndTheDatesNarrowTheListAndEachEntryNamesItsRequest)
{
    // Four entries over three days, so that each bound has something to cut off: one on the 14th,
    // two on the 15th and one on the 16th. The user changes after the first, so ELENA is the
    // operator of the last three only.
    box.clock.at.setDate(QDate(2026, 3, 14));
    log(QStringLiteral("Adaugare Certificat de urbanism - POPESCU ION"), QTime(9, 0, 0));
    box.program().currentUser = QStringLiteral("ELENA");
    box.clock.at.setDate(QDate(2026, 3, 15));
    log(QStringLiteral("Modificare Certificat de urbanism - POPESCU ION"), QTime(9, 5, 0));
    log(QStringLiteral("Pornire program"), QTime(9, 6, 0));
    box.clock.at.setDate(QDate(2026, 3, 16));
    log(QStringLiteral("Listare Autorizatie de construire - IONESCU ANA"), QTime(9, 7, 0));
    {
        ModalScript shown = whenModal([&](QWidget* d) {
            // The empty text belongs to "Pornire program", which names no request but keeps its
            // row.
            EXPECT_EQ(column(4), (QStringList{"A.C. IONESCU ANA", "", "C.U. POPESCU ION", "C.U. POPESCU ION"}));
            auto* text = d->findChild<QLineEdit*>(QStringLiteral("TextFiltru"));
            auto* from = d->findChild<widgets::DateBox*>(QStringLiteral("DeLa"));
            auto* to = d->findChild<widgets::DateBox*>(QStringLiteral("PanaLa"));
            ASSERT_TRUE(text && from && to);
            EXPECT_TRUE(from->isBlank());
            // The list is checked straight after typing, with no button pressed: it has to follow
            // the box by itself.
            QTest::keyClicks(text, "popescu");
            EXPECT_EQ(column(2), (QStringList{"Modificare Certificat de urbanism - POPESCU ION",
                                              "Adaugare Certificat de urbanism - POPESCU ION"}));
            EXPECT_TRUE(column(3).first().endsWith("ELENA"));
            // The text filter still holds, so both conditions apply together. The bound is
            // inclusive: the entry of the 15th stays and that of the 14th goes.
            from->setValue(QDate(2026, 3, 15));
            EXPECT_EQ(column(2), QStringList{"Modificare Certificat de urbanism - POPESCU ION"});
            text->clear();
            // The lower bound is still the 15th, so equal bounds select that single day, with both
            // of its entries.
            to->setValue(QDate(2026, 3, 15));
            EXPECT_EQ(column(2), (QStringList{"Pornire program", "Modificare Certificat de urbanism - POPESCU ION"}));
            QTest::keyClicks(text, "elena"); // the operator's name
            // No action contains this text, so the two entries of the 15th are matched by operator
            // alone. ELENA's entry of the 16th stays outside the date bound.
            EXPECT_EQ(window->entryCount(), 2);
            // The keys are added to what the box already holds, so the text searched for is
            // elena%_'" as a whole, which no entry contains.
            QTest::keyClicks(text, "%_'\""); // no quote ends the statement
            EXPECT_EQ(window->entryCount(), 0);
            d->close();
        });
        window->showHistory();
    }
    // Opened again: the whole log, the boxes empty.
    {
        ModalScript shown = whenModal([&](QWidget* d) {
            // Four entries also prove that both dates were reset: a lower bound left at the 15th
            // would hide the entry of the 14th, and an upper one that of the 16th, giving three.
            EXPECT_EQ(window->entryCount(), 4);
            EXPECT_TRUE(d->findChild<QLineEdit*>(QStringLiteral("TextFiltru"))->text().isEmpty());
            d->close();
        });
        window->showHistory();
    }
}
