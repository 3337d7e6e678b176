/*
 * Reads and writes the legal terms through the table terms::daySettings(), whose entries pair a
 * key with the member it fills, so both directions cover the same day values.
 */
#include "admin/TermSettingsFile.h"

#include "startup/Settings.h"

namespace {
const QString kSection = QStringLiteral("TERMENE");
}

terms::TermSettings readTermSettings(const Settings& settings)
{
    terms::TermSettings values;
    for (const terms::DaySetting& s : terms::daySettings()) {
        // When parsing yields nothing, the member keeps the default it was constructed with.
        if (const auto days = terms::parseDays(s, settings.readSetting(kSection, QLatin1String(s.key))))
            values.*s.field = *days;
    }
    const QString working = settings.readSetting(kSection, QLatin1String(terms::kWorkingDaysKey)).trimmed();
    // "da" counts as well as "DA"; an absent key or any other text means calendar counting without
    // the working-days option.
    values.workingDays = working.compare(QLatin1String("DA"), Qt::CaseInsensitive) == 0;
    return values;
}

void writeTermSettings(const Settings& settings, const terms::TermSettings& values)
{
    for (const terms::DaySetting& s : terms::daySettings())
        settings.writeSetting(kSection, QLatin1String(s.key), QString::number(values.*s.field));
    settings.writeSetting(kSection, QLatin1String(terms::kWorkingDaysKey),
                          values.workingDays ? QStringLiteral("DA") : QStringLiteral("NU"));
}
