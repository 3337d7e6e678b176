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

void addAndSelectFirst(QComboBox* list, const QStringList& values)
{
    list->addItems(values);
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

} // namespace

void SelectListItem(QComboBox* list, const QString& text)
{
    list->setCurrentIndex(SelectListItem(itemsOf(list), text));
}

void FillDistinctList(QComboBox* list, const QString& tableFile, const QString& field, const QString& condition)
{
    addAndSelectFirst(list, DistinctValues(tableFile, field, condition));
}

void FillDistinctUpperList(QComboBox* list, const QString& tableFile, const QString& field, const QString& condition)
{
    addAndSelectFirst(list, DistinctUpperValues(tableFile, field, condition));
}
