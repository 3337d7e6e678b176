#pragma once
// The drop-down list operations on a combo box; the values come from the
// services in database/SqlText.h.
#include <QString>

class QComboBox;

// Selects the first item equal to `text` without regard to case; none when absent.
void selectListItem(QComboBox* list, const QString& text);

// Adds the distinct non-blank values of `field` (the list is not emptied
// first) and selects item 0.
void fillDistinctList(QComboBox* list, const QString& tableFile, const QString& field, const QString& condition);
// The same with the values in upper case, each once.
void fillDistinctUpperList(QComboBox* list, const QString& tableFile, const QString& field, const QString& condition);
