#include "requests/Request.h"

#include "database/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <cmath>

namespace requests {

namespace {

QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

const QSet<QString>& wholeColumns()
{
    static const QSet<QString> s{"NRCERE", "VALAB", "DURATA", "ILNR", "PVRNR", "TRNR", "TRVAL"};
    return s;
}

const QSet<QString>& amountColumns()
{
    static const QSet<QString> s{"VALOARE", "TAXA"};
    return s;
}

const QSet<QString>& dateColumns()
{
    static const QSet<QString> s{"DATACERE", "CHITDATA", "DATAPR", "ILDATA", "PVRDATA",
                                 "TRDATA",   "DATAAUT",  "DATACERT", "DATADU", "DATAHC"};
    return s;
}

const QSet<QString>& sanitisedColumns()
{
    static const QSet<QString> s{"CHITNR", "NRPR", "OBS", "NRAUT"};
    return s;
}

bool isCheckBox(const QString& c)
{
    if (c.size() < 2 || c.at(0) != QLatin1Char('X'))
        return false;
    bool ok = false;
    const int n = c.mid(1).toInt(&ok);
    return ok && ((n >= 2 && n <= 14) || (n >= 16 && n <= 19));
}

bool isYesNo(const QString& c) { return c == QLatin1String("POATEFI") || c == QLatin1String("AVIZM"); }

bool ticked(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString();
    return s == QLatin1String("X") || s == QLatin1String("DA");
}

} // namespace

const QStringList& cereriInsertColumns()
{
    static const QStringList c = words(
        "IDCERERE NRCERE DATACERE TIPCERE STATUT SUBSEMN CNP RC TIPDOM1 JUDET1 TIPMUN1 LOC1 SATUL1 CODPOS1 STRADA1 "
        "NR1 BL1 SC1 ET1 AP1 TEL1 EMAIL1 JUDET2 TIPMUN2 LOC2 SATUL2 CODPOS2 STRADA2 NR2 BL2 SC2 ET2 AP2 CARTEF "
        "VALOARE VALAB TAXA CHITNR CHITDATA PRIMAR SECRETAR ARHSEF UTZ SCOPT");
    return c;
}

const QStringList& cereriUpdateColumns()
{
    static const QStringList c = words(
        "NRCERE DATACERE TIPCERE STATUT SUBSEMN CNP RC TIPDOM1 JUDET1 TIPMUN1 LOC1 SATUL1 CODPOS1 STRADA1 "
        "NR1 BL1 SC1 ET1 AP1 TEL1 EMAIL1 JUDET2 TIPMUN2 LOC2 SATUL2 CODPOS2 STRADA2 NR2 BL2 SC2 ET2 AP2 CARTEF "
        "VALOARE VALAB SCOPT TAXA CHITNR CHITDATA PRIMAR SECRETAR ARHSEF");
    return c;
}

const QStringList& autInsertColumns()
{
    static const QStringList c = words(
        "IDCERERE NRPR DATAPR DURATA ILNR ILDATA PVRNR PVRDATA TRNR TRVAL TRDATA OBS ELAB JUDETP TIPMUNP LOCP "
        "SATULP CODPOSP STRADAP NRP BLP SCP ETP APP ARHITECT GROAPA NRAUT DATAAUT NRARHIT FILIALA");
    return c;
}

const QStringList& autUpdateColumns()
{
    static const QStringList c = words(
        "NRPR DATAPR DURATA ILNR ILDATA PVRNR PVRDATA TRNR TRDATA TRVAL OBS ELAB JUDETP TIPMUNP LOCP SATULP "
        "CODPOSP STRADAP NRP BLP SCP ETP APP ARHITECT GROAPA NRAUT DATAAUT NRARHIT FILIALA");
    return c;
}

const QStringList& urbInsertColumns()
{
    static const QStringList c = words(
        "IDCERERE NRCERT DATACERT X2 X3 X4 X5 X6 X7 X8 X9 X10 X11 X12 X13 X14 X16 X17 X18 X19 E POATEFI NRDU "
        "DATADU FAZADU CJL APM NRHC DATAHC AA1 AA2 AA3 BB1 BB2 BB3 CC1 CC2 CC3 TIPC AVIZM");
    return c;
}

const QStringList& urbUpdateColumns()
{
    static const QStringList c = words(
        "E X2 X3 X4 X5 X6 X7 X8 X9 X10 X11 X12 X13 X14 X16 X17 X18 X19 POATEFI AVIZM NRCERT DATACERT NRDU "
        "DATADU FAZADU CJL APM NRHC DATAHC AA1 AA2 AA3 BB1 BB2 BB3 CC1 CC2 CC3 TIPC");
    return c;
}

QVariant storedValue(const QString& column, const QVariant& given)
{
    const QString c = column.toUpper();
    if (wholeColumns().contains(c) || c == QLatin1String("IDCERERE"))
        return QVariant(qint64(std::trunc(given.toDouble())));
    if (amountColumns().contains(c))
        return QVariant(std::round(given.toDouble() * 10000.0) / 10000.0);
    if (c == QLatin1String("NRCERT"))
        return QVariant(given.toDouble());
    if (dateColumns().contains(c)) {
        if (given.typeId() == QMetaType::QDateTime)
            return QVariant(given.toDateTime().date());
        const QDate d = given.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    if (isCheckBox(c))
        return QVariant(ticked(given) ? QStringLiteral("X") : QStringLiteral(" "));
    if (isYesNo(c))
        return QVariant(ticked(given) ? QStringLiteral("DA") : QStringLiteral("NU"));
    if (sanitisedColumns().contains(c))
        return QVariant(sanitizeSqlText(given.toString()));
    return QVariant(given.toString());
}

QVariant formValue(const QString& column, const QVariant& stored)
{
    const QString c = column.toUpper();
    if (wholeColumns().contains(c) || c == QLatin1String("IDCERERE"))
        return QVariant(qint64(std::trunc(stored.toDouble())));
    if (amountColumns().contains(c) || c == QLatin1String("NRCERT"))
        return QVariant(stored.toDouble());
    if (dateColumns().contains(c))
        return QVariant(stored.toDate());
    // Only an exact "X" is ticked: a lower-case x reads back clear.
    if (isCheckBox(c))
        return QVariant(stored.toString() == QLatin1String("X"));
    if (isYesNo(c))
        return QVariant(stored.toString() == QLatin1String("DA"));
    if (c == QLatin1String("E"))
        return QVariant(stored.toString().trimmed());
    return QVariant(stored.toString());
}

} // namespace requests
