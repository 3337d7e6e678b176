#pragma once
#include <QListWidgetItem>

namespace widgets {

// An item of a sorted list of people's names, ordered as clerks read them:
// by the Romanian alphabet (Ă after A, Ș after S), not by character codes.
class NameListItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override;
};

} // namespace widgets
