#include "storage/TextCodec.h"
#include "platform/os/Cp1250.h"
#include <QHash>
#include <QStringDecoder>
#include <memory>

namespace db {

namespace {

// Language driver bytes of the DOS and Windows code pages other than
// Windows-1250; everything else (ANSI 0x57, 0x03, 0xC8, 0x00, unknown)
// reads as Windows-1250.
const char* codePageName(unsigned char b)
{
    switch (b) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19: case 0x1B:
        return "IBM437";
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D: case 0x25: case 0x37:
        return "IBM850";
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87:
        return "IBM852";
    case 0x24: return "IBM860";
    case 0x67: return "IBM861";
    case 0x1C: case 0x6C: return "IBM863";
    case 0x08: case 0x17: case 0x66: return "IBM865";
    case 0x26: case 0x65: return "IBM866";
    case 0x6A: case 0x86: return "IBM737";
    case 0x6B: case 0x88: return "IBM857";
    case 0xC9: return "windows-1251";
    case 0xCA: return "windows-1254";
    case 0xCB: return "windows-1253";
    case 0xCC: return "windows-1257";
    case 0x7D: return "windows-1255";
    case 0x7E: return "windows-1256";
    default: return "windows-1250";   // ANSI (0x03, 0x57, 0x58, 0x59, 0xC8), none, multi-byte and unknown
    }
}

} // namespace

TextCodec::TextCodec(const char* name) : cp1250_(qstrcmp(name, "windows-1250") == 0)
{
    for (int i = 0; i < 128; ++i)
        toUnicode_[size_t(i)] = char16_t(i);
    bool built = false;
    if (!cp1250_) {
        QStringDecoder dec(name);
        if (dec.isValid()) {
            for (int i = 128; i < 256; ++i) {
                const char c = char(i);
                const QString s = dec.decode(QByteArrayView(&c, 1));
                toUnicode_[size_t(i)] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
            }
            built = true;
        } else {
            // Without a converter for it the table reads as Windows-1250.
            cp1250_ = true;
        }
    }
    if (!built) {
        for (int i = 128; i < 256; ++i) {
            const char c = char(i);
            const QString s = os::fromCp1250(&c, 1);
            toUnicode_[size_t(i)] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
        }
    }
    for (int i = 1; i < 256; ++i) {
        const QByteArray back = encode(QString(QChar(toUnicode_[size_t(i)])));
        keeps_[size_t(i)] = back.size() == 1 && static_cast<unsigned char>(back.at(0)) == i;
    }
}

const TextCodec& TextCodec::forLanguage(unsigned char languageByte)
{
    // Built on first use and never changed afterwards: a cache, not state.
    static const auto codecs = [] {
        std::array<std::unique_ptr<TextCodec>, 256> all;
        QHash<QByteArray, TextCodec*> byName;
        for (int b = 0; b < 256; ++b) {
            const QByteArray n = codePageName(static_cast<unsigned char>(b));
            if (!byName.contains(n)) {
                all[size_t(b)].reset(new TextCodec(codePageName(static_cast<unsigned char>(b))));
                byName.insert(n, all[size_t(b)].get());
            }
        }
        std::array<const TextCodec*, 256> map{};
        for (int b = 0; b < 256; ++b)
            map[size_t(b)] = byName.value(codePageName(static_cast<unsigned char>(b)));
        return std::make_pair(std::move(all), map);
    }();
    return *codecs.second[languageByte];
}

QString TextCodec::decode(const char* data, qsizetype size) const
{
    QString out(size, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i)
        d[i] = toUnicode_[s[i]];
    return out;
}

QByteArray TextCodec::encode(const QString& text) const
{
    if (cp1250_)
        return os::toCp1250(text);
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 128) {
            out.append(char(u));
            continue;
        }
        char b = '?';
        for (int i = 128; i < 256; ++i)
            if (toUnicode_[size_t(i)] == u) { b = char(i); break; }
        out.append(b);
    }
    return out;
}

} // namespace db
