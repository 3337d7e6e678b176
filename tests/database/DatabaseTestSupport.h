#pragma once
// Reading tables back in database tests.
#include "support/TableRows.h"
#include <QList>
#include <QString>
#include <QVariantMap>

// The field names of `file` in order.
QStringList fieldNamesOf(const QString& file);
// Every row of every table of `folder` ("CERERI", "AUT", "URB", "REGIM", "LOG"
// when present) keyed "TABLE.FIELD"; a table that cannot be read throws.
QMap<QString, QList<QVariantMap>> readFolder(const QString& folder);
