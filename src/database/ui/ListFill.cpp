/*
 * Connects combo boxes to the list functions of the database code, which work on plain string
 * lists.
 */
#include "database/ui/ListFill.h"

#include "database/SqlText.h"

#include <QComboBox>

namespace {

QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// The new items go after those already there, so in a list that was not empty the selection falls
// on an old item; an empty list gets -1, no selection.
void addAndSelectFirst(QComboBox* list, const QStringList& values)
{
    list->addItems(values);
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

} // namespace

void selectListItem(QComboBox* list, const QString& text)
{
    // A text that is not found gives -1, which clears the selection in a QComboBox.
    list->setCurrentIndex(selectListItem(itemsOf(list), text));
}

void fillDistinctList(QComboBox* list, const QString& tableFile, const QString& field, const QString& condition)
{
    addAndSelectFirst(list, distinctValues(tableFile, field, condition));
}

void fillDistinctUpperList(QComboBox* list, const QString& tableFile, const QString& field, const QString& condition)
{
    addAndSelectFirst(list, distinctUpperValues(tableFile, field, condition));
}
