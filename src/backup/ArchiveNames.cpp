/*
 * Screens the raw bytes of a name before decoding them, then uses the case-folded decoded text as
 * the key that exposes a repeat.
 */
#include "backup/ArchiveNames.h"

#include "platform/os/Cp1250.h"

namespace backup {

bool ArchiveNames::safe(const QByteArray& rawName)
{
    if (rawName.isEmpty() || rawName == "." || rawName == "..")
        return false;
    for (char c : rawName) {
        // Where char is signed, bytes from 0x80 up are negative and, without the cast, would be
        // refused as control characters.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '\\' || c == '/' || c == ':')
            return false;
    }
    return true;
}

ArchiveNames::Verdict ArchiveNames::add(const QByteArray& rawName, QString* decoded)
{
    if (!safe(rawName))
        return Verdict::Unsafe;
    const QString name = os::fromCp1250(rawName);
    if (decoded)
        *decoded = name;
    const QString key = name.toCaseFolded();
    if (seen_.contains(key))
        return Verdict::Duplicate;
    seen_.insert(key);
    return Verdict::Accepted;
}

} // namespace backup
