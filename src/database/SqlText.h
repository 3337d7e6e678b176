#pragma once
// The small operations every statement builder uses.
#include <QString>
#include <QStringList>

namespace db { class Query; }

// Trims blanks and control characters, turns every double quote into a
// blank, then folds runs of blanks into one.
QString sanitizeSqlText(const QString& text);

// "(A)(B)(C)" -> "(A) AND (B) AND (C)"; a blank text gives an empty one.
QString joinFilters(const QString& text);

// Index of the first item equal to `text` without regard to case; -1 for none.
int selectListItem(const QStringList& items, const QString& text);

// The distinct values of `field` in `tableFile` that are not blank, in
// field order, untrimmed; `condition` (SQL text, may be empty) goes after WHERE.
QStringList distinctValues(const QString& tableFile, const QString& field, const QString& condition);
// The same through UPPER(field), so values differing only in case appear once.
QStringList distinctUpperValues(const QString& tableFile, const QString& field, const QString& condition);

// Closes the query and clears its statement and bound values.
void resetQuery(db::Query& query);
