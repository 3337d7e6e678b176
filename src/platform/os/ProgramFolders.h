#pragma once
#include <QProcessEnvironment>
#include <QString>

namespace os {

// The program-wide folders, held without a trailing separator.
struct ProgramFolders {
    QString programFolder;   // folder of the running executable (an opened archive: its working folder)
    QString executableFolder;  // folder of the running executable, whatever is opened; the updater lives here
    QString windowsFolder;   // holds the workstation settings file
    QString localData;       // programFolder + "/Data"
    QString dataInUse;       // local, server, or an opened archive's Data
    QString tempFolder;      // programFolder + "/TEMP", fixed at start, deleted at exit
    QString systemTemp;      // stands for the Windows folder's TEMP: staging copies, opened archives
    QString openedBackup;    // full name of the archive given on the command line, or empty

    // Works locally when the data folder in use is the local data folder (exact text).
    bool worksLocally() const { return dataInUse == localData; }

    QString workstationSettingsFile() const { return windowsFolder + "/workstation.ini"; }

    // The mapping of the original folders onto an XDG desktop: the Windows
    // folder is $XDG_CONFIG_HOME/Permitra, its TEMP is $XDG_CACHE_HOME/Permitra/temp.
    static ProgramFolders forExecutableFolder(const QString& executableFolder,
                                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
};

} // namespace os
