#pragma once
#include <QProcessEnvironment>
#include <QString>

namespace os {

// Makes double-clicking a backup archive (".pm2") open it in the program:
// a shared-mime-info type, a .desktop entry and the default handler in
// mimeapps.list, all in the user's own XDG folders. When the default already
// names our entry nothing is written, even if the program has moved since.
// Throws os::Failure when a file cannot be written.
void registerBackupExtension(const QString& extension, const QString& programFile,
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

QString mimeTypeFor(const QString& extension);       // "application/x-permitra-pm2"
QString desktopEntryFor(const QString& extension);   // "permitra-pm2file.desktop"

} // namespace os
