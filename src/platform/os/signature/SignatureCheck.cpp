/*
 * Signs a file by appending a trailer to it and later checks that trailer. Signing and verifying
 * both go through contentLength, which finds where the file's own bytes end, and hashContent,
 * which feeds those bytes to libsodium; both sides must hash the same bytes or a good signature
 * fails. signFile reports trouble by throwing Failure, while verifyFile turns it into a Verdict.
 */
#include "platform/os/signature/SignatureCheck.h"

#include "platform/os/Failure.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace os {

namespace {

// Hashed ahead of the content, so a signature made with the same key but without this prefix does
// not verify here. After a change to this text, files signed earlier no longer verify; after a
// change to the marker, they count as unsigned.
const QByteArray kDomain = QByteArrayLiteral("PRM2-UPDATE-SIG1");
const QByteArray kMarker = QByteArrayLiteral("PRMSIG01");
constexpr qint64 kPiece = 1 << 16;

void ensureSodium()
{
    if (sodium_init() < 0)
        throw Failure(QStringLiteral("Biblioteca criptografica nu poate fi initializata."));
}

QByteArray parseHex(const QString& text, int bytes)
{
    const QString t = text.trimmed();
    // Two digits make a byte, so a 32-byte key needs 64 of them. The empty result is how callers
    // learn that the text is no key.
    if (t.size() != bytes * 2)
        return {};
    for (QChar c : t)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return {};
    return QByteArray::fromHex(t.toLatin1());
}

// Feeds the domain text and the first `length` bytes of `f` to the state.
bool hashContent(QFile& f, qint64 length, crypto_sign_state* state)
{
    crypto_sign_init(state);
    crypto_sign_update(state, reinterpret_cast<const unsigned char*>(kDomain.constData()), quint64(kDomain.size()));
    if (!f.seek(0))
        return false;
    // With 150000 bytes the reads are 65536, 65536 and 18928. An empty piece before the end means
    // a read error or a file that got shorter, and the hash is given up.
    qint64 left = length;
    while (left > 0) {
        const QByteArray piece = f.read(qMin(left, kPiece));
        if (piece.isEmpty())
            return false;
        crypto_sign_update(state, reinterpret_cast<const unsigned char*>(piece.constData()), quint64(piece.size()));
        left -= piece.size();
    }
    return true;
}

// Length of the package's own bytes: without a trailer when one is there.
qint64 contentLength(QFile& f, bool* signedFile)
{
    const qint64 size = f.size();
    *signedFile = false;
    if (size < SignatureCheck::kTrailerSize)
        return size;
    // In a 1000-byte file the marker is looked for at offset 992; when it is there, the content is
    // the first 928 bytes.
    if (!f.seek(size - kMarker.size()))
        return size;
    if (f.read(kMarker.size()) != kMarker)
        return size;
    *signedFile = true;
    return size - SignatureCheck::kTrailerSize;
}

} // namespace

SignatureCheck::KeyPair SignatureCheck::generate()
{
    ensureSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    KeyPair pair;
    pair.publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex());
    pair.secretKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sk), sizeof sk).toHex());
    // Wipes the raw key bytes on the stack; the hexadecimal copy in the returned pair still holds
    // the secret key.
    sodium_memzero(sk, sizeof sk);
    return pair;
}

QByteArray SignatureCheck::parsePublicKey(const QString& text) { return parseHex(text, crypto_sign_PUBLICKEYBYTES); }
QByteArray SignatureCheck::parseSecretKey(const QString& text) { return parseHex(text, crypto_sign_SECRETKEYBYTES); }

void SignatureCheck::signFile(const QString& file, const QString& secretKey)
{
    ensureSodium();
    QByteArray sk = parseSecretKey(secretKey);
    // Set up before the checks below so that the decoded key is wiped on every way out, the throws
    // included.
    struct Wipe {
        QByteArray& bytes;
        ~Wipe() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
    } wipe{sk};
    if (sk.isEmpty())
        throw Failure(QStringLiteral("Cheia secreta nu este valida."));
    QFile f(file);
    // ReadWrite would create a missing file and sign nothing.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        throw Failure(QStringLiteral("Nu pot deschide %1: %2").arg(file, f.errorString()));
    bool wasSigned = false;
    // For a file signed before, this is the length without the old trailer, so signing again
    // replaces it instead of adding a second one.
    const qint64 length = contentLength(f, &wasSigned);
    crypto_sign_state state;
    if (!hashContent(f, length, &state))
        throw Failure(QStringLiteral("Nu pot citi %1: %2").arg(file, f.errorString()));
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_final_create(&state, sig, nullptr, reinterpret_cast<const unsigned char*>(sk.constData()));
    const QByteArray trailer = QByteArray(reinterpret_cast<const char*>(sig), sizeof sig) + kMarker;
    const qint64 originalSize = f.size();
    if (!f.seek(length) || f.write(trailer) != trailer.size() || !f.resize(length + trailer.size()) || !f.flush()) {
        const QString why = f.errorString();
        f.resize(originalSize);
        throw Failure(QStringLiteral("Nu pot scrie semnatura in %1: %2").arg(file, why));
    }
}

SignatureCheck::Verdict SignatureCheck::verifyFile(const QString& file, const QString& publicKey)
{
    if (sodium_init() < 0)
        return Verdict::Unreadable;
    const QByteArray pk = parsePublicKey(publicKey);
    if (pk.isEmpty())
        return Verdict::NoKey;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Verdict::Unreadable;
    bool isSigned = false;
    const qint64 length = contentLength(f, &isSigned);
    if (!isSigned)
        return Verdict::Unsigned;
    if (!f.seek(length))
        return Verdict::Unreadable;
    const QByteArray sig = f.read(crypto_sign_BYTES);
    if (sig.size() != crypto_sign_BYTES)
        return Verdict::Unreadable;
    crypto_sign_state state;
    if (!hashContent(f, length, &state))
        return Verdict::Unreadable;
    const int r = crypto_sign_final_verify(&state, reinterpret_cast<const unsigned char*>(sig.constData()),
                                           reinterpret_cast<const unsigned char*>(pk.constData()));
    return r == 0 ? Verdict::Valid : Verdict::Invalid;
}

} // namespace os
