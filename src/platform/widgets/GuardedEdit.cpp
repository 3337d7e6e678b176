/*
 * Sorts each key into a hook, Qt's own handling or the form. Subclasses decide in the hooks what
 * the text becomes and write it back with commit(). The context menu and input methods lead to the
 * same hooks, so a subclass's rules hold for them too. The order of the tests in keyPressEvent
 * matters.
 */
#include "platform/widgets/GuardedEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace widgets {

GuardedEdit::GuardedEdit(QWidget* parent) : QLineEdit(parent)
{
    // A drop would change the text without passing through a hook.
    setAcceptDrops(false);
    setDragEnabled(false);
}

void GuardedEdit::pasteRequested(const QString&) {}
void GuardedEdit::cutRequested() {}

void GuardedEdit::commit(const QString& text, int caret)
{
    setText(text);
    // setText leaves the caret at the end, so it is placed afterwards.
    setCursorPosition(caret);
}

void GuardedEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        // The base class emits returnPressed; accepting afterwards keeps the key from travelling
        // on to the parent.
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace) {
        backspacePressed();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteRequested(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    // Tested before Delete, because Shift+Delete is also a cut on some platforms.
    if (event->matches(QKeySequence::Cut)) {
        cutRequested();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete) {
        deletePressed();
        event->accept();
        return;
    }
    const bool navigation = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End
                            || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if (navigation || event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Control characters and Ctrl, Alt or Meta chords are not typing; Shift is allowed, as
    // capitals need it.
    if (text.size() == 1 && text.at(0).isPrint() && !chord) {
        typed(text.at(0));
        event->accept();
        return;
    }
    // Other keys (Esc, function keys, shortcuts) belong to the form.
    event->ignore();
}

void GuardedEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Built by hand because Qt's standard menu would edit the text directly.
    QMenu menu(this);
    QAction* cut = menu.addAction(QStringLiteral("&Taie"), this, [this] { cutRequested(); });
    cut->setEnabled(hasSelectedText());
    QAction* copy = menu.addAction(QStringLiteral("&Copiaza"), this, &QLineEdit::copy);
    copy->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("&Lipeste"), this, [this] { pasteRequested(QApplication::clipboard()->text()); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Selecteaza tot"), this, &QLineEdit::selectAll);
    menu.exec(event->globalPos());
}

void GuardedEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text counts, one QChar at a time; text still being composed is not shown.
    for (QChar c : event->commitString())
        typed(c);
    event->accept();
}

} // namespace widgets
