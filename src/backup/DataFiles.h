#pragma once
#include "backup/Archive.h"
#include "platform/os/NameClaim.h"

#include <QList>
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

// A staging copy of a data folder: its folder, claimed while the copy lives
// so that no other backup takes or deletes it, and the files staged there
// with their sizes, which is what the archive must hold. The folder is
// deleted when the copy goes.
struct StagedCopy {
    os::NameClaim folder;
    QList<ArchiveEntry> files;

    StagedCopy() = default;
    StagedCopy(StagedCopy&&) = default;
    StagedCopy& operator=(StagedCopy&&) = delete;
    ~StagedCopy();

    bool isEmpty() const { return !folder.isHeld(); }
    QString path() const { return folder.path(); }
};

// Copies the files of listDataFiles(folder) into the first usable
// systemTemp/GMT0..GMT99 (private to the user); empty when no staging folder
// could be made or there was nothing to copy. A table is copied as the
// engine reads it (db::copyTableAsRead). Throws os::Failure when a file
// cannot be copied, naming the side that failed: the data folder's file when
// it cannot be read, the staging copy when that cannot be written (the
// staging folder is removed again).
StagedCopy stageDataCopy(const os::ProgramFolders& folders, const QString& folder);

// For every ".dbf" of the staging copy (any letter case): clears byte 28 of
// the header, the production-index flag, and deletes the ".mdx" of the same
// name, which leaves the copy's list too. Works on the staging copy only,
// never on the data folder.
void detachStagedIndexes(StagedCopy& staged);

} // namespace backup
