// The period dialog of the reports, driven as a clerk would.
#include "reports/ui/PeriodReportDialog.h"

#include "ReportFolder.h"
#include "admin/TownHall.h"
#include "platform/os/ProgressPort.h"
#include "reports/TemplateExporter.h"
#include "support/XlsInterop.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are built top down and destroyed bottom up: the dialog goes first, then the town hall it
// refers to, the exporter and at last the sandbox whose program the others were given. Keep that
// order when adding a member.
struct PeriodDialog : ::testing::Test {
    Sandbox box;
    std::unique_ptr<TemplateExporter> exporter;
    admin::TownHall townHall{box.program()};
    std::unique_ptr<PeriodReportDialog> dialog;

    // The folder is prepared and filled before the town hall is loaded from it, and the dialog
    // comes last because it takes the loaded town hall.
    void SetUp() override
    {
        reportfolder::prepare(box.program());
        reportfolder::addFixtureRequests(box.program());
        exporter = std::make_unique<TemplateExporter>(box.program());
        // Only the bare pointer is handed over; the exporter stays owned by the fixture.
        box.windows.set(exporter.get());
        townHall.load();
        dialog = std::make_unique<PeriodReportDialog>(box.program(), townHall);
    }
    // Looks a control up by object name and type together, so a control that has the name but
    // another class gives null as well.
    template <class T> T* child(const char* name) { return dialog->findChild<T*>(QLatin1String(name)); }
    QDateEdit* from() { return child<QDateEdit>("Data0"); }
    QDateEdit* to() { return child<QDateEdit>("Data1"); }
    QComboBox* purpose() { return child<QComboBox>("ScopT"); }
    QComboBox* applicant() { return child<QComboBox>("SubSemn"); }
    // Keeps the order of the list, so a test can check the sorting and the place of the first
    // entry too.
    QStringList items(QComboBox* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    // Opens the dialog for `scope`, lets `act` work it while it is shown.
    QString run(const QString& scope, const std::function<void(QWidget*)>& act)
    {
        // The script is set up before the dialog is shown, because the call below returns only
        // after the dialog has closed. So `act` must end by closing it, with Esc or with a report
        // that succeeds.
        ModalScript shown = whenModal(act);
        const QString file = dialog->showReportDialog(scope);
        // Without this check an `act` that never ran would leave a test comparing the starting
        // values of its own variables.
        EXPECT_NE(shown.window(), nullptr);
        return file;
    }
    void setMarch()
    {
        from()->setDate(QDate(2017, 3, 1));
        to()->setDate(QDate(2017, 3, 31));
    }
};

} // namespace

TEST_F(PeriodDialog, CaptionsNamesAndAccessibleNames)
{
    struct Case { const char* name; QString caption; };
    // The texts are compared raw: the trailing space of "Data " counts, and the ampersand is the
    // keyboard mnemonic, which text() returns as written.
    const Case cases[] = {{"DupaData", QStringLiteral("Data ")}, {"DupaNumar", QStringLiteral("Numar")},
                          {"MemoBut", QStringLiteral("&Creaza Raport")}};
    EXPECT_EQ(dialog->objectName(), QStringLiteral("PerSelect"));
    for (const Case& c : cases) {
        auto* b = child<QAbstractButton>(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), c.caption) << c.name;
    }
    for (const char* name : {"Data0", "Data1", "ScopT", "SubSemn", "DupaData", "DupaNumar", "MemoBut"}) {
        auto* w = child<QWidget>(name);
        ASSERT_NE(w, nullptr) << name;
        // Qt leaves this property empty until it is set, so a control added without a name for
        // screen readers fails here.
        EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
    }
    EXPECT_TRUE(child<QRadioButton>("DupaData")->isChecked());
    // A purpose can only be picked from the list, while an applicant may also be typed; the filter
    // test below relies on the typing.
    EXPECT_FALSE(purpose()->isEditable());
    EXPECT_TRUE(applicant()->isEditable());
    EXPECT_EQ(applicant()->maxVisibleItems(), 24);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(PeriodDialog, DatesAreSetOnceAndKeptBetweenUses)
{
    // Created on 15.03.2026 (the sandbox's clock): a month back, today.
    EXPECT_EQ(from()->date(), QDate(2026, 2, 15));
    EXPECT_EQ(to()->date(), QDate(2026, 3, 15));
    // The clock moves on to 24.04.2026. Dates worked out anew at an opening would then differ from
    // the ones typed in the first use, which the second use must still show.
    box.clock.at = box.clock.at.addDays(40);
    QString caption;
    run(QStringLiteral("AC"), [&](QWidget* d) {
        caption = d->windowTitle();
        from()->setDate(QDate(2017, 3, 1));
        to()->setDate(QDate(2017, 3, 2));
        // Closing with Esc gives up the report but not the dates just set.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(caption, QStringLiteral("Raportare AC"));
    QDate shownFrom, shownTo;
    run(QStringLiteral("CU"), [&](QWidget* d) {
        caption = d->windowTitle();
        shownFrom = from()->date();
        shownTo = to()->date();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(caption, QStringLiteral("Raportare CU"));
    EXPECT_EQ(shownFrom, QDate(2017, 3, 1));
    EXPECT_EQ(shownTo, QDate(2017, 3, 2));
    // Esc wrote no report.
    EXPECT_TRUE(box.shell.opened.isEmpty());
    // contains() on a list compares whole entries, so the entries are joined first to find the
    // beginning of an entry of either scope.
    EXPECT_FALSE(logActions(box.program()).join(QLatin1Char('|')).contains(QStringLiteral("Generare Raport")));
}

TEST_F(PeriodDialog, ListsAreRefilledAtEachOpeningWithAnyFirst)
{
    QStringList purposes, applicants;
    int purposeIndex = -1, applicantIndex = -1;
    // Copies the lists while the dialog is open, so that the checks after it closes see what the
    // clerk saw. Both openings share it, and the second overwrites the first.
    auto look = [&](QWidget* d) {
        purposes = items(purpose());
        applicants = items(applicant());
        purposeIndex = purpose()->currentIndex();
        applicantIndex = applicant()->currentIndex();
        QTest::keyClick(d, Qt::Key_Escape);
    };
    run(QStringLiteral("AC"), look);
    EXPECT_EQ(purposes, (QStringList{"* indiferent *", "construire casa", "extindere", "vanzare"}));
    EXPECT_EQ(applicants.first(), QStringLiteral("* indiferent *"));
    EXPECT_TRUE(applicants.contains(QStringLiteral("POPESCU ION")));
    // This applicant has two permits in the fixture, 7/01.03.2017 and 12/05.03.2017, and still
    // gets a single line.
    EXPECT_EQ(applicants.count(QStringLiteral("POPESCU ION")), 1);
    EXPECT_EQ(purposeIndex, 0);
    EXPECT_EQ(applicantIndex, 0);

    // The added request is a certificate without a date, yet its texts must appear when the dialog
    // is opened for AC: the lists are drawn from the requests of both kinds, whatever the period.
    reportfolder::Request r;
    r.id = 20;
    r.type = QStringLiteral("Certificat de urbanism");
    r.subsemn = QStringLiteral("ZAHARIA DAN");
    r.scopt = QStringLiteral("alipire");
    reportfolder::add(box.program(), r);
    run(QStringLiteral("AC"), look);
    EXPECT_EQ(purposes, (QStringList{"* indiferent *", "alipire", "construire casa", "extindere", "vanzare"}));
    EXPECT_EQ(applicants.last(), QStringLiteral("ZAHARIA DAN"));
    // A refill that did not clear the list first would show this entry twice by now.
    EXPECT_EQ(applicants.count(QStringLiteral("* indiferent *")), 1);
}

TEST_F(PeriodDialog, ChosenTextsBecomeFiltersAndAnyAddsNone)
{
    // One opening fills the lists and sets the dates; request() can then be read from the closed
    // dialog.
    run(QStringLiteral("AC"), [&](QWidget* d) {
        setMarch();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    PeriodReportRequest r = dialog->request(QStringLiteral("AC"));
    EXPECT_TRUE(r.scopt.isEmpty());
    EXPECT_TRUE(r.subsemn.isEmpty());
    EXPECT_EQ(r.order, ReportOrder::ByDate);

    // findText gives -1 for a text that is not listed, which would clear the choice and make the
    // filter checks below fail.
    purpose()->setCurrentIndex(purpose()->findText(QStringLiteral("extindere")));
    applicant()->setCurrentIndex(applicant()->findText(QStringLiteral("POPESCU ION")));
    child<QRadioButton>("DupaNumar")->setChecked(true);
    // The scope comes from the argument, not from the last opening, which was for AC.
    r = dialog->request(QStringLiteral("CU"));
    EXPECT_EQ(r.scope, QStringLiteral("CU"));
    EXPECT_EQ(r.scopt, QStringLiteral("extindere"));
    EXPECT_EQ(r.subsemn, QStringLiteral("POPESCU ION"));
    EXPECT_EQ(r.order, ReportOrder::ByNumber);
    EXPECT_EQ(r.from, QDate(2017, 3, 1));

    // The box writes capitals; a typed name matches the stored one, and a
    // name of no request filters to nothing rather than to everyone.
    struct Case { const char* typed; QString filter; };
    const Case cases[] = {{"popescu ion", QStringLiteral("POPESCU ION")},
                          {"* indiferent *", QString()},
                          {"   ", QString()},
                          {"nimeni", QStringLiteral("NIMENI")}};
    // The names are typed key by key, so they pass through the input handling of the box as a
    // clerk's typing does. "popescu ion" becomes POPESCU ION, and three blanks count as no filter.
    for (const Case& c : cases) {
        applicant()->lineEdit()->clear();
        QTest::keyClicks(applicant()->lineEdit(), QLatin1String(c.typed));
        EXPECT_EQ(dialog->request(QStringLiteral("AC")).subsemn, c.filter) << c.typed;
    }
}

TEST_F(PeriodDialog, WrongPeriodShowsTheBalloonAndKeepsTheDialogOpen)
{
    bool stillOpen = false;
    const QString file = run(QStringLiteral("AC"), [&](QWidget* d) {
        // The start is one day after the end, the smallest period that is wrong.
        from()->setDate(QDate(2017, 3, 2));
        to()->setDate(QDate(2017, 3, 1));
        child<QPushButton>("MemoBut")->click();
        // Read right after the click and before Esc, since the dialog is closed by the time run()
        // returns.
        stillOpen = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(file.isEmpty());
    ASSERT_EQ(box.messages.balloons.size(), 1);
    EXPECT_EQ(box.messages.balloons[0].text, QStringLiteral("Intervalul ales este incorect!"));
    EXPECT_EQ(box.messages.balloons[0].controlName, QStringLiteral("Data0"));
}

TEST_F(PeriodDialog, OneDayPeriodWritesTheReportOpenedWithTheSameCellsAsTheService)
{
    // No Esc here: a report that succeeds closes the dialog itself. Start and end are the same
    // day, so permit 12/05.03.2017 is found only if both ends belong to the period.
    const QString file = run(QStringLiteral("AC"), [&](QWidget*) {
        from()->setDate(QDate(2017, 3, 5));
        to()->setDate(QDate(2017, 3, 5));
        child<QPushButton>("MemoBut")->click();
    });
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(box.shell.opened, QStringList{file});
    const QStringList cells = xlsinterop::cells(file);
    EXPECT_TRUE(cells.contains(QStringLiteral("C11=12/05.03.2017")));
    EXPECT_TRUE(cells.contains(QStringLiteral("A6=in perioada 05.03.2017 - 05.03.2017")));
    EXPECT_TRUE(logActions(box.program()).contains(QStringLiteral("Generare Raport AC")));

    // No purpose, applicant or order is set: empty texts filter nothing, and with one permit on
    // that day the order cannot matter. The cells of the first report were read above, before this
    // second one is written.
    PeriodReportRequest same;
    same.scope = QStringLiteral("AC");
    same.from = same.to = QDate(2017, 3, 5);
    TemplateExporter other(box.program());
    EXPECT_EQ(
        xlsinterop::cells(PeriodReport(box.program(), ProgressPort::none(), other, townHall.data()).produce(same)),
        cells);
}

TEST_F(PeriodDialog, EnterInADateMovesOnAndTheKeyboardReachesEveryControl)
{
    QStringList visited;
    run(QStringLiteral("CU"), [&](QWidget* d) {
        // Qt reports a focus widget only for an active window, so the window must be active before
        // the focus is checked.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_EQ(QApplication::focusWidget(), from());
        QTest::keyClick(from(), Qt::Key_Return);
        visited << QApplication::focusWidget()->objectName();
        // Return is the main key and Enter the one on the keypad; both must move on, and neither
        // may press the default button and start a report.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        visited << QApplication::focusWidget()->objectName();
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(visited, (QStringList{"Data1", "ScopT"}));
}
