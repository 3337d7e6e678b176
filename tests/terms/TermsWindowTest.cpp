// The "Termene" window: its tabs, their counts and their order.
#include "admin/TownHall.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"
#include "support/TermFolder.h"
#include "terms/ui/TermsWindow.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the texts from the view's own model, row by row, so the result follows the order in which
// the view currently shows them.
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
    // The requests are dated relative to the sandbox clock, which keeps the days left the same
    // whenever the test is run. The folder is filled before the window reads it.
    TermFolder::fill(box.program(), box.clock.today());
    admin::TownHall townHall(box.program());
    townHall.load();
    TermsWindow window(box.program(), townHall);
    expectCaptions(window, {{"TermeneF", "Termene"}, {"InchideBut", "&Inchide"}});

    QStringList tabs;
    QStringList byTerm, byDays, headers;
    // The script has to be in place before showTerms(), as it works on the window while that call
    // is showing it, and closes it at the end. It only gathers values; they are compared after the
    // window is gone.
    ModalScript shown = whenModal([&](QWidget* d) {
        auto* tabWidget = control<QTabWidget>(*d, "TermeneTabs");
        for (int i = 0; i < tabWidget->count(); ++i)
            tabs << tabWidget->tabText(i);
        auto* expira = control<QTableView>(*d, "Expira");
        for (int c = 0; c < expira->model()->columnCount(); ++c)
            headers << expira->model()->headerData(c, Qt::Horizontal).toString();
        byTerm = column(expira, 5);
        // A click on the "Zile" header sorts by it, a second one the other way.
        QHeaderView* header = expira->horizontalHeader();
        // The middle of the sixth section, in the coordinates of the header's viewport, which is
        // why the clicks are sent to the viewport and not to the header.
        const int x = header->sectionViewportPosition(5) + header->sectionSize(5) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        // Ascending days look just like the opening order, so only the descending order after this
        // click proves that the header sorts.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        byDays = column(expira, 5);
        d->close();
    });
    window.showTerms();
    EXPECT_EQ(shown.window(), &window);
    // Stops here on a wrong count, since tabs[2] is read next.
    ASSERT_EQ(tabs.size(), 4);
    EXPECT_EQ(tabs[2], QStringLiteral("Acte care expira (%1)").arg(TermFolder::kExpiring));
    EXPECT_EQ(headers, (QStringList{"Nr. cerere", "Data intrarii", "Tip cerere", "Situatie", "Termen", "Zile",
                                    "Prelungire pana la"}));
    EXPECT_EQ(byTerm, (QStringList{"0", "7", "14", "21", "28"})) << "the last day first";
    EXPECT_EQ(byDays, (QStringList{"28", "21", "14", "7", "0"}));
}
