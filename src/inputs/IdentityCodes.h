#pragma once
#include <QDate>
#include <QString>

// The published check rules of the Romanian personal numeric code (CNP) and
// of the company identification code (CUI / CIF).

// A correct CNP: 13 digits, a known first digit, a real date of birth and the
// right control digit. An empty text gives `acceptEmpty`.
bool cnpCorect(const QString& text, bool acceptEmpty);
// "masculin" or "feminin", from the first digit (an empty text counts as male).
QString cnpSex(const QString& text);
// Date of birth from digits 2 to 7: the zero date (30.12.1899) when the text
// is too short or the digits are no numbers, 01.01.1900 when they form no date.
QDate cnpNascutLa(const QString& text);

// A valid CUI, with or without a country prefix such as "RO" and with spaces anywhere.
bool validCui(const QString& text);
