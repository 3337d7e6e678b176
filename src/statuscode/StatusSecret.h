#pragma once
#include <QByteArray>
#include <QString>

namespace statuscode {

// The office's secret that check codes are made with: 32 random bytes in a
// file of their own beside the shared settings file, readable by its owner
// only. Whoever prints a slip first (PRM2, prm2-tool status-code) makes it;
// the status page only reads it. It is never logged or shown.
inline constexpr char kSecretFileName[] = "CodVerificare.key";

class StatusSecret {
public:
    // The secret's file for a data folder whose shared settings file is
    // `sharedSettingsFile` (found without regard to letter case).
    static QString fileBeside(const QString& sharedSettingsFile);

    // The secret of `file`. os::Failure when it is missing (saying how it
    // is made), is no regular file, can be read by others than its owner or
    // is not 32 bytes long.
    static QByteArray read(const QString& file);

    // The secret of `file`, made first when there is none: created with
    // O_EXCL and mode 0600, so two workstations that print their first slip
    // at once end up with one secret, the one written first.
    static QByteArray readOrCreate(const QString& file);
};

} // namespace statuscode
