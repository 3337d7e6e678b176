#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>

// Every row of a table file as the engine reads it: upper-case field name to
// the value as text.
QList<QVariantMap> readRows(const QString& file);
