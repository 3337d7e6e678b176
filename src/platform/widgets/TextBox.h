#pragma once
#include <QPlainTextEdit>

namespace widgets {

// A multi-line text box of the forms. Tab and Shift+Tab move the focus on,
// as in every other box, so a keyboard user is never stuck inside it;
// Ctrl+Tab inserts a tab character where one is wanted.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace widgets
