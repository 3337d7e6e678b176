#pragma once
#include <QString>
#include <QStringList>

namespace os {
struct ProgramFolders;
}

// What goes into a backup: the non-empty files of a data folder, copied to a
// private staging folder where the tables forget their index files.
namespace backup {

// Full paths of the non-empty files directly in folder, by name; folders,
// files that cannot be opened and names that a restore would refuse (see
// ArchiveNames: "\", ":" or a control character, or a name equal to an
// earlier one without regard to case) and the engine's passing files (redo
// files, new files being built) are left out. Empty when there is none.
QStringList listDataFiles(const QString& folder);

// Copies the files of listDataFiles(folder) into the first usable
// systemTemp/GMT0..GMT99 (private to the user) and returns its path; empty
// when no staging folder could be made or there was nothing to copy. A table
// is copied as the engine reads it (db::copyTableAsRead).
// Throws os::Failure when a file cannot be copied (the staging folder is
// removed again).
QString stageDataCopy(const os::ProgramFolders& folders, const QString& folder);

// For every ".dbf" of the staging folder (any letter case): clears byte 28 of
// the header, the production-index flag, and deletes the ".mdx" of the same
// name. Works on the staging copy only, never on the data folder.
void detachStagedIndexes(const QString& stagingFolder);

} // namespace backup
