#pragma once
// The words that stand before an address part or a name in the reports and
// the documents ("str.", "nr.", "arhitect"), and whether a stored text
// already begins with one: clerks often type "Str. Horea" or "arh. POP"
// into the field, which would otherwise read "str.Str. Horea".
#include <QString>
#include <QStringList>

enum class PrefixKind { County, Village, Street, Number, Block, Staircase, Floor, Flat, Architect };

// The ways a prefix is written, shortest form first ("str.", "strada").
const QStringList& prefixForms(PrefixKind kind);

// The length of the prefix form `text` begins with, ignoring letter case,
// diacritics and blanks before it, as a whole word; 0 when it begins with none.
qsizetype ownPrefixLength(const QString& text, PrefixKind kind);

// `prefix` + the trimmed text, or the trimmed text alone when it already
// begins with a form of that prefix.
QString withPrefix(const QString& prefix, PrefixKind kind, const QString& text);

// The trimmed text without a prefix of its own: for a document whose
// template writes the prefix before the placeholder.
QString withoutPrefix(PrefixKind kind, const QString& text);
