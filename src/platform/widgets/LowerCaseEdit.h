#pragma once
#include "platform/widgets/LineEdit.h"

namespace widgets {

// A one-line box that writes small letters (an e-mail address): every letter
// typed, pasted or set becomes its full Unicode lower case.
class LowerCaseEdit : public LineEdit {
    Q_OBJECT
public:
    explicit LowerCaseEdit(int maxLength, QWidget* parent = nullptr);

protected:
    void adjust(QString& text) const override;
};

} // namespace widgets
