// "Tipizate" on the main window's strip: the eleven blank forms.
#include "admin/TownHall.h"
#include "mainwindow/MainWindow.h"
#include "startup/Payloads.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

// Fetches each widget by its object name, so a renamed button fails here even when its caption is
// unchanged.
TEST(BlankFormsMenu, TipizateDropsDownTheElevenFormsInOrderAndEachOpensItsOwn)
{
    Sandbox s;
    admin::TownHall townHall(s.program());
    MainWindow form(s.program(), townHall);
    auto* button = form.findChild<QToolButton*>(QStringLiteral("MBut4"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Tipizate"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Lista formularelor."));
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    auto* strip = form.findChild<QWidget*>(QStringLiteral("Panel1"))->layout();
    // The layout index gives the place on the strip: "Tipizate" must come directly after MBut2 and
    // directly before MButAdm, with nothing between them.
    EXPECT_EQ(strip->indexOf(button), strip->indexOf(control<QToolButton>(form, "MBut2")) + 1) << "after Raportari";
    EXPECT_EQ(strip->indexOf(control<QToolButton>(form, "MButAdm")), strip->indexOf(button) + 1) << "before Setari";

    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("PopupMenu1"));
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    // The order counts as well as the wording, because the triggers below pick their forms by
    // position in this list.
    EXPECT_EQ(captions, (QStringList{"Cerere A.C.", "Cerere C.U.", "Aviz consiliu A.C.", "Aviz consiliu C.U.",
                                     "Autorizatie de construire", "Certificat urbanism",
                                     "Comunicare inceperea lucrarilor ITC", "Comunicare privind lucrarilor ITC",
                                     "Prelungire autorizatie construire", "Prelungire certificat urbanism",
                                     "Comunicare incheierea lucrarilor"}));

    // The last entry is triggered before the first, so a menu that opened forms by order of use
    // instead of by entry would fail. Index 10 must give M11 and index 0 must give M1: the form
    // number is the index plus one.
    menu->actions().at(10)->trigger();
    menu->actions().at(0)->trigger();
    ASSERT_EQ(s.shell.opened.size(), 2);
    EXPECT_EQ(QFileInfo(s.shell.opened[0]).fileName(), QStringLiteral("M11_0.pdf"));
    EXPECT_EQ(QFileInfo(s.shell.opened[1]).fileName(), QStringLiteral("M1_0.pdf"));
    // Comparing the bytes with the embedded payload shows that the right form was written out
    // under the right name.
    EXPECT_EQ(Sandbox::readFile(s.shell.opened[0]), Payloads::data(QStringLiteral("M11"), QStringLiteral("MODEL")));
    EXPECT_EQ(Sandbox::readFile(s.shell.opened[1]), Payloads::data(QStringLiteral("M1"), QStringLiteral("MODEL")));
}
