/*
 * Keeps a text on one line by means of a validator that rewrites instead of refusing. Each check
 * runs oneLine() first and then the subclass's adjust(), so setting another validator would drop
 * both rules.
 */
#include "platform/widgets/LineEdit.h"

#include <QValidator>

namespace widgets {

class LineRule : public QValidator {
public:
    explicit LineRule(LineEdit* owner) : QValidator(owner), owner_(owner) {}
    State validate(QString& input, int& pos) const override
    {
        input = LineEdit::oneLine(input);
        owner_->adjust(input);
        // The text may have become shorter: "a", CR, LF, "b" shrinks from 4 to 3, and a caret at 4
        // must follow.
        pos = std::min(pos, int(input.size()));
        return Acceptable;
    }

private:
    LineEdit* owner_;
};

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new LineRule(this));
    // A text the program fills in is shown from its start: an institution's
    // long name must not open scrolled to its end.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!typing_ && !hasFocus())
            setCursorPosition(0);
    });
}

void LineEdit::adjust(QString&) const {}

void LineEdit::keyPressEvent(QKeyEvent* event)
{
    // Marks changes made by a key, so that the caret is not sent to the start even if the box
    // lacks the focus.
    typing_ = true;
    QLineEdit::keyPressEvent(event);
    typing_ = false;
}

QString LineEdit::oneLine(const QString& text)
{
    const auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            continue;
        if (!isBreak(c)) {
            out += c;
            continue;
        }
        // Skips the LF of a pair, so CR LF gives one blank while two LFs give two.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        out += QLatin1Char(' ');
    }
    return out;
}

} // namespace widgets
