/*
 * Collects the widgets of a window that a user operates and reports those whose accessible name is
 * blank. Both public functions go through the same controls() list, so the count covers exactly
 * the widgets examined. A test can use it to tell a fully named window from one where nothing was
 * found.
 */
#include "support/AccessibleControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace {

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabWidget*>(w);
}

bool insideAnotherControl(const QWidget* w)
{
    // Climbs through all ancestors, because an inner part may lie deeper than one level: a table's
    // cell editor is a child of the viewport, not of the table.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

QList<QWidget*> controls(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (isControl(w) && !insideAnotherControl(w))
            out << w;
    return out;
}

} // namespace

QStringList unnamedControls(QWidget* window)
{
    QStringList out;
    for (QWidget* w : controls(window)) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A widget without an accessible interface counts as unnamed, as does a name made only of
        // blanks.
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << w->objectName() + QStringLiteral(" (") + QLatin1String(w->metaObject()->className()) + QLatin1Char(')');
    }
    return out;
}

int controlCount(QWidget* window) { return int(controls(window).size()); }
