#pragma once
// The code page of a table, chosen by its language driver byte (29): the
// office's ANSI drivers mean Windows-1250; a byte that names no code page
// Qt converts gives a codec that is not known(), and the table is refused.
#include <QByteArray>
#include <QString>
#include <array>

namespace db {

class TextCodec {
public:
    // Shared, immutable codec for a language driver byte.
    static const TextCodec& forLanguage(unsigned char languageByte);
    // The byte written into tables this engine creates (Windows-1250).
    static constexpr unsigned char kDefaultLanguage = 0xC8;

    bool known() const { return known_; }
    // Whether the bytes below 0x80 stand for themselves (US-ASCII), one byte
    // one character: such text can be copied out as UTF-8 unchanged.
    bool keepsAscii() const
    {
        if (multiByte_)
            return false;
        for (char16_t b = 0; b < 0x80; ++b)
            if (toUnicode_[b] != b)
                return false;
        return true;
    }
    const QByteArray& name() const { return name_; }

    QString decode(const char* data, qsizetype size) const;
    // Characters without a place in the code page become '?'.
    QByteArray encode(const QString& text) const;
    // Whether encoding what these bytes decode to gives them back: no NUL,
    // and each byte a character of the code page written as itself.
    bool keepsBytes(const char* data, qsizetype size) const
    {
        const auto* s = reinterpret_cast<const unsigned char*>(data);
        for (qsizetype i = 0; i < size; ++i)
            if (!keeps_[s[i]])
                return false;
        return true;
    }

private:
    explicit TextCodec(const char* name);   // null: no code page known
    QByteArray name_;
    bool known_;
    bool cp1250_;
    bool multiByte_;
    std::array<char16_t, 256> toUnicode_{};
    std::array<bool, 256> keeps_{};
};

} // namespace db
