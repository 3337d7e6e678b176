// The legal terms in the registry: the "Termen" column, the filter of the
// late requests and the way to the "Termene" window.
#include "registry/RegistryFixture.h"

#include "platform/widgets/BandedGrid.h"
#include "requests/TermLists.h"
#include "support/FormTestSupport.h"
#include "support/TermFolder.h"
#include "termswindow/TermsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QApplication>

namespace {

class RegistryTerms : public RegistryTest {
public:
    QVector<ExpectedTermRow> expected;

    void SetUp() override
    {
        RegistryTest::SetUp();
        expected = TermFolder::fill(s.program(), s.clock.today());
        townHall.load();
    }
    // IDCERERE of every listed row, by the grid's order.
    QList<qint64> listedIds()
    {
        QList<qint64> ids;
        const int nrcere = column(QStringLiteral("Numar"));
        // The fixture numbers request id n*10 as 1000 - n.
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            ids << (1000 - cell(r, nrcere).toLongLong()) * 10;
        return ids;
    }
    QSet<qint64> expectedIds(const char* list) const
    {
        QSet<qint64> ids;
        for (const ExpectedTermRow& e : expected)
            if (e.list == QLatin1String(list))
                ids.insert(e.idcerere);
        return ids;
    }
};

QSet<qint64> asSet(const QList<qint64>& ids) { return QSet<qint64>(ids.begin(), ids.end()); }

} // namespace

// The column shows the days to the term of every request "in lucru" and
// nothing for the others; the filter keeps exactly those with a negative
// figure, on calendar and on working days alike.
TEST_F(RegistryTerms, TheTermColumnAndTheLateFilterCountTheSameDays)
{
    QHash<qint64, QString> days;
    for (const ExpectedTermRow& e : expected)
        if (e.list == QLatin1String("depasite") || e.list == QLatin1String("scadente"))
            days.insert(e.idcerere, QString::number(e.daysLeft));
    // The fixture's two requests in term with 4 days left (the 16th and 17th written).
    days.insert(160, QStringLiteral("4"));
    days.insert(170, QStringLiteral("4"));
    inRegistry([&] {
        const int term = column(QStringLiteral("Termen"));
        const QList<qint64> ids = listedIds();
        ASSERT_EQ(ids.size(), expected.size() + 10);
        for (int r = 0; r < ids.size(); ++r)
            EXPECT_EQ(cell(r, term), days.value(ids[r])) << "request " << ids[r];

        auto* late = control<QCheckBox>("NumaiDepasite");
        late->setChecked(true);
        EXPECT_EQ(asSet(listedIds()), expectedIds("depasite"));
        EXPECT_EQ(control<QLabel>("FiltreText")->text(), QStringLiteral("Filtre: Numai cele depasite"));
        choose("TipCere", QStringLiteral("Autorizatie de construire"));
        EXPECT_EQ(registry.requestCount(), 0) << "the late ones are all certificates";
        choose("TipCere", QStringLiteral("Certificat de urbanism"));
        EXPECT_EQ(registry.requestCount(), TermFolder::kLate);
        QTest::mouseClick(control<QPushButton>("StergeFiltre"), Qt::LeftButton);
        EXPECT_FALSE(late->isChecked());
        EXPECT_EQ(registry.requestCount(), expected.size() + 10);
    });

    // On working days the terms move past weekends and holidays: the filter
    // still keeps what the column shows below zero, and what the lists of
    // terms call late.
    terms::TermSettings working = townHall.terms();
    working.workingDays = true;
    townHall.saveTerms(working);
    for (const QDate& today : {QDate(2026, 3, 15), QDate(2026, 3, 20), QDate(2026, 4, 1), QDate(2026, 4, 20)}) {
        s.clock.at.setDate(today);
        QSet<qint64> late;
        const TermLists lists = readTermLists(s.program(), working, today);
        for (const TermRow& r : lists.of(terms::TermList::Late))
            late.insert(r.idcerere);
        inRegistry([&] {
            const int term = column(QStringLiteral("Termen"));
            QSet<qint64> negative;
            const QList<qint64> ids = listedIds();
            for (int r = 0; r < ids.size(); ++r)
                if (cell(r, term).toLongLong() < 0)
                    negative.insert(ids[r]);
            EXPECT_EQ(negative, late) << today.toString().toStdString();
            control<QCheckBox>("NumaiDepasite")->setChecked(true);
            EXPECT_EQ(asSet(listedIds()), late) << today.toString().toStdString();
        });
    }
}

// The check box and "Termene..." are reached by their mnemonics and by Tab;
// the box is set anew at every opening, and the window opens from the
// keyboard.
TEST_F(RegistryTerms, TheFilterAndTheTermsWindowByKeyboard)
{
    TermsWindow terms(s.program(), townHall);
    s.windows.set(&terms);
    inRegistry([&] {
        auto* late = control<QCheckBox>("NumaiDepasite");
        auto* button = control<QPushButton>("TermeneBut");
        EXPECT_EQ(late->text(), QStringLiteral("Numai cele &depasite"));
        EXPECT_EQ(late->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
        EXPECT_EQ(late->accessibleName(), QStringLiteral("Numai cele depasite"));
        EXPECT_EQ(button->text(), QStringLiteral("Term&ene..."));
        EXPECT_EQ(button->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));

        registry.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&registry));
        auto* user = control<QComboBox>("UtzC");
        user->setFocus();
        QTest::keyClick(user->lineEdit() ? static_cast<QWidget*>(user->lineEdit()) : user, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), late);
        QTest::keyClick(late, Qt::Key_Space);
        EXPECT_TRUE(late->isChecked());
        EXPECT_EQ(registry.requestCount(), TermFolder::kLate);

        QTest::keyClick(late, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        QString firstTab;
        ModalScript opened = whenModal([&](QWidget* d) {
            firstTab = ::control<QTabWidget>(*d, "TermeneTabs")->tabText(0);
            d->close();
        });
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(opened.window(), &terms);
        EXPECT_EQ(firstTab, QStringLiteral("Cereri depasite (%1)").arg(TermFolder::kLate));
        EXPECT_TRUE(late->isChecked()) << "nothing changed there: the list stays as it was";
    });
    inRegistry([&] { EXPECT_FALSE(control<QCheckBox>("NumaiDepasite")->isChecked()); });
}
