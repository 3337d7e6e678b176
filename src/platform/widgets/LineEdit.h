#pragma once
#include <QLineEdit>

namespace widgets {

// A one-line box. Whatever reaches its text (typed, pasted, dropped or set)
// stays one line: a line break becomes one blank (a CR LF pair as well) and
// NUL characters go, so a pasted address block can never carry lines into
// a settings file or a single-line field of a table.
class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEdit(QWidget* parent = nullptr);

    static QString oneLine(const QString& text);

protected:
    // A subclass's own rule for the text, applied after the line rule.
    virtual void adjust(QString& text) const;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class LineRule;
    bool typing_ = false;
};

} // namespace widgets
