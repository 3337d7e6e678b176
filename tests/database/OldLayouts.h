#pragma once
// Data folders of older table layouts, built with the engine: the current
// layout of every table with fields taken away, added or changed, and rows
// written through the engine.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class OldLayout {
public:
    // The current layout of the five tables.
    OldLayout();

    // `table` is "CERERI", "AUT", "URB", "REGIM" or "LOG".
    OldLayout& drop(const QString& table, const QStringList& fields);
    // Changes the type of a field, or appends the field when it is missing.
    OldLayout& set(const QString& table, const QString& field, const QString& type);

    // Creates the tables in `folder` (files named as a new folder names them).
    void create(const QString& folder) const;

    // The "NAME TYPE" definitions of a table, in order.
    QStringList fields(const QString& table) const { return tables_.value(table.toUpper()); }

    // The layouts that each make one probe of the upgrade true (A to P, no O),
    // and the earliest layout that needs every step a real folder could need.
    static OldLayout forProbe(char probe);
    static OldLayout earliest();

private:
    QMap<QString, QStringList> tables_;
};

// Appends one row; fields not named stay blank.
void insertRow(const QString& file, const QVariantMap& values);

// File of a table of `folder` ("CERERI", ...), found without regard to case.
QString tableIn(const QString& folder, const QString& table);
