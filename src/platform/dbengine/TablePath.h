#pragma once
#include <QString>

namespace db {

// The file a statement names: "\" read as "/", ".dbf" added when the name has
// no extension, and every part of the path found without regard to letter
// case (data folders come from case-blind file systems). A name that matches
// nothing comes back as written, so it can be created.
QString resolveTablePath(const QString& written);
// The file beside `dbf` with the extension `ext` (".mdx"), found without case; empty when absent.
QString companionFile(const QString& dbf, const QString& ext);
// The table's name as messages show it.
QString tableDisplayName(const QString& path);

} // namespace db
