#pragma once
#include <QLineEdit>

namespace widgets {

// A one-line edit whose text changes only through its key handling: typed
// characters, Backspace, Delete, paste and cut reach the hooks below, and
// nothing else (drops, input methods, undo, the context menu's edit actions)
// touches the text. Caret movement, selection and copy work as usual. Enter
// is left to the form (returnPressed), so it can move the focus on.
class GuardedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit GuardedEdit(QWidget* parent = nullptr);

protected:
    virtual void typed(QChar c) = 0;
    virtual void backspacePressed() = 0;
    virtual void deletePressed() = 0;
    // Default: no effect.
    virtual void pasteRequested(const QString& clipboardText);
    virtual void cutRequested();

    // Sets the text and the caret in one step.
    void commit(const QString& text, int caret);

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

} // namespace widgets
