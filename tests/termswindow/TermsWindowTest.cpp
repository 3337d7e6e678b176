// The "Termene" window: its tabs, their counts and their order.
#include "admin/TownHall.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"
#include "support/TermFolder.h"
#include "support/XlsInterop.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "reports/TemplateExporter.h"
#include "requestform/RequestForm.h"
#include "startup/Payloads.h"
#include "termswindow/TermsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList column(const QTableView* view, int c)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, c).data().toString();
    return out;
}

} // namespace

TEST(TermsWindow, TabsSortByAnyColumnAndStartMostUrgentFirst)
{
    Sandbox box;
    TermFolder::fill(box.program(), box.clock.today());
    admin::TownHall townHall(box.program());
    townHall.load();
    TermsWindow window(box.program(), townHall);
    expectCaptions(window, {{"TermeneF", "Termene"}, {"InchideBut", "&Inchide"}});

    QStringList tabs;
    QStringList byTerm, byDays, headers;
    QString selectedDays;
    ModalScript shown = whenModal([&](QWidget* d) {
        auto* tabWidget = control<QTabWidget>(*d, "TermeneTabs");
        for (int i = 0; i < tabWidget->count(); ++i)
            tabs << tabWidget->tabText(i);
        auto* expira = control<QTableView>(*d, "Expira");
        for (int c = 0; c < expira->model()->columnCount(); ++c)
            headers << expira->model()->headerData(c, Qt::Horizontal).toString();
        byTerm = column(expira, 5);
        expira->selectRow(1); // 7 days left
        // A click on the "Zile" header sorts by it, a second one the other way.
        QHeaderView* header = expira->horizontalHeader();
        const int x = header->sectionViewportPosition(5) + header->sectionSize(5) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        byDays = column(expira, 5);
        selectedDays = expira->selectionModel()->selectedRows(5).value(0).data().toString();
        d->close();
    });
    window.showTerms();
    EXPECT_EQ(shown.window(), &window);
    ASSERT_EQ(tabs.size(), 4);
    EXPECT_EQ(tabs[2], QStringLiteral("Acte care expira (%1)").arg(TermFolder::kExpiring));
    EXPECT_EQ(headers, (QStringList{"Nr. cerere", "Data intrarii", "Tip cerere", "Situatie", "Termen", "Zile",
                                    "Prelungire pana la"}));
    EXPECT_EQ(byTerm, (QStringList{"0", "7", "14", "21", "28"})) << "the last day first";
    EXPECT_EQ(byDays, (QStringList{"28", "21", "14", "7", "0"}));
    EXPECT_EQ(selectedDays, QStringLiteral("7")) << "the selection follows its row";
}

// "Export in Excel" writes the tab shown, as shown, into the next report file.
TEST(TermsWindow, ExportWritesTheShownTabThroughTheTemplate)
{
    Sandbox box;
    const QVector<ExpectedTermRow> expected = TermFolder::fill(box.program(), box.clock.today());
    QDir().mkpath(box.program().folders().tempFolder);
    admin::TownHall townHall(box.program());
    townHall.load();
    TemplateExporter exporter(box.program());
    box.windows.set(&exporter);
    TermsWindow window(box.program(), townHall);

    ModalScript shown = whenModal([&](QWidget* d) {
        control<QTabWidget>(*d, "TermeneTabs")->setCurrentIndex(0);
        QTest::mouseClick(control<QPushButton>(*d, "ExportBut"), Qt::LeftButton);
        d->close();
    });
    window.showTerms();
    EXPECT_EQ(shown.window(), &window);
    ASSERT_EQ(box.shell.opened.size(), 1);
    EXPECT_EQ(box.shell.opened[0].toStdString(),
              TemplateExporter::reportName(box.program().folders().programFolder, 0).toStdString());

    QStringList want{"A1=Nr. crt.", "B1=Nr. cerere", "C1=Data intrarii", "D1=Tip cerere",
                     "E1=Situatie", "F1=Termen",     "G1=Zile",          "H1=Prelungire pana la"};
    int n = 0;
    // The late ones, the last day first: the fixture made them 4 to 1 days over.
    QVector<ExpectedTermRow> late;
    for (const ExpectedTermRow& e : expected)
        if (e.list == QLatin1String("depasite"))
            late.append(e);
    std::sort(late.begin(), late.end(), [](const auto& a, const auto& b) { return a.term < b.term; });
    for (const ExpectedTermRow& e : late) {
        const QString r = QString::number(2 + n++);
        want << "A" + r + "=#" + QString::number(n) << "B" + r + "=#" + QString::number(e.nrcere)
             << "C" + r + "=" + e.datacere.toString("dd.MM.yyyy") + " (date)"
             << "D" + r + "=" + e.tipcere << "E" + r + "=termen depasit"
             << "F" + r + "=" + e.term.toString("dd.MM.yyyy") + " (date)"
             << "G" + r + "=#" + QString::number(e.daysLeft);
    }
    EXPECT_EQ(xlsinterop::cells(box.shell.opened[0]), want);
}

namespace {

// The window over the fixture folder, with the entry form it changes requests in.
struct TermsWithForm {
    Sandbox box;
    QVector<ExpectedTermRow> expected = TermFolder::fill(box.program(), box.clock.today());
    admin::TownHall townHall{box.program()};
    RequestForm form{box.program()};
    TermsWindow window{box.program(), townHall};

    TermsWithForm()
    {
        townHall.load();
        box.windows.set(&form);
        box.windows.set(&window);
    }
    ~TermsWithForm() { box.windows = WindowSlots{}; }

    QString cereri(qint64 id, const char* field)
    {
        db::Query q;
        q.sql << "SELECT " + QLatin1String(field) + " FROM " + quotedTable(tableFile(box.program(), "Cereri"))
              << "WHERE IDCERERE=?";
        q.params = {id};
        q.open();
        return q.eof() ? QStringLiteral("<none>") : q.fieldByName(QLatin1String(field)).asString();
    }
};

} // namespace

// Enter on a row opens its request in the entry form, as the registry's
// "Modifica cerere" does; once saved, the lists are read again. A double
// click does the same; the operator rule holds here too.
TEST(TermsWindow, EnterOnARowChangesItsRequestAndTheListsAreReadAgain)
{
    TermsWithForm t;
    t.box.program().currentUser = QStringLiteral("ADMIN");
    const qint64 mostLate = 40; // the fixture's 4 days over: first by its last day
    QString loaded, tabAfter;
    bool enterIsTheFormsOwn = false;
    ModalScript shown = whenModal([&](QWidget* d) {
        auto* late = control<QTableView>(*d, "Depasite");
        EXPECT_EQ(d->focusWidget(), late);
        ModalScript entry = whenModal([&](QWidget* f) {
            loaded = control<QLineEdit>(*f, "NrCere")->text();
            control<QComboBox>(*f, "Statut")->setCurrentText("aprobata");
            // The fixture's requests name no applicant, which the form asks for.
            control<QLineEdit>(*f, "Subsemn")->setText(QStringLiteral("POP ION"));
            QTest::mouseClick(control<QPushButton>(*f, "MemoBut"), Qt::LeftButton);
            if (f->isVisible()) {
                ADD_FAILURE() << "not saved: " << t.box.messages.balloons.value(0).text.toStdString();
                static_cast<QDialog*>(f)->reject();
            }
        });
        QTest::keyClick(late, Qt::Key_Return);
        enterIsTheFormsOwn = entry.window() == &t.form;
        tabAfter = control<QTabWidget>(*d, "TermeneTabs")->tabText(0);
        // A double click on the next row opens the form too; closed, nothing changes.
        ModalScript again = whenModal([&](QWidget* f) { static_cast<QDialog*>(f)->reject(); });
        // The view's own signal: a simulated double click lets the script's
        // timer run first, and it would answer this window instead.
        emit late->doubleClicked(late->model()->index(0, 0));
        EXPECT_EQ(again.window(), &t.form);
        d->close();
    });
    EXPECT_TRUE(t.window.showTerms()) << "a request was changed";
    EXPECT_EQ(shown.window(), &t.window);
    EXPECT_TRUE(enterIsTheFormsOwn);
    EXPECT_EQ(loaded, QString::number(1000 - mostLate / 10));
    EXPECT_EQ(t.cereri(mostLate, "STATUT"), "aprobata");
    EXPECT_EQ(tabAfter, QStringLiteral("Cereri depasite (%1)").arg(TermFolder::kLate - 1));

    // A clerk may change only his own requests.
    t.box.program().currentUser = QStringLiteral("ELENA");
    ModalScript refused = whenModal([&](QWidget* d) {
        QTest::keyClick(control<QTableView>(*d, "Depasite"), Qt::Key_Enter);
        d->close();
    });
    EXPECT_FALSE(t.window.showTerms());
    ASSERT_FALSE(t.box.messages.balloons.isEmpty());
    EXPECT_TRUE(t.box.messages.balloons.last().text.startsWith("Nu puteti modifica"));
}

// "Deschide actul" issues or reopens the row's certificate or permit, kept
// beside the data as from the registry's document menu.
TEST(TermsWindow, TheRowsActOpensAsFromTheRegistry)
{
    TermsWithForm t;
    Payloads::writeInstalledFiles(t.box.program());
    const QString kept = t.box.program().folders().dataInUse + QStringLiteral("/80.rtf");
    ModalScript shown = whenModal([&](QWidget* d) {
        control<QTabWidget>(*d, "TermeneTabs")->setCurrentIndex(2);
        auto* act = control<QPushButton>(*d, "ActBut");
        EXPECT_EQ(act->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
        control<QTableView>(*d, "Expira")->setFocus();
        QTest::mouseClick(act, Qt::LeftButton);
        d->close();
    });
    t.window.showTerms();
    EXPECT_EQ(shown.window(), &t.window);
    ASSERT_EQ(t.box.shell.opened.size(), 1);
    EXPECT_EQ(t.box.shell.opened[0], kept) << "the one expiring first: 0 days left";
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("CERTIFICAT DE URBANISM"));
}

// The lists only read: Tab leaves them for the buttons and Ctrl+Tab turns
// the page, so every tab and button is reached from the keyboard.
TEST(TermsWindow, TabLeavesTheListAndCtrlTabTurnsThePage)
{
    Sandbox box;
    TermFolder::fill(box.program(), box.clock.today());
    admin::TownHall townHall(box.program());
    townHall.load();
    TermsWindow window(box.program(), townHall);
    QWidget* afterTab = nullptr;
    int page = -1;
    ModalScript shown = whenModal([&](QWidget* d) {
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        auto* late = control<QTableView>(*d, "Depasite");
        ASSERT_TRUE(late->hasFocus());
        QTest::keyClick(late, Qt::Key_Tab, Qt::ControlModifier);
        page = control<QTabWidget>(*d, "TermeneTabs")->currentIndex();
        auto* due = control<QTableView>(*d, "Scadente");
        due->setFocus();
        QTest::keyClick(due, Qt::Key_Tab);
        afterTab = QApplication::focusWidget();
        d->close();
    });
    window.showTerms();
    EXPECT_EQ(shown.window(), &window);
    EXPECT_EQ(page, 1);
    ASSERT_NE(afterTab, nullptr);
    EXPECT_TRUE(qobject_cast<QPushButton*>(afterTab)) << afterTab->metaObject()->className();
}
