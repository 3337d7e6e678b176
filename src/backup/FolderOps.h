#pragma once
#include "platform/os/NameClaim.h"

#include <QString>
#include <QStringList>

// Folder operations of the backup work and of the program's clean-up at exit.
// They never ask and never show anything; each reports only whether it worked.
namespace backup {

// Deletes the folder with all its contents (symbolic links are removed, never
// followed). A folder that does not exist counts as deleted.
bool deleteFolder(const QString& folder);

// Deletes every file directly in the folder; sub-folders stay.
void deleteFilesIn(const QString& folder);

// Renames (moves) a folder; across file systems it copies, then deletes the source.
bool moveFolder(const QString& from, const QString& to);

// Swaps two folders in one step, so that at no moment either name is missing
// or names a mix of both. False when the file system cannot do it; then
// nothing has changed.
bool exchangeFolders(const QString& first, const QString& second);

// Creates the folder (with its parents) and makes it private to the user,
// because it holds staging copies or opened archives of personal data.
bool makePrivateFolder(const QString& folder);

// The first of base + first .. base + last that is not in use (os::NameClaim:
// another backup, restore or opened archive, of this process or another, is
// working in it) and that does not exist or could be deleted with
// deleteFolder, claimed: the holder keeps it while it works there. Existing
// folders listed in `spare` (clean absolute paths) are skipped because
// another part of the program uses them without a claim. Holds nothing when none is usable.
os::NameClaim pickNumberedFolder(const QString& base, int first, int last, const QStringList& spare = {});

} // namespace backup
