#pragma once
#include <QString>
#include <functional>

// What the start-up sequence asks of the other subsystems. The sequence owns
// the order; each subsystem owns what its step does. A hook left empty is a
// step whose subsystem is not part of this build.
struct StartupHooks {
    // Hand-off to a downloaded update; true when the program must end at once.
    std::function<bool()> runUpdatePackage;
    // Puts back a data folder that an interrupted restore left aside.
    std::function<void()> recoverDataFolder;
    // The file association for backup archives (errors are ignored by the caller).
    std::function<void(const QString& extension, const QString& programFile)> registerBackupExtension;
    // Works inside the archive: moves the folders to its extracted data; false
    // when the program must end.
    std::function<bool(const QString& archive)> openBackupForWork;
    std::function<void()> createMissingTables;
    std::function<void()> createUsersFile;
    std::function<void()> loadSettings;
    std::function<void()> pruneLog;
    std::function<void()> writeInstalledFiles;
    std::function<void()> upgradeSchema;
    // Packs the tables once a day; reports 1..5 as each table is done.
    std::function<void(const std::function<void(int)>& progress)> dailyPacking;
    std::function<void(const QString& text)> setStatusText;          // main window, status panel 1
    std::function<void(const QString& folder)> showServerFolder;     // administrator dialog's CaleServer
    std::function<void()> resetRequestCounter;
    std::function<void(const QString& about, const QString& caption)> setVersionTexts;
    std::function<void()> startUpdater;
    std::function<void()> showMainWindow;   // returns when the main window has closed
    // Empties and removes the temporary folder.
    std::function<void(const QString& folder)> removeTemporaryFolder;
};
