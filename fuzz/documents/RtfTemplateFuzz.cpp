// Templates are files the clerks edit in any word processor: whatever bytes
// they hold, filling one must end, never crash, never let a value open or
// close an RTF group, and write either a complete RTF document or nothing.
// The input is a value, a 0 byte, then the template.
#include "documents/RtfReplacer.h"
#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QByteArray valueBytes = cut < 0 ? QByteArray() : input.left(cut);
    const QByteArray tmpl = cut < 0 ? input : input.mid(cut + 1);
    const QString value = os::fromCp1250(valueBytes);

    const QByteArray escaped = documents::escapeRtfValue(value);
    const QByteArray upper = documents::escapeRtfValue(documents::upperRtfValue(value));
    if (escaped.contains('{') || escaped.contains('}') || upper.contains('{') || upper.contains('}'))
        std::abort();

    documents::RtfReplacer rtf;
    rtf.source = dir.filePath(QStringLiteral("model.rtf"));
    rtf.destination = dir.filePath(QStringLiteral("out.rtf"));
    QFile::remove(rtf.destination);
    {
        QFile f(rtf.source);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(tmpl);
    }
    if (!rtf.start())
        return 0;
    // A value that holds its own placeholder, and one placeholder per case rule.
    rtf.addPair(QStringLiteral("[Subsemn]"), value + QStringLiteral("[SUBSEMN]"));
    rtf.addPair(QStringLiteral("[DENPRIMARIE]"), value);
    rtf.addPair(QStringLiteral("[X2]"), QString());
    rtf.addPair(QString(), value);
    try {
        rtf.writeBody(1 + int(size % 3));
        rtf.finish();
    } catch (const os::Failure&) {
        if (QFile::exists(rtf.destination))
            std::abort(); // a refused document is never written
        return 0;
    }
    QFile out(rtf.destination);
    if (!out.open(QIODevice::ReadOnly) || !documents::isCompleteRtf(out.readAll()))
        std::abort();
    return 0;
}
