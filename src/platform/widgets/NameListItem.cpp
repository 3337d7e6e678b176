/*
 * Orders list items by comparing their texts with one Romanian collator, built on first use.
 */
#include "platform/widgets/NameListItem.h"

#include <QCollator>

namespace widgets {

bool NameListItem::operator<(const QListWidgetItem& other) const
{
    static const QCollator romanian(QLocale(QLocale::Romanian, QLocale::Romania));
    return romanian.compare(text(), other.text()) < 0;
}

} // namespace widgets
