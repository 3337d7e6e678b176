#pragma once
#include <QLineEdit>

namespace widgets {

// A one-line edit that writes capitals: every letter typed, pasted or set
// becomes its full Unicode upper case, and the text keeps at most
// `maxLength` characters.
class CapsEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CapsEdit(int maxLength, QWidget* parent = nullptr);

    // Shows every character as `mask` (a password box).
    void setMaskCharacter(QChar mask);
};

} // namespace widgets
