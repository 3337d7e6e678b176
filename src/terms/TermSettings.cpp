/*
 * Describes the five day-count settings in one table and checks typed or stored text against an
 * entry's bounds. refusal asks parseDays first, so a message appears for exactly the texts
 * parseDays rejects.
 */
#include "terms/TermSettings.h"

namespace terms {

// The member pointer in an entry lets a caller read or write the matching TermSettings field
// without naming it.
const DaySetting (&daySettings())[5]
{
    // A term longer than a year is a typing slip, not a law.
    static const DaySetting settings[5] = {
        {"TERMENCU", "Termen certificat de urbanism (zile)", &TermSettings::certificateDays, 1, 365},
        {"TERMENAC", "Termen autorizatie (zile)", &TermSettings::permitDays, 1, 365},
        {"SCADENTA", "Scadente in urmatoarele (zile)", &TermSettings::dueWithinDays, 0, 365},
        {"EXPIRARE", "Acte care expira in urmatoarele (zile)", &TermSettings::expiringWithinDays, 0, 365},
        {"PRELUNGIRE", "Prelungire ceruta cu cel putin (zile inainte)", &TermSettings::extensionNoticeDays, 0, 365},
    };
    return settings;
}

std::optional<int> parseDays(const DaySetting& setting, const QString& text)
{
    const QString t = text.trimmed();
    // At most six digits keep toInt from overflowing; leading zeros pass, so "015" is 15.
    if (t.isEmpty() || t.size() > 6)
        return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int value = t.toInt();
    if (value < setting.least || value > setting.most)
        return std::nullopt;
    return value;
}

QString refusal(const DaySetting& setting, const QString& text)
{
    if (parseDays(setting, text))
        return {};
    return QStringLiteral("%1: introduceti un numar intreg de zile intre %2 si %3.")
        .arg(QLatin1String(setting.caption))
        .arg(setting.least)
        .arg(setting.most);
}

} // namespace terms
