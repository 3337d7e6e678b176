#pragma once
// The files of the scanned attachments in the scans folder. No widgets here.
#include <QString>

namespace registry {

// The scans folder text of the settings names an existing folder ("-" and
// an empty text name none).
bool ScansFolderExists(const QString& scansFolder);

// The attachment `storedName` inside the scans folder; empty when the name
// is not a plain file name (FISIER comes from a shared table, and a name such
// as "../x.sh" would reach outside the folder).
QString AttachmentPath(const QString& scansFolder, const QString& storedName);

// Copies `source` into the scans folder as `storedName`, replacing a file of
// that name. The copy is written beside the target and renamed over it, so a
// failure (unreadable source, folder not writable, disk full) leaves the
// previous file as it was; a link or anything but a file in the target's
// place is refused. A source that already is the target is kept as it is.
// Returns an empty text on success, else the reason.
QString CopyAttachment(const QString& source, const QString& scansFolder, const QString& storedName);

} // namespace registry
