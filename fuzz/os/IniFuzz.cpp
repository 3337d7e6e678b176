// Settings files come from data folders of other workstations and earlier
// versions: any bytes must read and rewrite without a crash, and a key
// written must read back as written. A value holding anything at all (here the
// input itself) never changes what another key reads.
#include "platform/os/Cp1250.h"
#include "platform/os/IniFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = os::fromCp1250(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString sections[] = {QStringLiteral("CONST"), QStringLiteral("35"), QStringLiteral("INDEX")};
    for (const QString& section : sections) {
        bool found = false;
        const QString v = os::IniFile::lookup(text, section, QStringLiteral("IDLOG"), &found);
        if (v.size() > os::IniFile::kMaxValue)
            std::abort();
        const QString rewritten = os::IniFile::replace(text, section, QStringLiteral("IDLOG"), QStringLiteral("42"));
        if (os::IniFile::lookup(rewritten, section, QStringLiteral("IDLOG")) != QLatin1String("42"))
            std::abort();
    }
    const QString value = text.left(4 * os::IniFile::kMaxValue);
    const QString pasted = os::IniFile::replace(text, QStringLiteral("CONST"), QStringLiteral("Primar"), value);
    bool before = false, after = false;
    const QString counter = os::IniFile::lookup(text, QStringLiteral("INDEX"), QStringLiteral("IDLOG"), &before);
    if (os::IniFile::lookup(pasted, QStringLiteral("INDEX"), QStringLiteral("IDLOG"), &after) != counter || after != before)
        std::abort();
    return 0;
}
