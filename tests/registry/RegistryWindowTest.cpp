#include "registry/RegistryFixture.h"

#include "platform/widgets/BandedGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString AC = QStringLiteral("Autorizatie de construire");
const QString AD = QStringLiteral("Autorizatie de desfiintare");
const QString CU = QStringLiteral("Certificat de urbanism");

class Registry : public RegistryTest {
public:
    void SetUp() override
    {
        RegistryTest::SetUp();
        addUser(QStringLiteral("MARIUS"));
        addUser(QStringLiteral("ELENA"));
        addRequests({
            {1, 10, QDate(2016, 3, 1), AC, "POPESCU ION", "Strada Mare", "CF 100", "ELENA", "0740111222", ""},
            {2, 11, QDate(2017, 1, 1), CU, "IONESCU ANA", "str. Morii", "CF 200/1", "MARIUS", "0212", ""},
            {3, 12, QDate(2017, 12, 31), AD, "Popa Dan", "STRADA MARE", "cf 300", "ELENA", "0740", "3.pdf"},
            {4, 13, QDate(2018, 1, 1), CU, "POPESCU MARIA", "Bd. 50% Unirii", "", "MARIUS", "", ""},
            {5, 14, QDate(2018, 6, 1), AC, "O'NEIL \"GIGI\"", "Str. \"Dorobanti\"_1", "", "ELENA", "", ""},
        });
    }
};

} // namespace

TEST_F(Registry, WindowAndControlsCarryTheirNamesAndCaptions)
{
    EXPECT_EQ(registry.objectName(), QStringLiteral("Evidente"));
    EXPECT_EQ(registry.windowTitle(), QStringLiteral("Permitra"));
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"CerereAddBut", "&Adauga cerere"}, {"CerereModiBut", "&Modifica cerere"}, {"CerereDelBut", "&Sterge cerere"},
                   {"ListBut", "Listeaza"},          {"AddScanB", "Adauga"},                 {"DelScanB", "Sterge"},
                   {"ViewScanB", "Arata"}};
    for (const auto& b : buttons) {
        auto* button = control<QPushButton>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QLatin1String(b.caption)) << b.name;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << b.name;
    }
    EXPECT_EQ(control<QToolButton>("NrSearch")->toolTip(), QStringLiteral("Cauta dupa numar C.U./A.C."));
    EXPECT_EQ(control<QToolButton>("NrSearch")->accessibleName(), QStringLiteral("Cauta dupa numar C.U./A.C."));
    for (const char* box : {"TipCere", "NrCereX", "AnulX", "SubsemnatX", "StradaX", "CartefX", "UtzC"})
        EXPECT_FALSE(control<QComboBox>(box)->accessibleName().isEmpty()) << box;

    auto* g = grid();
    ASSERT_NE(g, nullptr);
    const QStringList titles{"Subsemnatul", "Numar",  "Data intrarii", "Tip",      "Stare",    "Telefon",
                             "Localitatea", "Strada", "Nr.",           "Valabil. (luni)", "Operator", "Scopul"};
    const int widths[] = {168, 51, 67, 125, 71, 80, 87, 110, 29, 49, 76, 310};
    ASSERT_EQ(g->model()->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(g->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(g->columnWidth(c), widths[c]) << c;
    }
    EXPECT_EQ(g->columnAlignment(2), Qt::AlignHCenter);
    EXPECT_EQ(g->columnAlignment(5), Qt::AlignRight);
    const QList<widgets::GridBand> bands = g->bandedHeader()->bands();
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands[0].caption, QStringLiteral("Cererea"));
    EXPECT_EQ(g->bandedHeader()->bandOf(0), -1);
    EXPECT_EQ(g->bandedHeader()->bandOf(1), 0);
    EXPECT_EQ(g->bandedHeader()->bandOf(5), 0);
    EXPECT_EQ(bands[1].caption, QStringLiteral("Lucrarea"));
    EXPECT_EQ(g->bandedHeader()->bandOf(6), 1);
    EXPECT_EQ(g->bandedHeader()->bandOf(9), 1);
    EXPECT_EQ(g->bandedHeader()->bandOf(10), -1);
}

TEST_F(Registry, OpensOnEveryRequestInDateOrderWithTheLastOneCurrent)
{
    inRegistry([&] {
        EXPECT_EQ(listed(), (QStringList{"POPESCU ION", "IONESCU ANA", "Popa Dan", "POPESCU MARIA", "O'NEIL \"GIGI\""}));
        EXPECT_EQ(currentId(), 5);
        EXPECT_EQ(grid()->currentIndex().row(), 4);
        EXPECT_EQ(control<QLabel>("NumarCereri")->text(), QStringLiteral("5 cereri"));
        EXPECT_EQ(cell(0, 2), QStringLiteral("01.03.2016"));
        EXPECT_EQ(control<QComboBox>("AnulX")->count(), 4);   // the "any" item and 2016, 2017, 2018
        EXPECT_EQ(control<QComboBox>("UtzC")->itemText(1), QStringLiteral("ELENA"));
        EXPECT_EQ(control<QComboBox>("UtzC")->itemText(2), QStringLiteral("MARIUS"));
    });
}

TEST_F(Registry, FiltersNarrowTheListAndCombine)
{
    struct Case {
        const char* name;
        std::function<void(Registry&)> set;
        QStringList expected;
    };
    const QStringList all{"POPESCU ION", "IONESCU ANA", "Popa Dan", "POPESCU MARIA", "O'NEIL \"GIGI\""};
    const Case cases[] = {
        {"type", [](Registry& t) { t.choose("TipCere", AC); }, {"POPESCU ION", "O'NEIL \"GIGI\""}},
        {"street typed in lower case matches any stored case", [](Registry& t) { t.type("StradaX", "mare"); },
         {"POPESCU ION", "Popa Dan"}},
        {"type and street", [](Registry& t) { t.choose("TipCere", AD); t.type("StradaX", "MARE"); }, {"Popa Dan"}},
        {"type, street and land register",
         [](Registry& t) { t.choose("TipCere", AC); t.type("StradaX", "MARE"); t.type("CartefX", "cf 1"); }, {"POPESCU ION"}},
        {"land register upper-cased", [](Registry& t) { t.type("CartefX", "cf 3"); }, {"Popa Dan"}},
        {"applicant from the start, stored upper case only", [](Registry& t) { t.type("SubsemnatX", "pop"); },
         {"POPESCU ION", "POPESCU MARIA"}},
        {"applicant inside a name does not match", [](Registry& t) { t.type("SubsemnatX", "ESCU"); }, {}},
        {"number from the list", [](Registry& t) { t.type("NrCereX", "12"); }, {"Popa Dan"}},
        {"typed number that selects no item", [](Registry& t) { t.type("NrCereX", "99"); }, all},
        {"year bounds inclusive", [](Registry& t) { t.choose("AnulX", "2017"); }, {"IONESCU ANA", "Popa Dan"}},
        {"year and operator", [](Registry& t) { t.choose("AnulX", "2017"); t.choose("UtzC", "ELENA"); }, {"Popa Dan"}},
        {"year back to any", [](Registry& t) { t.choose("AnulX", "2017"); t.control<QComboBox>("AnulX")->setCurrentIndex(0); }, all},
        {"double quote in the street", [](Registry& t) { t.type("StradaX", "\"DOROBANTI\""); }, {"O'NEIL \"GIGI\""}},
        {"apostrophe in the applicant", [](Registry& t) { t.type("SubsemnatX", "O'NEIL \""); }, {"O'NEIL \"GIGI\""}},
        {"percent sign in the street", [](Registry& t) { t.type("StradaX", "50%"); }, {"POPESCU MARIA"}},
        {"underscore in the street matches one character", [](Registry& t) { t.type("StradaX", "\"_1"); }, {"O'NEIL \"GIGI\""}},
        {"blank street does not filter", [](Registry& t) { t.type("StradaX", "   "); }, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inRegistry([&] {
            c.set(*this);
            EXPECT_EQ(listed(), c.expected);
            EXPECT_EQ(control<QLabel>("NumarCereri")->text(), registry.countText());
            EXPECT_EQ(registry.requestCount(), c.expected.size());
            if (!c.expected.isEmpty())
                EXPECT_EQ(grid()->currentIndex().row(), c.expected.size() - 1) << "the last row is current";
        });
        // Reset the kept type for the next case.
        control<QComboBox>("TipCere")->setCurrentIndex(0);
    }
}
