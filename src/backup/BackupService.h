#pragma once
#include <QDate>
// The backup, restore and open-for-work flows of the program, below the
// dialog: they show their own messages through Program::messages() and their
// progress through a ProgressPort, and never touch a widget.
#include <QString>
#include <functional>

class Program;
class ProgressPort;

namespace os {
struct ProgramFolders;
}

namespace backup {

// Writes the archive of the data folder in use into target (the closing
// backup, and the work of the manual one). The archive replaces target only
// once it is complete, so a failure keeps an older file of that name.
// Returns false after showing "Nu pot scrie pe harddisk!!" when there was no
// staging folder or nothing to back up. Throws os::Failure when the archive
// cannot be written; the staging folder is gone and the progress window
// hidden by then.
bool backupToFile(Program& program, ProgressPort& progress, const QString& target);

// folder + "/" + ddMMyyyy + "_" + N + ".pm2" for the smallest N from 0 up
// with no such file: the closing backup's target, and the name a manual
// backup proposes.
QString nextBackupName(const QString& folder, const QDate& today);

// Whether a manual backup may go to file: not into the data folder in use nor
// the local data folder (compared without regard to letter case).
bool saveTargetAllowed(const os::ProgramFolders& folders, const QString& file);

enum class RestoreResult { Restored, NoExtractionFolder, Failed };

// Replaces the data folder in use by the archive's files. The archive is
// extracted into a sibling folder TMPn and checked first; then one atomic
// exchange puts it in place, and the previous data become the sibling
// "DataBAK" (an older DataBAK is deleted; when that one cannot be, the
// program folder's "DataBAK"). At every moment the data folder is
// either the old one or the complete restored one. `step`, when given, is
// called between the steps (1: extracted, 2: old DataBAK gone, 3: swapped);
// tests stop the work there to stand for a crash.
RestoreResult restoreData(Program& program, ProgressPort& progress, const QString& archive,
                          const std::function<void(int step)>& step = {});

// Where an interrupted restore could leave no data folder (only on a file
// system that cannot exchange two folders in one step): puts DataBAK back,
// for the data folder the restore recorded in the program folder (a server's
// too) and for the data folder in use. Start-up calls it before it creates a
// missing data folder.
void finishInterruptedRestore(const os::ProgramFolders& folders);

// Shows "Deschid baza de date...", extracts, hides the window.
bool extractBackup(ProgressPort& progress, const QString& archive, const QString& folder);

// Start-up with a ".pm2" archive on the command line: picks the working
// folder systemTemp/DIR1..DIR99 (private to the user), makes it the program
// folder and its "Data" the local data folder and the data folder in use,
// records the archive as the opened backup file, extracts the archive there
// (the program goes on with whatever could be extracted) and makes the
// working folder the current folder. Returns false, after showing "Deschidere
// Salvare", when no working folder is usable: the program must end. The
// caller sets the status texts; the server setting must not be used after it.
bool openBackupForWork(Program& program, ProgressPort& progress, const QString& archive);

} // namespace backup
