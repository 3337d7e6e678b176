#pragma once
#include <QString>

// The updater removes its own executable after it has ended: a small script
// beside it keeps deleting the file until it is gone, then deletes itself.
namespace selfremoval {

// The Windows batch ("s.bat"): four CR LF lines, both paths in double quotes.
QString windowsBatch(const QString& executable, const QString& batch);

// The same four steps for POSIX sh, paths in single quotes; the retry stops
// after a minute, so a file that can never be deleted leaves no endless loop.
QString posixScript(const QString& executable, const QString& script);

// Writes the script as folder + "/s.sh", replacing an earlier one, and starts
// it detached. Returns an empty text, or the system's error text.
QString writeAndStart(const QString& folder, const QString& executable);

} // namespace selfremoval
