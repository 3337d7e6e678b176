/*
 * Edits a numeric code of up to 13 digits: each key handler works out the new text and cursor
 * place and hands both to commit(), while the checks and derived values come from IdentityCodes,
 * computed afresh from the text.
 */
#include "inputs/CnpEdit.h"

#include "inputs/IdentityCodes.h"

CnpEdit::CnpEdit(QWidget* parent) : widgets::GuardedEdit(parent) { setMaxLength(13); }

bool CnpEdit::corect() const { return cnpCorect(text(), acceptGol_); }
QString CnpEdit::sex() const { return cnpSex(text()); }
QDate CnpEdit::nascutLa() const { return cnpNascutLa(text()); }

void CnpEdit::typed(QChar c)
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
    // A lone "0" gives way to the typed digit: "0" then 5 leaves "5", not "05".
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

void CnpEdit::backspacePressed() { removeNextTo(-1); }

void CnpEdit::deletePressed() { removeNextTo(0); }

// A selection goes whole; otherwise the character before (-1) or after (0) the cursor.
void CnpEdit::removeNextTo(int offset)
{
    QString t = text();
    if (hasSelectedText()) {
        const int s = selectionStart();
        t.remove(s, selectedText().size());
        return commit(t, s);
    }
    // With the cursor at 3, backspace removes index 2 and delete index 3.
    const int at = cursorPosition() + offset;
    if (at < 0 || at >= t.size())
        return;
    t.remove(at, 1);
    commit(t, at);
}
