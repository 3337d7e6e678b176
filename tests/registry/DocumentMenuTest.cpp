// "Listeaza" of the registry: the documents of the request under the cursor.
#include "registry/RegistryFixture.h"

#include "admin/TownHallSettings.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "startup/Payloads.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DocumentMenu : public RegistryTest {
public:
    void SetUp() override
    {
        RegistryTest::SetUp();
        writeTownHall(s.program().settings(), {QStringLiteral("Ion Pop"), QStringLiteral("Ana Rus"), QStringLiteral("Dan Marin"),
                                               0, QStringLiteral("Sebes")});
        townHall.load();
        Payloads::writeInstalledFiles(s.program());
        s.program().currentUser = QStringLiteral("ELENA");
    }
    QStringList logActions()
    {
        db::Query q;
        q.sql << QStringLiteral("SELECT ACTIUNE FROM ") + quotedTable(tableFile(s.program(), QStringLiteral("Log")));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("ACTIUNE")).asString();
        return out;
    }
};

} // namespace

TEST_F(DocumentMenu, TheCertificateOfTheCurrentRequestIsIssuedKeptAndLogged)
{
    addRequests({{1, 10, QDate(2026, 3, 1), QStringLiteral("Autorizatie de construire"), "POPESCU ION", "Strada Mare", "CF 1",
                  "ELENA", "", ""},
                 {2, 11, QDate(2026, 3, 2), QStringLiteral("Certificat de urbanism"), "IONESCU ANA", "str. Morii", "CF 200/1",
                  "ELENA", "", ""}});
    addCertificates({{2, "77", QDate(2026, 3, 10)}});
    inRegistry([this] {
        ASSERT_EQ(currentId(), 2);
        auto* list = control<QPushButton>("ListBut");
        QMenu* menu = list->menu();
        ASSERT_NE(menu, nullptr);
        QAction* act = menu->findChild<QAction*>(QStringLiteral("ListCert"));
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->text(), QStringLiteral("Certificat de Urbanism"));
        act->trigger();
        menu->findChild<QAction*>(QStringLiteral("ListAviz"))->trigger();
    });
    const QString kept = s.program().folders().dataInUse + QStringLiteral("/2.rtf");
    ASSERT_TRUE(QFileInfo::exists(kept));
    const QByteArray rtf = readAll(kept);
    EXPECT_TRUE(rtf.contains("CERTIFICAT DE URBANISM"));
    EXPECT_TRUE(rtf.contains("IONESCU ANA"));
    EXPECT_TRUE(rtf.contains("PRIM\\'c3RIA SEBES")) << "the town hall of the administration dialog, in capitals";
    EXPECT_TRUE(rtf.contains("JUDE\\'deUL ALBA"));
    ASSERT_EQ(s.shell.opened.size(), 2);
    EXPECT_EQ(s.shell.opened[0], kept);
    EXPECT_TRUE(QFileInfo(s.shell.opened[1]).fileName().startsWith(QStringLiteral("List")));
    EXPECT_TRUE(readAll(s.shell.opened[1]).contains("SOLICITARE DE AVIZ"));
    EXPECT_EQ(logActions().count(QStringLiteral("Listare Certificat de urbanism - IONESCU ANA")), 2);
}

TEST_F(DocumentMenu, AnEmptyListIssuesNothing)
{
    inRegistry([this] { registry.issueDocument(0); });
    EXPECT_TRUE(s.shell.opened.isEmpty());
    EXPECT_TRUE(logActions().filter(QStringLiteral("Listare")).isEmpty());
}
