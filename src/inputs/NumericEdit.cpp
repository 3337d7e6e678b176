/*
 * Keeps a number box valid by building the text an edit would give, testing that copy and
 * committing it only if it passes; a text that fails is dropped with a beep. Typing, Backspace,
 * paste and cut first take the selection out of the copy. isValid measures the digits on both
 * sides of the separator, and wellFormed adds the character checks that a pasted or cut text
 * needs, while typed checks its single character itself. When Backspace or a cut would empty the
 * box, it shows "0" instead, and value() turns the text into a number.
 */
#include "inputs/NumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString withoutLeadingMinus(QString text)
{
    if (text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    return text;
}

} // namespace

NumericEdit::NumericEdit(QWidget* parent) : widgets::GuardedEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(10);
    setText(QStringLiteral("0"));
}

NumericEdit::NumericEdit(const NumericSpec& spec, QWidget* parent) : NumericEdit(parent)
{
    setObjectName(QLatin1String(spec.name));
    // The length counts the separator too: Valoare's 13 is ten digits, the separator and two
    // decimals. It is set before the text, which a shorter limit would cut.
    setMaxLength(spec.maxLength);
    maskInt_ = spec.maskInt;
    maskZec_ = spec.maskZec;
    setText(QLatin1String(spec.text));
}

double NumericEdit::value() const
{
    QString t = text();
    // A missing whole part gets a zero before the conversion: ".5" becomes "0.5" and "-.5" becomes
    // "-0.5".
    if (t.startsWith(kSeparator))
        t.prepend(QLatin1Char('0'));
    else if (t.startsWith(QLatin1Char('-')) && t.mid(1).startsWith(kSeparator))
        t.insert(1, QLatin1Char('0'));
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double v = c.toDouble(t, &ok);
    // An empty text or a lone minus does not convert and counts as 0.
    return ok ? v : 0.0;
}

// Tests sizes, not characters: one leading minus is skipped and letters would pass, so callers
// with unchecked text go through wellFormed.
bool NumericEdit::isValid(const QString& candidate) const
{
    if (candidate.isEmpty())
        return true;
    const QString t = withoutLeadingMinus(candidate);
    if (t.startsWith(QLatin1String("00")))
        return false;
    if (maskInt_ == 0 && maskZec_ == 0)
        return true;
    // A negative MaskInt limits by its absolute value: -6 allows six digits and, unlike 6, a minus
    // sign.
    const int limit = maskInt_ < 0 ? -maskInt_ : maskInt_;
    const qsizetype p = t.indexOf(kSeparator);
    // With limits 6 and 2, "1234.56" passes with p at 4 and two decimals, while "1234.567" fails.
    if (p >= 0)
        return p <= limit && t.size() - p - 1 <= maskZec_;
    return t.size() <= limit;
}

bool NumericEdit::wellFormed(const QString& text) const
{
    if (text.size() > maxLength())
        return false;
    int separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-')) {
            if (i != 0 || maskInt_ > 0)
                return false;
        } else if (c == kSeparator) {
            if (maskZec_ == 0 || ++separators > 1)
                return false;
        } else if (!isDigit(c)) {
            return false;
        }
    }
    return isValid(text);
}

void NumericEdit::refuse() { QApplication::beep(); }

// Clerks write decimals with a comma, as Romanian does: it stands for the
// program's separator.
QChar NumericEdit::asSeparator(QChar c) { return c == QLatin1Char(',') ? kSeparator : c; }

void NumericEdit::typed(QChar c)
{
    c = asSeparator(c);
    if (!isDigit(c) && c != QLatin1Char('-') && c != kSeparator)
        return refuse();
    // Work on a copy: a refused key leaves the text, selection included, as it was.
    QString t = text();
    int p = cursorPosition();
    if (hasSelectedText()) {
        p = selectionStart();
        t.remove(p, selectedText().size());
    }
    if (c == kSeparator && (maskZec_ == 0 || t.contains(kSeparator)))
        return refuse();
    if (c == QLatin1Char('-')) {
        if (t.contains(QLatin1Char('-')) || maskInt_ > 0)
            return refuse();
        if (p != 0) {
            if (p == 1 && t.at(0) == QLatin1Char('0')) {
                t.clear();
                p = 0;
            } else {
                return refuse();
            }
        }
    }
    // A lone zero is replaced, not extended: typing 7 on "0" gives "7".
    if ((isDigit(c) || c == QLatin1Char('-')) && t == QLatin1String("0"))
        return commit(QString(c), 1);
    if (p == 0 && t.contains(QLatin1Char('-')))
        return refuse();
    const bool atNumberStart = p == 0 || (p == 1 && t.at(0) == QLatin1Char('-'));
    // Refuses a zero that would lead the number, as in "012"; isValid catches only a double zero.
    if (c == QLatin1Char('0') && atNumberStart && p < t.size() && t.at(p) >= QLatin1Char('1')
        && t.at(p) <= QLatin1Char('9'))
        return refuse();
    t.insert(p, c);
    if (t.size() > maxLength() || !isValid(t))
        return refuse();
    commit(t, p + 1);
}

void NumericEdit::backspacePressed()
{
    QString t = text();
    if (hasSelectedText()) {
        const int s = selectionStart();
        t.remove(s, selectedText().size());
        if (t.isEmpty())
            return commit(QStringLiteral("0"), 1);
        if (!isValid(withoutLeadingMinus(t)))
            return refuse();
        return commit(t, s);
    }
    const int p = cursorPosition();
    if (p == 0)
        return;
    QString rest = t;
    rest.remove(p - 1, 1);
    // Removing a character can break the limits too: with six whole digits allowed, "123456.78"
    // without its separator has eight, and "100" without its 1 is "00".
    if (!isValid(withoutLeadingMinus(rest)))
        return refuse();
    if (t.size() == 1) {
        commit(QStringLiteral("0"), 1);
        return refuse();
    }
    commit(rest, p - 1);
}

void NumericEdit::deletePressed() {}

void NumericEdit::pasteRequested(const QString& clipboardText)
{
    QString t = text();
    int p = cursorPosition();
    if (hasSelectedText()) {
        p = selectionStart();
        t.remove(p, selectedText().size());
    }
    QString piece = clipboardText.trimmed();
    for (QChar& ch : piece)
        ch = asSeparator(ch);
    // A paste replaces a lone zero; an empty piece leaves it standing.
    if (t == QLatin1String("0") && !piece.isEmpty()) {
        t.clear();
        p = 0;
    }
    t.insert(p, piece);
    // The whole result is tested: "1.234,50" has become "1.234.50" by now and is refused for its
    // second separator.
    if (!wellFormed(t))
        return refuse();
    commit(t, p + int(piece.size()));
}

void NumericEdit::cutRequested()
{
    if (!hasSelectedText())
        return;
    const int s = selectionStart();
    QString t = text();
    t.remove(s, selectedText().size());
    if (t.isEmpty())
        t = QStringLiteral("0");
    if (!wellFormed(t))
        return refuse();
    // The clipboard changes only once the remainder has passed, and before commit replaces the
    // text the selection belongs to.
    QApplication::clipboard()->setText(selectedText());
    commit(t, qMin(s, int(t.size())));
}

void NumericEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad's decimal key means the separator on every layout.
    if ((event->modifiers() & Qt::KeypadModifier)
        && (event->key() == Qt::Key_Comma || event->key() == Qt::Key_Period)) {
        typed(kSeparator);
        event->accept();
        return;
    }
    widgets::GuardedEdit::keyPressEvent(event);
}

void NumericEdit::focusInEvent(QFocusEvent* event)
{
    widgets::GuardedEdit::focusInEvent(event);
    // After the click that gave the focus has placed the caret.
    QTimer::singleShot(0, this, [this] {
        // The focus may have moved on before the timer fires.
        if (hasFocus())
            selectAll();
    });
}
