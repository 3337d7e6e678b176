/*
 * Converts request column values between the forms' types and what the tables hold, by two
 * mirrored switches on the column's kind. RequestStore binds storedValue() results when it writes
 * a row and passes each field it reads through formValue(). No state is kept and no error raised:
 * input that does not convert becomes its kind's blank, such as 0 or unticked.
 */
#include "requests/Request.h"

#include "database/Columns.h"
#include "database/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace requests {

namespace {

using columns::Kind;

// The kind of a request's column; a name of no request column is a text.
Kind kindOf(const QString& column)
{
    const columns::Column* c = columns::requestColumn(column);
    return c ? c->kind : Kind::Text;
}

// Takes a form's bool or the stored spelling; other text, lower case and missing values included,
// counts as unticked.
bool ticked(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString();
    return s == QLatin1String("X") || s == QLatin1String("DA");
}

} // namespace

QVariant storedValue(const QString& column, const QVariant& given)
{
    switch (kindOf(column.toUpper())) {
    case Kind::Whole:
        // Cuts toward zero: 7.9 gives 7, -7.9 gives -7.
        return QVariant(qint64(std::trunc(given.toDouble())));
    case Kind::Amount:
        // 12.34567 becomes 123456.7, rounds to 123457 and is stored as 12.3457.
        return QVariant(std::round(given.toDouble() * 10000.0) / 10000.0);
    case Kind::Number:
        return QVariant(given.toDouble());
    case Kind::Date: {
        if (given.typeId() == QMetaType::QDateTime)
            return QVariant(given.toDateTime().date());
        const QDate d = given.toDate();
        // An invalid date is written as an empty QVariant, not as an invalid QDate.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Kind::CheckBox:
        return QVariant(ticked(given) ? QStringLiteral("X") : QStringLiteral(" "));
    case Kind::YesNo:
        return QVariant(ticked(given) ? QStringLiteral("DA") : QStringLiteral("NU"));
    case Kind::Sanitised:
        return QVariant(sanitizeSqlText(given.toString()));
    case Kind::Text:
    case Kind::Trimmed:
        break;
    }
    // Trimmed columns keep their outer blanks here; formValue() drops them on reading.
    return QVariant(given.toString());
}

QVariant formValue(const QString& column, const QVariant& stored)
{
    switch (kindOf(column.toUpper())) {
    case Kind::Whole:
        return QVariant(qint64(std::trunc(stored.toDouble())));
    case Kind::Amount:
    case Kind::Number:
        return QVariant(stored.toDouble());
    case Kind::Date:
        return QVariant(stored.toDate());
    // Only an exact "X" is ticked: a lower-case x reads back clear.
    case Kind::CheckBox:
        return QVariant(stored.toString() == QLatin1String("X"));
    case Kind::YesNo:
        // An empty field reads as false, so saving the form again writes "NU".
        return QVariant(stored.toString() == QLatin1String("DA"));
    case Kind::Trimmed:
        return QVariant(stored.toString().trimmed());
    case Kind::Text:
    case Kind::Sanitised:
        break;
    }
    return QVariant(stored.toString());
}

} // namespace requests
