#include "statuscode/CheckCode.h"

#include "platform/os/Failure.h"

#include <sodium.h>

namespace statuscode {

namespace {

constexpr int kAlphabetSize = int(sizeof kAlphabet) - 1;
// Ties the hash to its one use, so the key can never be turned into a code
// of anything else.
constexpr char kDomain[] = "PRM2-STARE-CERERE-1:";

} // namespace

CheckCode::CheckCode(const QByteArray& secret) : secret_(secret)
{
    if (secret_.size() != kKeyBytes)
        throw os::Failure(QStringLiteral("Cheia codurilor de verificare nu are %1 octeti.").arg(kKeyBytes));
    if (sodium_init() < 0)
        throw os::Failure(QStringLiteral("Biblioteca libsodium nu poate fi pornita."));
}

QString CheckCode::codeFor(qint64 idcerere) const
{
    const QByteArray message = QByteArray(kDomain) + QByteArray::number(idcerere);
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()), reinterpret_cast<const unsigned char*>(secret_.constData()),
                       size_t(secret_.size()));
    // 128 bits reduced to 8 digits of base 31: the leftover bias is far
    // below anything a guesser limited to a few tries could use.
    unsigned __int128 n = 0;
    for (unsigned char b : digest)
        n = (n << 8) | b;
    QString code(kCodeLength, QLatin1Char(' '));
    for (int i = 0; i < kCodeLength; ++i) {
        code[i] = QLatin1Char(kAlphabet[int(n % kAlphabetSize)]);
        n /= kAlphabetSize;
    }
    sodium_memzero(digest, sizeof digest);
    return code;
}

bool CheckCode::matches(qint64 idcerere, const QString& typed) const
{
    const QByteArray expected = codeFor(idcerere).toLatin1();
    QByteArray given = typed.toLatin1();
    // A typed text of another length is compared against itself, so the
    // comparison always takes the same steps.
    const bool sameLength = given.size() == expected.size();
    if (!sameLength)
        given = QByteArray(expected.size(), '\0');
    return sodium_memcmp(expected.constData(), given.constData(), size_t(expected.size())) == 0 && sameLength;
}

std::optional<QString> CheckCode::normalized(const QString& typed)
{
    if (typed.size() > 4 * kCodeLength)
        return std::nullopt;
    QString code;
    for (QChar c : typed) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-'))
            continue;
        const QChar u = c.toUpper();
        if (u.unicode() > 127 || !std::char_traits<char>::find(kAlphabet, kAlphabetSize, char(u.unicode())))
            return std::nullopt;
        code += u;
    }
    if (code.size() != kCodeLength)
        return std::nullopt;
    return code;
}

} // namespace statuscode
