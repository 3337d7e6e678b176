/*
 * Works on modal windows from within a test, compares captions and reads back the action log. A
 * ModalScript must exist before the call that opens the modal window, since that call blocks: its
 * timer polls from the event loop and runs the given action on the first visible modal window. The
 * poll and the script share one State, and both window() and the destructor wait on it, so an
 * action that never ran fails the test.
 */
#include "support/FormTestSupport.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

struct ModalScript::State {
    QElapsedTimer clock;
    std::function<void()> poll;
    QPointer<QWidget> window;
    bool ran = false;
    bool over = false;   // ran, or gave up
};

namespace {
constexpr int kModalWaitMs = 5000;
}

ModalScript::ModalScript(const std::function<void(QWidget*)>& act) : state_(std::make_shared<State>())
{
    state_->clock.start();
    // The closure is stored inside the State it uses; a shared pointer here would make a cycle
    // that never frees it. A tick that comes after the State is gone just returns.
    std::weak_ptr<State> weak = state_;
    state_->poll = [act, weak] {
        const std::shared_ptr<State> s = weak.lock();
        if (!s)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            s->window = modal;
            // Marked before the action runs, because the action may itself run an event loop or
            // destroy the window. Not polling again keeps it to a single run.
            s->ran = true;
            s->over = true;
            act(modal);
            return;
        }
        if (s->clock.elapsed() > kModalWaitMs) {
            s->over = true;
            return;
        }
        QTimer::singleShot(10, s->poll);
    };
    QTimer::singleShot(0, state_->poll);
}

ModalScript::~ModalScript()
{
    wait();
}

QWidget* ModalScript::window()
{
    wait();
    // Null when the window has been destroyed since.
    return state_->window;
}

void ModalScript::wait()
{
    // The extra second lets the poll reach its own limit first and set `over`.
    QTest::qWaitFor([this] { return state_->over; }, kModalWaitMs + 1000);
    // wait() runs again in the destructor, and checked_ keeps a missing window from being reported
    // twice.
    if (!state_->ran && !checked_)
        ADD_FAILURE() << "no modal window opened within " << kModalWaitMs << " ms";
    checked_ = true;
}

ModalScript whenModal(const std::function<void(QWidget*)>& act)
{
    return ModalScript(act);
}

namespace {

QString captionOf(const QWidget& window, const QObject* o)
{
    if (o == &window)
        return window.windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(o))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(o))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(o))
        return g->title();
    if (auto* a = qobject_cast<const QAction*>(o))
        return a->text();
    if (auto* e = qobject_cast<const QLineEdit*>(o))
        return e->text();
    if (auto* m = qobject_cast<const QMenu*>(o))
        return m->title();
    // Must follow the specific kinds: buttons, labels and line edits are widgets too and would
    // give their window title instead.
    if (auto* w = qobject_cast<const QWidget*>(o))
        return w->windowTitle();
    return o->property("text").toString();
}

} // namespace

void expectCaptions(const QWidget& window, std::initializer_list<Caption> captions)
{
    for (const Caption& c : captions) {
        const QString name = QLatin1String(c.objectName);
        // findChild() searches only below the window, so the window's own name is compared first.
        const QObject* o = window.objectName() == name ? &window : window.findChild<QObject*>(name);
        if (!o) {
            ADD_FAILURE() << window.objectName().toStdString() << " has no control named " << c.objectName;
            continue;
        }
        EXPECT_EQ(captionOf(window, o), QString::fromUtf8(c.caption)) << c.objectName;
    }
}

QStringList logActions(const Program& program)
{
    QStringList actions;
    const QString file = tableFile(program, QStringLiteral("Log"));
    // No table file means an empty list, not an error from opening the query.
    if (!QFileInfo::exists(file))
        return actions;
    db::Query q;
    q.sql << QStringLiteral("SELECT * FROM ") + quotedTable(file) << QStringLiteral("ORDER BY IDLOG");
    q.open();
    for (q.first(); !q.eof(); q.next())
        actions << q.fieldByName(QStringLiteral("ACTIUNE")).asString();
    return actions;
}
