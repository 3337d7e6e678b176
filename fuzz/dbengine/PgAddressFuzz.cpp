// Any text as the server setting: a well-formed address gives keywords for
// libpq, anything else an os::Failure naming what is wrong. Whatever is
// accepted carries no password, only keywords of the allowed set, and a
// plain schema name.
#include "pg/PgAddress.h"
#include "platform/os/Failure.h"
#include <QRegularExpression>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)db::isServerAddress(text);
    try {
        const db::PgAddress a = db::parsePgAddress(text);
        static const QStringList kKeywords = {"user", "host", "port", "dbname", "sslmode", "service",
                                              "connect_timeout", "application_name", "sslrootcert", "passfile"};
        for (const auto& [key, value] : a.keywords) {
            if (!kKeywords.contains(key) || value.contains(QChar(0)))
                std::abort();
        }
        static const QRegularExpression plain(QStringLiteral("^[a-z0-9_.\\-]{1,63}$"));
        if (!plain.match(a.schema).hasMatch() || a.display != text.trimmed())
            std::abort();
    } catch (const os::Failure&) {
    }
    return 0;
}
