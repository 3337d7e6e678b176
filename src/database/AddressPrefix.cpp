/*
 * Recognises a prefix that a clerk typed into an address or name field, so that it is neither
 * doubled nor left where a template supplies it. ownPrefixLength() measures the prefix against the
 * forms of its kind, and withPrefix() and withoutPrefix() act on that length.
 */
#include "database/AddressPrefix.h"

#include <algorithm>

namespace {

// Small letters without their marks: "Ștefan" and "STEFAN" compare equal.
QString folded(const QString& text)
{
    // Form D splits "Ș" into "S" and a combining mark; the loop drops the mark and keeps "s".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

} // namespace

const QStringList& prefixForms(PrefixKind kind)
{
    // The rows follow the order of PrefixKind, which indexes them: Street is 2 and gives "str.",
    // "strada". Forms must be lower case without diacritics, because only the text is folded.
    static const QStringList forms[] = {
        {"jud.", "judet", "judetul"},
        {"sat", "satul"},
        {"str.", "strada"},
        {"nr.", "numar", "numarul"},
        {"bl.", "bloc", "blocul"},
        {"sc.", "scara"},
        {"et.", "etaj", "etajul"},
        {"ap.", "apartament", "apartamentul"},
        {"arh.", "arhitect", "arhitectul", "arhitecta"},
    };
    return forms[int(kind)];
}

qsizetype ownPrefixLength(const QString& text, PrefixKind kind)
{
    qsizetype lead = 0;
    while (lead < text.size() && text[lead].isSpace())
        ++lead;
    qsizetype best = 0;
    for (const QString& form : prefixForms(kind)) {
        if (text.size() - lead < form.size())
            continue;
        if (folded(text.mid(lead, form.size())) != form)
            continue;
        const qsizetype end = lead + form.size();
        // A form without its dot must end the word: "Satu Mare" is no "sat".
        if (!form.endsWith(QLatin1Char('.')) && end < text.size() && text[end].isLetterOrNumber())
            continue;
        // The length includes the leading blanks: " Str. Horea" gives 1 + 4 = 5.
        best = std::max(best, end);
    }
    return best;
}

QString withPrefix(const QString& prefix, PrefixKind kind, const QString& text)
{
    const QString trimmed = text.trimmed();
    // "Str. Horea" stays as it is, "Horea" becomes "str.Horea", and an empty text gives the prefix
    // alone.
    return ownPrefixLength(trimmed, kind) > 0 ? trimmed : prefix + trimmed;
}

QString withoutPrefix(PrefixKind kind, const QString& text) { return text.mid(ownPrefixLength(text, kind)).trimmed(); }
