/*
 * Turns the text to small letters through the rule LineEdit applies on validation.
 */
#include "platform/widgets/LowerCaseEdit.h"

namespace widgets {

LowerCaseEdit::LowerCaseEdit(int maxLength, QWidget* parent) : LineEdit(parent) { setMaxLength(maxLength); }

void LowerCaseEdit::adjust(QString& text) const { text = text.toLower(); }

} // namespace widgets
