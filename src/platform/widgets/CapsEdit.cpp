/*
 * Turns the text to capitals through the rule LineEdit applies on validation.
 */
#include "platform/widgets/CapsEdit.h"

namespace widgets {

CapsEdit::CapsEdit(int maxLength, QWidget* parent) : LineEdit(parent) { setMaxLength(maxLength); }

void CapsEdit::adjust(QString& text) const { text = text.toUpper(); }

void CapsEdit::setMaskCharacter(QChar mask)
{
    setEchoMode(QLineEdit::Password);
    // The style sheet takes the character's code as a number: '*' gives 42.
    setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.unicode()));
}

} // namespace widgets
