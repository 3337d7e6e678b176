#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace os {

// The program-wide folders, held without a trailing separator.
struct ProgramFolders {
    QString programFolder;   // the folder the program writes in (an opened archive: its working folder)
    QString executableFolder;  // folder of the running executable, whatever is opened; the updater lives here
    QString windowsFolder;   // holds the workstation settings file
    QString localData;       // programFolder + "/Data"
    QString dataInUse;       // local, server, or an opened archive's Data
    QString tempFolder;      // programFolder + "/TEMP", fixed at start, deleted at exit
    QString systemTemp;      // stands for the Windows folder's TEMP: staging copies, opened archives
    QString openedBackup;    // full name of the archive given on the command line, or empty
    bool packaged = false;   // installed by the package: the system's package tools own the executables

    // Works locally when the data folder in use is the local data folder (exact text).
    bool worksLocally() const { return dataInUse == localData; }

    QString workstationSettingsFile() const { return windowsFolder + "/workstation.ini"; }

    // The mapping of the original folders onto an XDG desktop: the Windows
    // folder is $XDG_CONFIG_HOME/Permitra, its TEMP is $XDG_CACHE_HOME/Permitra/temp.
    static ProgramFolders forExecutableFolder(const QString& executableFolder,
                                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    // The folders of a run of the executable in `executableFolder`. The
    // program writes in `--program-folder DIR` (taken out of `arguments`),
    // else in $PERMITRA_PROGRAM_FOLDER, else in /var/lib/permitra when
    // installed by the package (its share/permitra/packaged beside the
    // executables' folder), else in $XDG_DATA_HOME/Permitra, so that a build
    // tree can be deleted without the records.
    static ProgramFolders forRun(const QString& executableFolder, QStringList& arguments,
                                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    static inline const QString kPackagedFolder = QStringLiteral("/var/lib/permitra");
};

} // namespace os
