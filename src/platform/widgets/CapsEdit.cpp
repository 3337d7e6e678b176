#include "platform/widgets/CapsEdit.h"

#include <QValidator>

namespace widgets {

namespace {

class CapitalsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

CapsEdit::CapsEdit(int maxLength, QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    setValidator(new CapitalsValidator(this));
}

void CapsEdit::setMaskCharacter(QChar mask)
{
    setEchoMode(QLineEdit::Password);
    setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.unicode()));
}

} // namespace widgets
