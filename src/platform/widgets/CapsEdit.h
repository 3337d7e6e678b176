#pragma once
#include "platform/widgets/LineEdit.h"

namespace widgets {

// A one-line box that writes capitals: every letter typed, pasted or set
// becomes its full Unicode upper case, and the text keeps at most
// `maxLength` characters.
class CapsEdit : public LineEdit {
    Q_OBJECT
public:
    explicit CapsEdit(int maxLength, QWidget* parent = nullptr);

    // Shows every character as `mask` (a password box).
    void setMaskCharacter(QChar mask);

protected:
    void adjust(QString& text) const override;
};

} // namespace widgets
