// The "Termene" window: its tabs, their counts and their order.
#include "admin/TownHall.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"
#include "support/TermFolder.h"
#include "support/XlsInterop.h"
#include "reports/TemplateExporter.h"
#include "termswindow/TermsWindow.h"

#include <QDir>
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
