/*
 * Edits the text of a personal code one key at a time and leaves its checking and decoding to the
 * Cnp functions. Each handler works on a copy of the text, then hands it to commit() with the new
 * cursor position.
 */
#include "registry/CNPEdit.h"

#include "registry/IdentityCodes.h"

TCNPEdit::TCNPEdit(QWidget* parent) : widgets::GuardedEdit(parent) { setMaxLength(13); }

bool TCNPEdit::Corect() const { return CnpCorect(text(), acceptGol_); }
QString TCNPEdit::Sex() const { return CnpSex(text()); }
QDate TCNPEdit::NascutLa() const { return CnpNascutLa(text()); }

void TCNPEdit::typed(QChar c)
{
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return;
    QString t = text();
    int p = cursorPosition();
    if (hasSelectedText()) {
        p = selectionStart();
        t.remove(p, selectedText().size());
        commit(t, p);
    }
    // A lone 0 gives way to the digit typed: "0" and then 5 becomes "5".
    if (t == QLatin1String("0")) {
        t.clear();
        p = 0;
    }
    if (t.size() >= maxLength() || (p < t.size() && t.at(p) == QLatin1Char('-'))) {
        commit(t, p);
        return;
    }
    t.insert(p, c);
    commit(t, p + 1);
}

void TCNPEdit::backspacePressed() { removeNextTo(-1); }

void TCNPEdit::deletePressed() { removeNextTo(0); }

// A selection goes whole; otherwise the character before (-1) or after (0) the cursor.
void TCNPEdit::removeNextTo(int offset)
{
    QString t = text();
    if (hasSelectedText()) {
        const int s = selectionStart();
        t.remove(s, selectedText().size());
        return commit(t, s);
    }
    // With the cursor at 3, Backspace removes character 2 and Delete removes character 3.
    const int at = cursorPosition() + offset;
    if (at < 0 || at >= t.size())
        return;
    t.remove(at, 1);
    commit(t, at);
}
