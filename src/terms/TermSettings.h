#pragma once
#include <QString>
#include <optional>

namespace terms {

// The figures the terms are counted with, shared by every workstation of a
// data folder (section "TERMENE" of its settings file).
struct TermSettings {
    int certificateDays = 15; // "TERMENCU": to issue an urbanism certificate
    int permitDays = 30; // "TERMENAC": to issue a building or demolition permit
    bool workingDays = false; // "ZILELUCRATOARE" DA: the two terms above skip non-working days
    int dueWithinDays = 3; // "SCADENTA": a request is due this many days before its term
    int expiringWithinDays = 30; // "EXPIRARE": a document expires soon this many days before
    int extensionNoticeDays = 15; // "PRELUNGIRE": an extension is asked at least this many days before

    bool operator==(const TermSettings&) const = default;
};

// One day-count setting: its key, caption and the values it may take.
struct DaySetting {
    const char* key;
    const char* caption;
    int TermSettings::*field;
    int least;
    int most;
};
// The five day counts, in the order the administrator sees them.
const DaySetting (&daySettings())[5];
inline constexpr const char* kWorkingDaysKey = "ZILELUCRATOARE";

// A day count as typed or stored: whole digits only, within the setting's
// bounds; nothing otherwise.
std::optional<int> parseDays(const DaySetting& setting, const QString& text);
// Why `text` is refused for the setting, for the administrator; empty when it is fine.
QString refusal(const DaySetting& setting, const QString& text);

} // namespace terms
