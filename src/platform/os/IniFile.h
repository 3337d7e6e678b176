#pragma once
#include <QString>
#include <functional>

namespace os {

// INI profile files with the Windows reading and writing rules: section and
// key names compare without case; values come back trimmed, without one pair
// of enclosing quotes, and at most 2047 characters long; text is Windows-1250
// on disk. Every call opens the file, handles one key and closes it, holding
// an advisory lock meanwhile (shared to read, exclusive to write). A write
// replaces the whole file by renaming a new one over it, so neither a reader
// on another workstation nor a crash ever meets a half-written file; the new
// file keeps the old one's mode. The first write creates the file, readable
// by all or, for a file that holds one user's data, by its owner only.
//
// A value is always written as one line: a line break or NUL in it becomes a
// blank. A section or key name that could not be read back as itself (empty,
// a line break, "=" or "[" in a key, brackets in a section) is refused.
class IniFile {
public:
    static constexpr int kMaxValue = 2047;

    enum class Creation { Shared, Private };

    static QString read(const QString& path, const QString& section, const QString& key,
                        const QString& fallback = QString());
    // Throws os::Failure when the file cannot be written.
    static void write(const QString& path, const QString& section, const QString& key, const QString& value,
                      Creation creation = Creation::Shared);
    // Reads a key and writes what `change` makes of it, under one exclusive
    // lock, so no other process can slip in between. Returns the new value.
    static QString update(const QString& path, const QString& section, const QString& key,
                          const std::function<QString(const QString& current)>& change,
                          Creation creation = Creation::Shared);

    // The pure rules, on the text of a whole file.
    static QString lookup(const QString& fileText, const QString& section, const QString& key, bool* found = nullptr);
    // Throws os::Failure for a section or key name it cannot write.
    static QString replace(const QString& fileText, const QString& section, const QString& key, const QString& value);
};

} // namespace os
