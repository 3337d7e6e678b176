#pragma once
#include <QString>

namespace os {

// Data folders come from case-blind file systems: "Cereri.dbf" may be on disk
// as "CERERI.DBF". Returns the folder + "/" + the name as it is on disk, or as
// given when no entry matches (so the caller can create it under that name).
QString findNoCase(const QString& folder, const QString& name);

// True when both paths name the same place, ignoring letter case and
// trailing separators (a target inside the data folder typed in other case).
bool samePathNoCase(const QString& a, const QString& b);
bool isInsideNoCase(const QString& path, const QString& folder);

// folder + "/" + name when `name` is a plain file name (no "/" or backslash, not
// "." or ".."), so that a name read from a shared table never reaches outside
// the folder; empty otherwise.
QString plainFileIn(const QString& folder, const QString& name);

} // namespace os
