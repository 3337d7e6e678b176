#pragma once
// The records a template export writes, one pattern row each. The database
// engine's queries, a CSV file or a test feed them through this.
#include <QString>
#include <QStringList>

struct ExportValue {
    bool isText = false;
    QString text;        // a text field's value
    double number = 0;   // any other field: its value, a date as its day number, 0 when unreadable
};

class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual QStringList fieldNames() const = 0;   // in field order
    virtual int remaining() const = 0;            // records from the current one to the end
    virtual void next() = 0;
    virtual ExportValue value(int field) const = 0;   // of the current record
};
