/*
 * Rewrites the whole text into the chosen case at each check and accepts it, so no input is
 * refused.
 */
#include "platform/widgets/LetterCaseValidator.h"

namespace widgets {

LetterCaseValidator::LetterCaseValidator(LetterCase letterCase, QObject* parent) : QValidator(parent), case_(letterCase) {}

QValidator::State LetterCaseValidator::validate(QString& input, int&) const
{
    input = case_ == LetterCase::Upper ? input.toUpper() : input.toLower();
    return Acceptable;
}

} // namespace widgets
