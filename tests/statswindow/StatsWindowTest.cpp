// The "Situatie" window: opened from the reports menu by keyboard, its
// period and type, its charts' numbers and colours, its export and printing.
#include "admin/TownHall.h"
#include "admin/UsersFile.h"
#include "platform/widgets/CapsEdit.h"
#include "mainwindow/MainWindow.h"
#include "stats/FiguresCsv.h"
#include "stats/FiguresTable.h"
#include "statswindow/StatsPalette.h"
#include "statswindow/StatsWindow.h"
#include "support/AccessibleControls.h"
#include "support/FormTestSupport.h"
#include "support/QtPrinters.h"
#include "support/Sandbox.h"
#include "support/StatsFolder.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Waits at most a minute for the program and returns its standard output read as UTF-8. A program
// that does not start or end in time fails an EXPECT, which does not stop the test, so the caller
// goes on with whatever text came. The exit code is not looked at.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Members are built in the order written: the sandbox comes first because the town hall and the
// window both take its program, and it is destroyed last for the same reason.
struct StatsForm : ::testing::Test {
    Sandbox box;
    admin::TownHall townHall{box.program()};
    StatsWindow window{box.program(), townHall};
    void SetUp() override
    {
        // The window already exists when the folder is filled, so the figures the tests compare
        // come from a later opening, showPeriod() or change of a control. The folder has to be
        // filled before the town hall is loaded from it.
        StatsFolder::fill(box.program(), 400);
        townHall.load();
        box.windows.set(&window);
    }
};

} // namespace

// Space on "Raportari" drops its menu down, S opens "Situatie"; "Export"
// writes the figures into the three files named after the one chosen.
TEST_F(StatsForm, OpensFromTheReportsMenuByKeyboardAndExportsThreeFiles)
{
    // The form shares the fixture's town hall, and the menu later opens the fixture's own window,
    // which is what lets the test read window.figures() directly.
    MainWindow form(box.program(), townHall);
    box.windows.set(&form);
    // The users file is made before ADMIN logs in; the same name is looked for at the end in the
    // text of the PDF.
    users::createUsersFile(box.program());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    control<widgets::CapsEdit>(form, "UtzNume")->setText(QStringLiteral("ADMIN"));
    form.logIn();
    auto* reports = control<QToolButton>(form, "MBut2");
    ASSERT_TRUE(reports->isVisible());
    reports->setFocus();

    const QString base = box.path(QStringLiteral("rapoarte/Situatie iarna"));
    QDir().mkpath(box.path(QStringLiteral("rapoarte")));
    // One answer is enough for three files: only the .pdf name is given, and the .png and .csv are
    // expected beside it under the same base.
    script(box.pickers.answers, {base + QStringLiteral(".pdf")});
    int openedOnYear = 0;
    // Set before the key press further down, because that press returns only after the menu and
    // the modal window have closed.
    ModalScript shown = whenModal([&](QWidget* d) {
        // Read before showPeriod() replaces the period, otherwise the year the window opened on
        // would be lost.
        openedOnYear = window.figures().period.from.year();
        window.showPeriod({StatsFolder::from(), StatsFolder::to()}, {});
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // The mnemonic itself is typed on the real display (the end-to-end
        // test); here the button is reached and pressed from the keyboard.
        auto* exportButton = control<QPushButton>(*d, "ExportBut");
        exportButton->setFocus();
        QTest::keyClick(exportButton, Qt::Key_Space);
        // Closing the window ends its modal loop and lets the key press that opened the menu
        // return.
        d->close();
    });
    // The menu holds its own event loop: it is answered from inside it.
    QTimer::singleShot(0, [&] {
        // The timer can fire before the popup is the active one, so the menu is waited for. A
        // failed ASSERT here leaves only this lambda, not the test.
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(menu->objectName(), QStringLiteral("PopupMenu2"));
        QTest::keyClick(menu, Qt::Key_S);
    });
    QTest::keyClick(reports, Qt::Key_Space);
    EXPECT_EQ(shown.window(), &window);
    // The year comes from the sandbox's clock, not from the machine's date.
    EXPECT_EQ(openedOnYear, box.clock.today().year()) << "the current year first";
    form.hide();

    // Comparing the whole list also proves that the picker was asked for once, not once for each
    // file.
    EXPECT_EQ(box.pickers.titles, QStringList{QStringLiteral("Export situatie")});
    // Proposed where it outlives the run (the temporary folder is emptied at exit).
    ASSERT_EQ(box.pickers.starts.size(), 1);
    // The proposed name carries the period shown, both ends as yyyyMMdd: 01.11.2025 to 28.02.2026
    // gives 20251101_20260228.
    EXPECT_TRUE(box.pickers.starts[0].endsWith(QLatin1String("/Situatie_20251101_20260228.pdf")));
    EXPECT_FALSE(box.pickers.starts[0].startsWith(box.program().folders().tempFolder));
    for (const char* suffix : {".pdf", ".png", ".csv"})
        ASSERT_TRUE(QFileInfo::exists(base + QLatin1String(suffix))) << suffix;
    // The window is a member of the fixture, so it still holds the exported figures after it was
    // closed, and the file can be compared byte for byte.
    EXPECT_EQ(Sandbox::readFile(base + QStringLiteral(".csv")), stats::figuresCsv(window.figures()));
    const QImage png(base + QStringLiteral(".png"));
    EXPECT_EQ(png.size(), QSize(1240, 1754));
    ASSERT_EQ(box.messages.messages.size(), 1);
    EXPECT_TRUE(box.messages.messages[0].text.contains(base + QStringLiteral(".csv")));

    const QString pdf = base + QStringLiteral(".pdf");
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QLatin1String("(A4)"))) << info.toStdString();
    // The -layout option keeps the cells of a table row on one text line, which the search by rows
    // below depends on; the final dash sends the text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QLatin1String("Situatia compartimentului de urbanism")));
    EXPECT_TRUE(text.contains(QLatin1String("Primaria"))) << "the town hall in the title";
    EXPECT_TRUE(text.contains(QLatin1String("01.11.2025 - 28.02.2026")));
    EXPECT_TRUE(text.contains(QLatin1String("de ADMIN")));
    // Every figure of the tables, each on the line of its row, below the
    // title of its table ("Total" ends two of them).
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const stats::FiguresTable& table : stats::figuresTables(window.figures())) {
        // The title must be the whole line, so a sentence that merely mentions it is not taken for
        // the table.
        const auto title = std::find_if(lines.begin(), lines.end(),
                                        [&](const QString& l) { return l.trimmed() == table.title; });
        ASSERT_NE(title, lines.end()) << table.title.toStdString();
        for (const QStringList& row : table.rows) {
            // The search starts at the title, not at the top of the page. The space after the
            // label keeps a row from matching a longer word that begins the same way.
            const auto line = std::find_if(title, lines.end(), [&](const QString& l) {
                return l.trimmed().startsWith(row[0] + QLatin1Char(' '));
            });
            ASSERT_NE(line, lines.end()) << row[0].toStdString();
            // The label is cut off by its length, as it may contain spaces itself; the runs of
            // spaces that pad the columns leave empty parts, which are skipped. This needs figures
            // that hold no space.
            QStringList cells = line->trimmed().mid(row[0].size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QStringList want = row.mid(1);
            // An empty cell leaves nothing on the page to split out, so it is dropped from the
            // expected row too: Total, 12, empty, 3 is read back as 12 and 3.
            want.removeAll(QString());
            EXPECT_EQ(cells, want) << row[0].toStdString();
        }
    }
}

TEST_F(StatsForm, PeriodAndTypeChangeTheFiguresAndAReversedRangeIsRefused)
{
    expectCaptions(window, {{"SituatieF", "Situatie"},
                            {"ExportBut", "&Export"},
                            {"TiparesteBut", "&Tipareste"},
                            {"InchideBut", "&Inchide"}});
    window.showPeriod(stats::StatsPeriod::year(2026), {});
    EXPECT_TRUE(unnamedControls(&window).isEmpty()) << unnamedControls(&window).join(", ").toStdString();
    // Kept as the measure for the month below, which must count strictly fewer requests than the
    // whole year.
    const int yearRequests = window.figures().all.registeredTotal;

    auto* kind = control<QComboBox>(window, "PerioadaTip");
    auto* month = control<QComboBox>(window, "LunaCombo");
    kind->setCurrentIndex(0); // Luna
    // The index counts from zero, so 1 is February, and 2026 is no leap year, so the period ends
    // on the 28th. Setting the index from code emits the same change signal as a choice by the
    // user, so the figures follow without any other call.
    month->setCurrentIndex(1); // februarie
    EXPECT_EQ(window.figures().period.from, QDate(2026, 2, 1));
    EXPECT_EQ(window.figures().period.to, QDate(2026, 2, 28));
    EXPECT_EQ(control<QDateEdit>(window, "DataDeLa")->date(), QDate(2026, 2, 1)) << "the dates show the month";
    EXPECT_FALSE(control<QDateEdit>(window, "DataDeLa")->isEnabled());
    EXPECT_LT(window.figures().all.registeredTotal, yearRequests);

    control<QComboBox>(window, "TipCombo")->setCurrentIndex(2);
    EXPECT_EQ(window.figures().type, QStringLiteral("Autorizatie de construire"));
    // With one type chosen the figures hold that type alone; the choice stays in force for the
    // periods set below.
    ASSERT_EQ(window.figures().types.size(), 1u);

    kind->setCurrentIndex(1); // Trimestru
    // Index 3 is the fourth quarter, October to December. The year 2026 is carried over from the
    // period before.
    control<QComboBox>(window, "TrimestruCombo")->setCurrentIndex(3);
    EXPECT_EQ(window.figures().period.from, QDate(2026, 10, 1));
    EXPECT_EQ(window.figures().period.to, QDate(2026, 12, 31));

    kind->setCurrentIndex(3); // Interval
    // The interval starts from the dates the quarter left, so only its beginning moves: 15.12.2025
    // to 31.12.2026 touches December 2025 and the twelve months of 2026, thirteen in all.
    control<QDateEdit>(window, "DataDeLa")->setDate(QDate(2025, 12, 15));
    EXPECT_EQ(window.figures().period.from, QDate(2025, 12, 15));
    EXPECT_EQ(window.figures().months.size(), 13u) << "across the year's end";
    // No balloon so far, so the one counted next can only come from the reversed range.
    EXPECT_TRUE(box.messages.balloons.isEmpty());
    // The end now lies two weeks before the beginning. The window says so in a balloon and keeps
    // the last valid period, whose end is still 31.12.2026.
    control<QDateEdit>(window, "DataPanaLa")->setDate(QDate(2025, 12, 1));
    EXPECT_EQ(box.messages.balloons.size(), 1);
    EXPECT_EQ(window.figures().period.from, QDate(2025, 12, 15)) << "the figures shown stay";
    EXPECT_EQ(window.figures().period.to, QDate(2026, 12, 31));
}

// Every chart writes its numbers on its bars, in colours that keep 4.5:1
// against what lies behind them; the series of a chart stay apart in grey.
TEST_F(StatsForm, ChartsCarryTheirNumbersInReadableColours)
{
    window.showPeriod({StatsFolder::from(), StatsFolder::to()}, {});
    const QList<QChartView*> views = window.findChildren<QChartView*>();
    // Without a fixed count the loop would pass just as well over no charts at all.
    ASSERT_EQ(views.size(), 5);
    for (QChartView* view : views) {
        EXPECT_FALSE(view->accessibleName().isEmpty());
        EXPECT_GE(statspalette::contrastRatio(view->chart()->titleBrush().color(), statspalette::kPage), 4.5);
        for (QAbstractSeries* s : view->chart()->series()) {
            auto* bars = qobject_cast<QAbstractBarSeries*>(s);
            ASSERT_NE(bars, nullptr);
            EXPECT_TRUE(bars->isLabelsVisible()) << view->objectName().toStdString();
            // Labels at the outside end stand on the page; in any other position they are taken to
            // stand on the bar, and this decides which background they are measured against.
            const bool inside = bars->labelsPosition() != QAbstractBarSeries::LabelsOutsideEnd;
            // Both lists start empty for each series, so a bar set is compared only with the sets
            // drawn beside it.
            QList<double> greys;
            QList<Qt::BrushStyle> patterns;
            for (QBarSet* set : bars->barSets()) {
                const QColor label = set->labelColor();
                // A contrast ratio is never below 1, so for labels inside the bar this line asks
                // nothing; their real check follows.
                EXPECT_GE(statspalette::contrastRatio(label, statspalette::kPage), inside ? 1.0 : 4.5);
                if (inside) {
                    EXPECT_GE(statspalette::contrastRatio(label, set->brush().color()), 4.5) << set->label().toStdString();
                    // A hatched brush lets the page show between its strokes, so the label has to
                    // be readable against the page as well as against the stroke colour.
                    if (set->brush().style() != Qt::SolidPattern)
                        EXPECT_GE(statspalette::contrastRatio(label, statspalette::kPage), 4.5);
                }
                // Two sets count as apart when their luminance differs by more than 0.1 or their
                // patterns differ: 0.30 and 0.35 in the same pattern fail, 0.30 and 0.45 pass.
                for (int i = 0; i < greys.size(); ++i)
                    EXPECT_TRUE(std::abs(greys[i] - statspalette::luminance(set->brush().color())) > 0.1 ||
                                patterns[i] != set->brush().style())
                        << view->objectName().toStdString() << " " << set->label().toStdString();
                // Added only after the comparison, so that a set is never compared with itself.
                greys << statspalette::luminance(set->brush().color());
                patterns << set->brush().style();
            }
        }
    }
}

TEST(StatsPalette, ContrastOfKnownColours)
{
    // The two ends of the scale: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(statspalette::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    // This grey has a luminance of about 0.184, so 1.05 / 0.234 gives 4.48, just under the 4.5
    // asked for elsewhere; a formula slightly off would show here.
    EXPECT_NEAR(statspalette::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // Goes through the whole palette, whether or not a chart on the screen uses the style.
    for (int i = 0; i < statspalette::kSeriesStyles; ++i) {
        const statspalette::SeriesStyle s = statspalette::seriesStyle(i);
        EXPECT_GE(statspalette::contrastRatio(s.label, s.fill), 4.5) << i;
        if (s.pattern != Qt::SolidPattern)
            EXPECT_GE(statspalette::contrastRatio(s.label, statspalette::kPage), 4.5) << i;
    }
}

// "Tipareste" goes through the print dialog; cancelled, nothing is printed.
TEST_F(StatsForm, PrintGoesThroughThePrintDialog)
{
    window.showPeriod(stats::StatsPeriod::year(2026), {});
    QString dialogName;
    // Set before the click, which does not return until the dialog is closed. Closing it without
    // accepting stands for the cancel.
    ModalScript dialog = whenModal([&](QWidget* d) {
        dialogName = d->objectName();
        d->close();
    });
    control<QPushButton>(window, "TiparesteBut")->click();
    // The dialog lived inside the click; its name is what is left of it.
    EXPECT_EQ(dialogName, QStringLiteral("TiparireDialog"));
    EXPECT_TRUE(box.messages.messages.isEmpty());
    // A cancelled dialog is no failure, so neither a message nor an error may follow it.
    EXPECT_EQ(box.messages.errors, QStringList());
}
