#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Every row of a table file as the engine reads it: upper-case field name to
// the value as text.
QList<QVariantMap> readRows(const QString& file);

// One row into a table file: `fields` named as SQL names them ("IDCERERE,
// NRCERE"), `values` bound in their order; a blank date is a null QVariant.
void insertRow(const QString& file, const QString& fields, const QVariantList& values);
// A date, or NULL for an invalid one.
QVariant dateOrNull(const QDate& d);
