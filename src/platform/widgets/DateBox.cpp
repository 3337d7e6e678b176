/*
 * Edits a date that may also be absent. Absence is held as the blank date, which is also the
 * editor's minimum, and value() and setValue() translate it to and from a null QDate. Keys that
 * edit first replace a blank by today_, and leaving the box passes through focusNextPrevChild,
 * which checks the range.
 */
#include "platform/widgets/DateBox.h"

#include <QCalendarWidget>
#include <QKeyEvent>

namespace widgets {

namespace {

// The zero date of the stored records: no date.
const QDate kBlank(1899, 12, 30);
const QDate kFirst(1900, 1, 1);
const QDate kLast(2100, 12, 31);

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent), today_(QDate::currentDate())
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    // Qt shows the special text only at the minimum date, so the minimum must stay the blank date.
    setMinimumDate(kBlank);
    setSpecialValueText(QStringLiteral(" "));
    setDate(today_);
}

QDate DateBox::value() const { return isBlank() ? QDate() : date(); }

void DateBox::setValue(const QDate& d)
{
    setDate(d.isValid() && d > kBlank ? d : kBlank);
}

bool DateBox::isBlank() const { return date() <= kBlank; }

bool DateBox::isAcceptable() const
{
    const QDate d = value();
    // 31.12.1899 lies after the blank date, so it counts as a value, but it is refused here.
    return !d.isValid() || (d >= kFirst && d <= kLast);
}

QString DateBox::rangeMessage() { return QStringLiteral("Data trebuie sa fie intre 01.01.1900 si 31.12.2100 !"); }

bool DateBox::focusNextPrevChild(bool next)
{
    // The editor's own override would step through the day, month and year.
    if (!isAcceptable()) {
        emit refused();
        // True tells Qt the move was dealt with, so the focus stays.
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void DateBox::leaveBlank()
{
    if (isBlank())
        setDate(today_);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
                       || key == Qt::Key_Escape || event->text().isEmpty();
    // Keys that carry text edit the date; the stepping keys carry none and are named one by one.
    if (!moves || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        leaveBlank();
    const bool control = event->modifiers() & Qt::ControlModifier;
    // While the calendar is open, Enter is left to the base class.
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && !calendarWidget()->isVisible();
    if (enter || (!control && (key == Qt::Key_Tab || key == Qt::Key_Backtab))) {
        interpretText();   // what stands typed is the date that is checked
        const bool back = key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        // Enter moves forward even with Shift held.
        focusNextPrevChild(enter || !back);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::mousePressEvent(QMouseEvent* event)
{
    leaveBlank();
    QDateEdit::mousePressEvent(event);
}

} // namespace widgets
