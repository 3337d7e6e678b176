#include "platform/widgets/CapsEdit.h"

#include "platform/widgets/LetterCaseValidator.h"

namespace widgets {

CapsEdit::CapsEdit(int maxLength, QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    setValidator(new LetterCaseValidator(LetterCase::Upper, this));
}

void CapsEdit::setMaskCharacter(QChar mask)
{
    setEchoMode(QLineEdit::Password);
    setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.unicode()));
}

} // namespace widgets
