#include "platform/widgets/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace widgets {

namespace {

QString plain(QString text)
{
    // "&Salveaza" is read "Salveaza"; "&&" stays one "&"; a label's colon goes.
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    text = text.simplified();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabWidget*>(w);
}

bool holds(QLayoutItem* item, const QWidget* w)
{
    if (!item)
        return false;
    if (item->widget() == w)
        return true;
    if (const QLayout* inner = item->layout())
        for (int i = 0; i < inner->count(); ++i)
            if (holds(inner->itemAt(i), w))
                return true;
    return false;
}

// The label of the form row whose field is the control, or a row of boxes
// that holds it.
QString formRowLabel(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        for (const QFormLayout* form : p->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                if (!holds(form->itemAt(row, QFormLayout::FieldRole), w))
                    continue;
                QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
                if (const auto* l = label ? qobject_cast<QLabel*>(label->widget()) : nullptr)
                    return l->text();
            }
        }
        if (p->isWindow())
            break;
    }
    return QString();
}

// The label that stands just before the control in its layout (to its left
// in a grid row, or the item before it in a row or column of boxes).
QString labelBefore(const QLayout* layout, const QWidget* w)
{
    if (!layout)
        return QString();
    const int at = layout->indexOf(const_cast<QWidget*>(w));
    if (at >= 0) {
        QLayoutItem* before = nullptr;
        if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
            before = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
        } else if (at > 0) {
            before = layout->itemAt(at - 1);
        }
        const auto* label = before ? qobject_cast<QLabel*>(before->widget()) : nullptr;
        return label ? label->text() : QString();
    }
    for (int i = 0; i < layout->count(); ++i) {
        const QString found = labelBefore(layout->itemAt(i)->layout(), w);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString buddyLabel(const QWidget* w, const QWidget* window)
{
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy() == w)
            return l->text();
    return QString();
}

QString groupTitle(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (const auto* g = qobject_cast<const QGroupBox*>(p))
            return g->title();
    return QString();
}

QString nameFor(const QWidget* w, const QWidget* window)
{
    // A control is called what the clerk reads on it (its caption, then its
    // label); the hint only names a control that shows no words.
    QStringList candidates;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        candidates << b->text();
    candidates << buddyLabel(w, window) << formRowLabel(w)
               << (w->parentWidget() ? labelBefore(w->parentWidget()->layout(), w) : QString());
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        candidates << e->placeholderText();
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
        candidates << t->placeholderText();
    candidates << w->toolTip() << groupTitle(w);
    for (const QString& c : candidates)
        if (!plain(c).isEmpty())
            return plain(c);
    return QString();
}

class NameOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            nameControls(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void nameControls(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControl(w) || !w->accessibleName().isEmpty())
            continue;
        // The parts Qt builds inside a list, a number box or a table are named by their owner.
        const QWidget* owner = w->parentWidget();
        if (qobject_cast<const QComboBox*>(owner) || qobject_cast<const QAbstractSpinBox*>(owner) ||
            (owner && qobject_cast<const QAbstractItemView*>(owner->parentWidget())))
            continue;
        const QString name = nameFor(w, window);
        if (!name.isEmpty())
            w->setAccessibleName(name);
        // The hint says what the control does, read after its name.
        if (w->accessibleDescription().isEmpty() && !w->toolTip().isEmpty() && plain(w->toolTip()) != name)
            w->setAccessibleDescription(plain(w->toolTip()));
    }
}

void nameControlsWhenShown(QApplication& app) { app.installEventFilter(new NameOnShow(&app)); }

} // namespace widgets
