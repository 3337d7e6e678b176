#pragma once
#include <QDateEdit>

namespace widgets {

// A date picker in the program's format "dd.MM.yyyy" with a calendar that
// drops down. It can also hold no date (a field stored blank), shown empty,
// so a record read and written back keeps its blank dates; the first key
// that edits an empty box starts from `today`. Tab and Enter leave the box
// (its day, month and year are not stops of their own); a date outside the
// years the office works with keeps the focus in the box and is reported.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // The date shown; a null QDate when the box is empty.
    QDate value() const;
    // A null or invalid date empties the box.
    void setValue(const QDate& date);
    bool isBlank() const;

    // The day an empty box starts from when the user edits it.
    void setToday(const QDate& today) { today_ = today; }

    // Empty, or a date of the years 1900 to 2100.
    bool isAcceptable() const;
    // What the user is told about a date that is not.
    static QString rangeMessage();

signals:
    // The user tried to leave the box with a date it does not accept.
    void refused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void leaveBlank();
    QDate today_;
};

} // namespace widgets
