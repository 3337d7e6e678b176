#include "documents/DocumentPairs.h"

#include "database/Columns.h"

#include <QDate>

namespace documents {

namespace {

const QString kSevenDots = QStringLiteral(".......");
const QString kNineDots = QStringLiteral(".........");

QString dotted(int blanks) { return QLatin1Char('.') + QString(blanks, QLatin1Char(' ')) + QLatin1Char('.'); }

QString placeholder(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

bool isNonZeroWholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n != 0;
}

QDate dateOf(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy")); }

// Day 100 of the date count that starts on 30.12.1899.
const QDate kFirstWorkDate(1900, 4, 9);

} // namespace

QString defaultSmallFiller() { return dotted(11); }
QString defaultLargeFiller() { return dotted(160); }
QString environmentFiller() { return dotted(181); }

QString rtfText(const QString& text)
{
    QString t = text;
    return t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

PairList cereriPairs(const requests::Row& row, const QString& small)
{
    PairList pairs;
    const bool noReceipt = row.value(QStringLiteral("CHITNR")).toString().trimmed().isEmpty();
    for (const columns::Column& c : columns::columnsOf(columns::Table::Cereri)) {
        if (!*c.placeholder)
            continue;
        const QString name = QLatin1String(c.name);
        QString value = rtfText(row.value(name).toString());
        if (value.isEmpty() || (noReceipt && name == QLatin1String("CHITDATA")))
            value = small;
        pairs.append({placeholder(QLatin1String(c.placeholder)), value});
    }
    return pairs;
}

PairList detailPairs(const requests::Row& row, int type, const QString& small)
{
    PairList pairs;
    const bool certificate = type == 2;
    for (const columns::Column& c : columns::columnsOf(certificate ? columns::Table::Urb : columns::Table::Aut)) {
        if (!*c.placeholder)
            continue;
        const QString name = QLatin1String(c.name);
        const QString stored = row.value(name).toString();
        QString value = rtfText(stored);
        if (name.startsWith(QLatin1Char('X')) && value.trimmed().isEmpty())
            value = QStringLiteral(" ");
        if (value.isEmpty())
            value = small;
        if (certificate) {
            if (name == QLatin1String("DATADU") || name == QLatin1String("DATAHC") || name == QLatin1String("DATACERT")) {
                // An empty date keeps the filler instead of the start of the date count.
                const QDate d = dateOf(stored);
                if (d.isValid())
                    value = d.toString(QStringLiteral("dd.MM.yyyy"));
            } else if (name.size() == 3 && (name.startsWith(QLatin1String("AA")) || name.startsWith(QLatin1String("BB"))
                                            || name.startsWith(QLatin1String("CC")))
                       && name[2] >= QLatin1Char('1') && name[2] <= QLatin1Char('3')) {
                pairs.append({QStringLiteral("[X") + name.mid(1, 2) + QLatin1Char(']'),
                              value != small ? QStringLiteral("X") : QStringLiteral(" ")});
            } else if (name == QLatin1String("APM") && value == small) {
                value = environmentFiller();
            }
        }
        if (name == QLatin1String("ILNR") || name == QLatin1String("PVRNR") || name == QLatin1String("TRNR")
            || name == QLatin1String("TRVAL")) {
            if (!isNonZeroWholeNumber(value))
                value = kSevenDots;
        } else if (name == QLatin1String("ILDATA") || name == QLatin1String("PVRDATA") || name == QLatin1String("TRDATA")) {
            const QDate d = dateOf(value);
            if (!d.isValid() || d < kFirstWorkDate)
                value = kNineDots;
        } else if (name == QLatin1String("POATEFI")) {
            const bool no = stored.trimmed().toUpper() == QLatin1String("NU");
            value = no ? QStringLiteral("nu poate fi utilizat") : QStringLiteral("poate fi utilizat");
            pairs.append({QStringLiteral("[PTCA]"), no ? QStringLiteral("intrucat") : QStringLiteral("pentru")});
        } else if (name == QLatin1String("AVIZM")) {
            value = stored.trimmed().toUpper() == QLatin1String("DA") ? QStringLiteral("X") : QStringLiteral(" ");
        } else if (name == QLatin1String("E")) {
            value += QLatin1Char(' ');
        }
        pairs.append({placeholder(QLatin1String(c.placeholder)), value});
    }
    return pairs;
}

QStringList regimeSlots(const QString& text, const QString& large)
{
    QStringList filled;
    QString rest = text.trimmed();
    while (filled.size() < 6) {
        const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
        if (semicolon < 0)
            break;
        filled << rest.left(semicolon + 1);
        rest = rest.mid(semicolon + 1);
    }
    if (!rest.isEmpty())
        filled << rest.replace(QLatin1Char(';'), QStringLiteral(";\\par "));
    while (filled.size() < 10)
        filled << large;
    return filled;
}

} // namespace documents
