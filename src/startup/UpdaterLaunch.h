#pragma once
#include <QString>
#include <QStringList>

class Program;

// PRM2's side of the updater: writing out and starting RaDezuv, and handing
// over to an update package that the updater has left in the program folder.

// The five arguments RaDezuv takes: product number, version, county index,
// institution name (trimmed, or "nespecificata") and "-".
QStringList updaterArguments(int countyIndex, const QString& institution);

// Replaces "RaDezuv" in the executable's folder with the embedded updater (an
// installed package's is started as it is) and starts it without waiting,
// telling it the program folder; an updater already running is left alone (true).
// When an old file is there and cannot be deleted, nothing is written or
// started (false). A payload that cannot be written throws os::Failure.
bool startUpdater(Program& program, int countyIndex, const QString& institution);

// When program folder + "/UpPRM2.exe" is there and can be opened for reading
// and writing: a package without a valid signature of the maker (setting
// "CHEIEACTUALIZARE"; none set: every package fails) is deleted; a valid one is
// made executable and started with `ownExecutable` as its only argument. When
// the program runs from the package, the valid package is a signed .deb: after
// the clerk agrees, it is written without its signature as "UpPRM2.deb" and
// handed to "pkexec apt-get install"; declined, it waits for the next start.
// True only when it was started and PRM2 must end at once.
bool runUpdatePackage(Program& program, const QString& ownExecutable);
