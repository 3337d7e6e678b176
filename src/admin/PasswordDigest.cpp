/*
 * Makes the digest field stored for a password and checks typed passwords against it. protect()
 * draws a salt, hashes the password with it and packs both into one text. decode() unpacks such a
 * text and returns empty for anything else, which is how isDigest() and accepts() tell a digest
 * from a password in the clear. Checker adds a memory of verdicts, valid for its one typed
 * password.
 */
#include "admin/PasswordDigest.h"

#include "platform/os/Failure.h"

#include <QByteArray>
#include <sodium.h>

namespace passwords {

namespace {

constexpr QChar kMarker = QLatin1Char('a');
// The sizes depend on each other: 8 + 15 = 23 bytes are 184 bits, which take 31 Base64 characters
// without padding, and the marker makes 32. Changing one makes decode() reject the fields already
// stored.
constexpr int kSaltBytes = 8;
constexpr int kHashBytes = 15;
constexpr int kFieldLength = 32;

void ensureSodium()
{
    // sodium_init() returns 1 when the library is already initialised, so repeated calls are fine
    // and only a negative result is a failure.
    if (sodium_init() < 0)
        throw os::Failure(QStringLiteral("Nu pot initializa biblioteca criptografica."));
}

QByteArray digest(const QString& password, const QByteArray& salt)
{
    ensureSodium();
    unsigned char fullSalt[crypto_pwhash_SALTBYTES] = {};
    std::copy(salt.begin(), salt.end(), fullSalt);
    // libsodium produces no digest shorter than 16 bytes, so one byte more is computed than the
    // field keeps.
    unsigned char out[crypto_pwhash_BYTES_MIN];
    const QByteArray bytes = password.toUtf8();
    if (crypto_pwhash(out, sizeof out, bytes.constData(), size_t(bytes.size()), fullSalt,
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw os::Failure(QStringLiteral("Memorie insuficienta pentru verificarea parolei."));
    return QByteArray(reinterpret_cast<const char*>(out), kHashBytes);
}

constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Salt and hash of a digest field, or empty when the field is none.
QByteArray decode(const QString& field)
{
    if (field.size() != kFieldLength || field.at(0) != kMarker)
        return {};
    const QByteArray text = field.mid(1).toLatin1();
    // Without the abort flag Qt would skip characters outside the alphabet, and a text that is no
    // digest could still decode.
    auto result = QByteArray::fromBase64Encoding(text, kEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != kSaltBytes + kHashBytes)
        return {};
    return result.decoded;
}

} // namespace

QString protect(const QString& password)
{
    if (password.isEmpty())
        return {};
    ensureSodium();
    QByteArray salt(kSaltBytes, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    return kMarker + QString::fromLatin1((salt + digest(password, salt)).toBase64(kEncoding));
}

bool isDigest(const QString& field) { return !decode(field).isEmpty(); }

bool accepts(const QString& field, const QString& typed)
{
    if (field.isEmpty())
        return typed.isEmpty();
    const QByteArray stored = decode(field);
    // Not a digest, so the field is compared as a password in the clear.
    if (stored.isEmpty())
        return field == typed;
    // protect() never makes a digest of an empty password, so the costly hash can be skipped.
    if (typed.isEmpty())
        return false;
    const QByteArray hash = digest(typed, stored.left(kSaltBytes));
    return sodium_memcmp(hash.constData(), stored.constData() + kSaltBytes, kHashBytes) == 0;
}

} // namespace passwords

namespace passwords {

bool Checker::accepts(const QString& field)
{
    // Clear and empty fields need only a text comparison, so they are neither remembered nor
    // counted in computed_.
    if (!isDigest(field))
        return passwords::accepts(field, typed_);
    auto known = verdicts_.constFind(field);
    if (known == verdicts_.cend()) {
        known = verdicts_.insert(field, passwords::accepts(field, typed_));
        ++computed_;
    }
    return *known;
}

} // namespace passwords
