/*
 * Gives the registry tests their tables, rows and settings, and drives the real form the way a
 * user would. Rows are inserted with SQL before the form opens; inRegistry() then shows it, runs
 * the test's steps while it is open and closes it. Helpers such as type(), choose() and clickRow()
 * act on the open form, while fisierOf() asks the table itself.
 */
#include "registry/RegistryFixture.h"

#include "admin/UsersFile.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/widgets/BandedGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

void run(const QString& sql, const QVariantList& params)
{
    db::Query q;
    q.sql = QStringList{sql};
    q.params = params;
    q.exec();
}

// An invalid date, as a default QDate() is, becomes a null value and is stored as NULL.
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

} // namespace

void RegistryTest::SetUp()
{
    WindowSlots& w = s.windows;
    w.set(&numberSearch);
    w.set(&registry);
    createMissingTables(s.program());
}

void RegistryTest::addRequests(const QList<RequestRow>& rows)
{
    const QString cereri = quotedTable(tableFile(s.program(), QStringLiteral("Cereri")));
    for (const RequestRow& r : rows)
        run(QStringLiteral("INSERT INTO ") + cereri
                + QStringLiteral(" (IDCERERE, NRCERE, DATACERE, TIPCERE, SUBSEMN, STRADA2, CARTEF, UTZ, TEL1, FISIER)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {r.id, r.number, dateOrNull(r.date), r.type, r.applicant, r.street, r.landRegister, r.user, r.phone, r.file});
}

void RegistryTest::addPermits(const QList<ActRow>& rows)
{
    const QString aut = quotedTable(tableFile(s.program(), QStringLiteral("Aut")));
    for (const ActRow& r : rows)
        run(QStringLiteral("INSERT INTO ") + aut + QStringLiteral(" (IDCERERE, NRAUT, DATAAUT) VALUES (?, ?, ?)"),
            {r.id, r.number, dateOrNull(r.date)});
}

void RegistryTest::addCertificates(const QList<ActRow>& rows)
{
    const QString urb = quotedTable(tableFile(s.program(), QStringLiteral("Urb")));
    // Unlike a permit's number, which is bound as text, this one is converted: "77" is stored as
    // 77 and an empty text as NULL.
    for (const ActRow& r : rows)
        run(QStringLiteral("INSERT INTO ") + urb + QStringLiteral(" (IDCERERE, NRCERT, DATACERT) VALUES (?, ?, ?)"),
            {r.id, r.number.isEmpty() ? QVariant() : QVariant(r.number.toLongLong()), dateOrNull(r.date)});
}

void RegistryTest::addUser(const QString& name)
{
    users::createUsersFile(s.program());
    users::addUser(s.program(), name);
}

void RegistryTest::setScansFolder(const QString& folder)
{
    s.program().settings().writeLocalSetting(QStringLiteral("CONST"), QStringLiteral("CALESCANARI"), folder);
    townHall.load();
}

// Waits for a modal dialog of the given name and runs act on it. It must be called before the
// dialog opens, because the caller is then held up until the dialog closes and only timers still
// run.
void RegistryTest::whenShown(const QString& objectName, const std::function<void(QWidget*)>& act)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The function holds a pointer to itself so that it can schedule its next round. That is a
    // cycle, which both exits break by clearing it; the timer runs its own copy, so act is still
    // valid afterwards.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [objectName, act, clock, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->objectName() == objectName) {
            *poll = nullptr;
            act(modal);
            return;
        }
        // After 10 seconds the wait ends with a recorded failure and no further polling.
        if (clock->elapsed() > 10000) {
            ADD_FAILURE() << "no dialog " << objectName.toStdString() << " was shown";
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

void RegistryTest::inRegistry(const std::function<void()>& body)
{
    bool ran = false;
    whenShown(QStringLiteral("Evidente"), [&](QWidget* w) {
        // A failed ASSERT_ leaves only body, so the form is still closed and showRegistry() can
        // return.
        body();
        ran = true;
        w->close();
    });
    registry.showRegistry();
    EXPECT_TRUE(ran) << "the registry was not shown";
}

void RegistryTest::type(const char* box, const QString& text)
{
    auto* b = control<QComboBox>(box);
    b->setFocus();
    // Real key presses go to the edit field, so handlers that react to typing run as they do for a
    // user.
    QTest::keyClicks(b->lineEdit(), text);
}

void RegistryTest::choose(const char* box, const QString& text)
{
    auto* b = control<QComboBox>(box);
    const int i = b->findText(text);
    // findText() gives -1 for an unknown text, and setting that index would clear the selection.
    ASSERT_GE(i, 0) << text.toStdString();
    b->setCurrentIndex(i);
}

QStringList RegistryTest::listed() const
{
    QStringList names;
    const QAbstractItemModel* m = grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 0).data().toString();
    return names;
}

QString RegistryTest::cell(int row, int column) const { return grid()->model()->index(row, column).data().toString(); }

int RegistryTest::column(const QString& title) const
{
    const QAbstractItemModel* m = grid()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    ADD_FAILURE() << "no column " << title.toStdString();
    // A valid column even after the failure, so the caller can go on.
    return 0;
}

widgets::BandedGrid* RegistryTest::grid() const
{
    return registry.findChild<widgets::BandedGrid*>(QStringLiteral("SMDBGrid3"));
}

// Reads the stored value and not the grid's, so a change that was only displayed does not pass.
QString RegistryTest::fisierOf(qint64 id)
{
    db::Query q;
    q.sql = QStringList{QStringLiteral("SELECT FISIER FROM ") + quotedTable(tableFile(s.program(), QStringLiteral("Cereri"))),
                        QStringLiteral("WHERE IDCERERE = ?")};
    q.params = {id};
    q.open();
    return q.fieldByName(QStringLiteral("FISIER")).asString();
}

void RegistryTest::clickRow(int row)
{
    widgets::BandedGrid* g = grid();
    const QModelIndex index = g->model()->index(row, 0);
    // visualRect() of a row scrolled out of view lies outside the viewport, and the click would
    // miss it.
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
}
