/*
 * Lets the spreadsheet export read an engine query: the writer takes the field names, then how
 * many records are left, then alternates value and next.
 */
#include "reports/QueryRows.h"

#include "platform/dbengine/Query.h"
#include "platform/os/ClockPort.h"

QStringList QueryRows::fieldNames() const { return query_.fieldNames(); }

int QueryRows::remaining() const
{
    return query_.eof() ? 0 : query_.recordCount() - query_.recNo();
}

void QueryRows::next() { query_.next(); }

ExportValue QueryRows::value(int field) const
{
    const db::Field f = query_.field(field);
    const QVariant& v = f.value();
    ExportValue out;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        out.isText = true;
        out.text = f.asString();
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDate d = f.asDate();
        // An invalid date becomes 0, which TemplateExport::writeRows leaves as an empty cell.
        out.number = d.isValid() ? double(os::dayNumber(d)) : 0;
        break;
    }
    default:
        out.number = f.isNull() ? 0 : f.asFloat();
        break;
    }
    return out;
}
