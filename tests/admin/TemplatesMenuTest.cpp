// "Modele de Listare" of the administration dialog, and the workstation's
// choice of a PDF copy of every issued document.
#include "admin/TownHall.h"
#include "admin/ui/AdminDialog.h"
#include "admin/ui/TemplateFieldsDialog.h"
#include "documents/PdfCopy.h"
#include "platform/os/FileNames.h"
#include "startup/Payloads.h"
#include "support/FormTestSupport.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

// Triggers the menu entries as a click would and compares the paths handed to the sandbox's shell,
// so no real editor starts.
TEST(TemplatesMenu, ModeleDeListareOpensEachTemplateOfTheDataFolder)
{
    Sandbox s;
    admin::TownHall townHall(s.program());
    AdminDialog admin(s.program(), townHall);
    auto* button = admin.findChild<QPushButton*>(QStringLiteral("ModeleB"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Modele de Listare"));
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("PopupMenu1"));

    // The templates must be on disk before an entry is triggered, because an entry whose file is
    // missing opens nothing.
    Payloads::writeInstalledFiles(s.program());
    const QString data = s.program().folders().dataInUse;
    struct Item { const char* name; const char* caption; const char* file; };
    const Item items[] = {
        {"ModelAut", "Model Autorizatie", "ModelAut.rtf"},       {"ModelCert", "Model C.U.", "ModelCertif.rtf"},
        {"AvizAC", "Aviz Consiliu A.C.", "AvizConsiliuAC.rtf"},   {"AvizCU", "Aviz Consiliu C.U.", "AvizConsiliuCU.rtf"},
        {"PrelAC", "Cerere Prelungire A.C.", "PrelungireAC.rtf"}, {"PrelCU", "Cerere Prelungire C.U.", "PrelungireCU.rtf"},
    };
    ASSERT_EQ(menu->actions().size(), 8); // the six templates, a separator, the fields' help
    for (int i = 0; i < 6; ++i) {
        QAction* a = menu->actions().at(i);
        EXPECT_EQ(a->objectName(), QLatin1String(items[i].name));
        EXPECT_EQ(a->text(), QLatin1String(items[i].caption));
        // Emptied before each trigger, so the comparison also fails if an entry opens a second
        // file.
        s.shell.opened.clear();
        a->trigger();
        EXPECT_EQ(s.shell.opened, QStringList{data + QLatin1Char('/') + QLatin1String(items[i].file)}) << items[i].name;
    }

    // The help lists every placeholder an office's own template may use,
    // the act's own number and date among them.
    QAction* help = menu->actions().at(7);
    EXPECT_EQ(help->objectName(), QStringLiteral("CampuriModeleItem"));
    QString dialog, shown;
    {
        // The script closes whichever dialog appears, even one of the wrong type, so that trigger
        // returns and the name check below can report it. The braces end the script's life before
        // the menu is used again.
        const ModalScript opened = whenModal([&](QWidget* d) {
            dialog = d->objectName();
            if (auto* fields = qobject_cast<TemplateFieldsDialog*>(d))
                shown = fields->text();
            d->close();
        });
        help->trigger();
    }
    EXPECT_EQ(dialog, QStringLiteral("CampuriModele"));
    for (const char* name :
         {"[NrCert]", "[DataCert]", "[NrAut]", "[DataAut]", "[DENPRIMARIE]", "[Subsemn]", "[RegJur1]", "[XA1]"})
        EXPECT_TRUE(shown.contains(QLatin1String(name))) << name;

    // A template stored in other letter case is found; a missing one opens nothing.
    QFile::rename(data + QStringLiteral("/ModelAut.rtf"), data + QStringLiteral("/MODELAUT.RTF"));
    // Entry 5 now has no file, while entry 0 has one in capitals. Both are triggered, yet just one
    // path is expected, spelled as it is on disk.
    QFile::remove(data + QStringLiteral("/PrelungireCU.rtf"));
    s.shell.opened.clear();
    menu->actions().at(0)->trigger();
    menu->actions().at(5)->trigger();
    EXPECT_EQ(s.shell.opened, QStringList{data + QStringLiteral("/MODELAUT.RTF")});
}

TEST(TemplatesMenu, ThePdfCopyIsAWorkstationChoiceSavedWithTheDialog)
{
    Sandbox s;
    admin::TownHall townHall(s.program());
    AdminDialog admin(s.program(), townHall);
    auto* box = admin.findChild<QCheckBox*>(QStringLiteral("CopiePDF"));
    ASSERT_NE(box, nullptr);
    // The dialog was built on this townHall, and load is what fills its controls from the stored
    // settings.
    townHall.load();
    EXPECT_FALSE(box->isChecked()) << "off by default";
    // The box is offered only where an office program is found. setChecked also works on a
    // disabled box, so the steps below do not depend on the machine.
    EXPECT_EQ(box->isEnabled(), !documents::officeProgram().isEmpty());
    box->setChecked(true);
    admin.saveSettings();
    EXPECT_TRUE(documents::pdfCopyEnabled(s.program()));
    // The choice is kept as the text DA among the workstation's own settings.
    EXPECT_EQ(s.program().settings().readWorkstationSetting(QStringLiteral("COPIEPDF")), QStringLiteral("DA"));
    box->setChecked(false);
    // The box was cleared without saveSettings, so loading again has to bring back the stored
    // choice.
    townHall.load();
    EXPECT_TRUE(box->isChecked()) << "what is stored comes back";
}
