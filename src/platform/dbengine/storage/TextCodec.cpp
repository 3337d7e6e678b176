#include "storage/TextCodec.h"
#include "platform/os/Cp1250.h"
#include <QStringDecoder>
#include <QStringEncoder>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace db {

namespace {

// The code page of each language driver byte that dBASE, FoxPro and their
// kin write; null for a byte that names none Qt converts (Kamenicky 0x68,
// Mazovia 0x69) or no driver known at all. The office's own tables carry
// 0x03, 0x57 or 0xC8 over Windows-1250 text, and a table marked with no
// driver (0x00) is taken for one of them.
const char* codePageName(unsigned char b)
{
    switch (b) {
    case 0x00: case 0x03: case 0x57: case 0xC8:
        return "windows-1250";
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
    case 0x04: return "macintosh";
    case 0x96: return "x-mac-cyrillic";
    case 0x97: return "x-mac-centraleurope";
    case 0x98: return "x-mac-greek";
    case 0x58: case 0x59: return "windows-1252";
    case 0xC9: return "windows-1251";
    case 0xCA: return "windows-1254";
    case 0xCB: return "windows-1253";
    case 0xCC: return "windows-1257";
    case 0x7D: return "windows-1255";
    case 0x7E: return "windows-1256";
    case 0x50: case 0x7C: return "windows-874";
    case 0x13: case 0x7B: return "Shift_JIS";
    case 0x4D: case 0x7A: return "GBK";
    case 0x4E: case 0x79: return "windows-949";
    case 0x4F: case 0x78: return "Big5";
    default: return nullptr;
    }
}

bool multiByte(const char* name)
{
    for (const char* m : {"Shift_JIS", "GBK", "windows-949", "Big5"})
        if (qstrcmp(name, m) == 0)
            return true;
    return false;
}

} // namespace

TextCodec::TextCodec(const char* name)
    : name_(name ? name : "windows-1250"), known_(name != nullptr), cp1250_(name_ == "windows-1250"), multiByte_(multiByte(name_.constData()))
{
    for (int i = 0; i < 128; ++i)
        toUnicode_[size_t(i)] = char16_t(i);
    if (multiByte_)
        return;   // decoded and encoded whole by Qt's converter; no byte stands for itself
    bool built = false;
    if (!cp1250_) {
        QStringDecoder dec(name_.constData());
        if (dec.isValid()) {
            for (int i = 128; i < 256; ++i) {
                const char c = char(i);
                const QString s = dec.decode(QByteArrayView(&c, 1));
                toUnicode_[size_t(i)] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
            }
            built = true;
        } else {
            known_ = false;   // refused where a statement takes the table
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
    // Each code page is built on its first use and never changed afterwards
    // (a cache, not state): a run meets one or two of them, and building all
    // thirty at once costs a command of the tool more than its statement.
    // One object per code page: tables compare their codecs by address.
    static std::array<std::atomic<const TextCodec*>, 256> byByte{};
    if (const TextCodec* known = byByte[languageByte].load(std::memory_order_acquire))
        return *known;
    static std::mutex building;
    static std::map<QByteArray, std::unique_ptr<TextCodec>> byName;
    const std::lock_guard<std::mutex> hold(building);
    const char* name = codePageName(languageByte);
    std::unique_ptr<TextCodec>& codec = byName[name ? QByteArray(name) : QByteArrayLiteral("?")];
    if (!codec)
        codec.reset(new TextCodec(name));
    byByte[languageByte].store(codec.get(), std::memory_order_release);
    return *codec;
}

QString TextCodec::decode(const char* data, qsizetype size) const
{
    if (multiByte_) {
        QStringDecoder dec(name_.constData());
        return dec.decode(QByteArrayView(data, size));
    }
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
    if (multiByte_) {
        QStringEncoder enc(name_.constData());
        return enc.encode(text);
    }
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
