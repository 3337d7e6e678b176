#include "platform/widgets/DateBox.h"

#include <QKeyEvent>

namespace widgets {

namespace {

// The zero date of the stored records: no date.
const QDate kBlank(1899, 12, 30);

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent), today_(QDate::currentDate())
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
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
    if (!moves || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        leaveBlank();
    QDateEdit::keyPressEvent(event);
}

void DateBox::mousePressEvent(QMouseEvent* event)
{
    leaveBlank();
    QDateEdit::mousePressEvent(event);
}

} // namespace widgets
