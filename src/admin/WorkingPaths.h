#pragma once
#include <QString>

class Settings;

// The rules behind the three working paths of a workstation.
namespace paths {

// The folder as picked, without one trailing separator (a root stays "/").
QString withoutTrailingSeparator(const QString& folder);

// Whether a file can be created in the folder: creates a new empty file
// named like `fileName` with a random part ("test.txt": "testXXXXXX.txt"),
// never opening an existing one, and deletes it again.
bool canWriteIn(const QString& folder, const QString& fileName);

// The first of "Cereri", "Aut", "Urb", "Regim", "Log" with no ".dbf" in the
// folder (found without regard to case); empty when all five are there.
QString missingTable(const QString& folder);

// "CALESALVARI"; when empty, the default `home`/Salvari_Date is created and
// stored, or "-" (not stored) when it cannot be.
QString readBackupFolder(const Settings& settings, const QString& home);

} // namespace paths
