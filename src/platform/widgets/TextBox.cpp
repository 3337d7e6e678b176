#include "platform/widgets/TextBox.h"

#include <QKeyEvent>

namespace widgets {

namespace {

bool isCtrlTab(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier);
}

} // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

// Ctrl+Tab would otherwise be taken by the dialog before the box sees it.
bool TextBox::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isCtrlTab(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    if (isCtrlTab(event)) {
        if (!isReadOnly())
            insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace widgets
