#pragma once
#include <QByteArray>
#include <QString>

namespace os {

// The maker's signature on an update package: Ed25519 (libsodium), in its
// pre-hashed form so a package of any size is read in pieces.
//
// A signed package is the package's own bytes followed by a 72-byte trailer:
//   64 bytes  the Ed25519ph signature of "PRM2-UPDATE-SIG1" + the package's own bytes
//    8 bytes  the marker "PRMSIG01"
// Programs ignore bytes after their end, so the signed file stays runnable.
//
// Keys travel as lower-case hexadecimal text: the public key (64 digits) is
// the one line of the public key file and the value of the setting that
// names the maker; the secret key (128 digits) is the secret key file.
class SignatureCheck {
public:
    static constexpr int kTrailerSize = 72;

    enum class Verdict { Valid, NoKey, Unsigned, Invalid, Unreadable };

    struct KeyPair {
        QString publicKey;  // hexadecimal text
        QString secretKey;  // hexadecimal text
    };

    static KeyPair generate();

    // Signs `file` in place; an earlier signature is replaced. Throws
    // os::Failure (file untouched) on a bad key or a file error.
    static void signFile(const QString& file, const QString& secretKey);

    // Valid only when `file` carries a signature made with the secret key of
    // `publicKey`; an empty or malformed key gives NoKey.
    static Verdict verifyFile(const QString& file, const QString& publicKey);

    // Key texts of the right length and digits, decoded; empty otherwise.
    static QByteArray parsePublicKey(const QString& text);
    static QByteArray parseSecretKey(const QString& text);
};

} // namespace os
