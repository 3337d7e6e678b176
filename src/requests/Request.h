#pragma once
// A request as its tables hold it: one CERERI, one AUT and one URB row keyed
// by IDCERERE, and the four regime texts of REGIM.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace requests {

// The values of one row, by column name in capitals. What a form hands in:
// numbers as any numeric QVariant (the numeric box's value), dates as QDate,
// the check boxes X2..X19 and AVIZM as bool (ticked), POATEFI as bool (true
// for "poate fi folosita"), every other column as QString. load() gives
// values back in the same forms. A column left out is written blank.
using Row = QVariantMap;

struct Request {
    qint64 id = 0;   // IDCERERE; 0 for a request not added yet
    Row cereri;
    Row aut;
    Row urb;
    // The four texts by REGIM.DENUM ("LUCSCOP", "REGJUR", "REGEC", "REGTEH");
    // a kind left out is an empty text.
    QMap<QString, QString> regime;

    // Set by load(): the three rows again, each column as the text its table
    // holds (dates "dd.MM.yyyy", numbers with ".", no blanks at the end). The
    // documents print these: their rules read the stored spellings, which the
    // form values do not keep (an empty POATEFI prints "poate fi utilizat",
    // the form reads it as the second item).
    struct Texts {
        Row cereri;
        Row aut;
        Row urb;
    } stored;

    // Set by load(): whether the AUT and URB rows were there (a change of a
    // request without one of them leaves that table alone), and a digest of
    // what was read, so a change can tell whether another workstation saved
    // the request meanwhile.
    bool hasAut = false;
    bool hasUrb = false;
    QByteArray loadedDigest;
};

// The value a column is written with, from what the form handed in:
// whole numbers cut (fraction dropped), VALOARE and TAXA to four decimals,
// dates without time, check boxes "X" or " ", POATEFI and AVIZM "DA"/"NU",
// CHITNR, NRPR, OBS and NRAUT through the SQL text sanitiser, other texts
// as given (the kinds of database/Columns.h). A missing value gives the
// blank of its kind.
QVariant storedValue(const QString& column, const QVariant& given);

// The value load() gives for a column read from the table (the inverse
// forms: check boxes and DA/NU columns as bool, E trimmed, whole numbers as
// qint64, amounts as double, dates as QDate, texts without trailing blanks).
QVariant formValue(const QString& column, const QVariant& stored);

} // namespace requests
