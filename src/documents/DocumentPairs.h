#pragma once
// The rules by which a request's fields become placeholder/value pairs.
#include "requests/Request.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace documents {

using PairList = QList<std::pair<QString, QString>>;

// The fillers of section "CONST" of the shared settings file, and their
// defaults when a key is empty or missing.
QString defaultSmallFiller();    // ".           ." (SPATIUMIC)
QString defaultLargeFiller();    // a dot, 160 blanks, a dot (SPATIUMARE)
QString environmentFiller();     // a dot, 181 blanks, a dot: an empty APM

// A user's text as it may stand in RTF: a backslash would start a control
// word and swallow the text after it, so it is written as an escaped one.
QString rtfText(const QString& text);

// True when a certificate's or permit's number says it was issued: neither
// blank nor 0 ("12/B" is a number).
bool isIssuedNumber(const QString& number);

// A row here is a request's row as its table holds it (Request::stored).

// The CERERI row's pairs, in the order of the table's columns, for the
// columns that have a placeholder (not IDCERERE, STATUT and TIPCERE): an
// empty text gives `small`, and without a receipt number its date gives
// `small` too. An address part loses a prefix of its own ("Str. Horea"),
// since the templates write one before it.
PairList cereriPairs(const requests::Row& row, const QString& small);

// The pairs of the AUT (types 0 and 1) or URB (type 2) row, in the order of
// the table's columns, with the rules of the check boxes, the "[XA1]"
// family, the environment authority, the numbers and dates of the works,
// POATEFI with "[PTCA]", AVIZM and E. An empty row (a request without one)
// gives every placeholder of the table its filler. The act's own number and
// date ("[NrCert]", "[DataCert]", "[NrAut]", "[DataAut]") give `small` until
// it has its number; the designer's address and the architect lose a prefix
// of their own.
PairList detailPairs(const requests::Row& row, int type, const QString& small);

// One regime text split into the ten slots of the templates: up to six
// leading segments that end with ";", the rest in one slot with a paragraph
// after each further ";", the unused slots `large`. `text` is RTF-ready.
QStringList regimeSlots(const QString& text, const QString& large);

} // namespace documents
