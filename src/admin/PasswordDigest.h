#pragma once
#include <QHash>
#include <QString>

// The protected form of a password in the users file. A digest field is 32
// characters: the marker "a" and 31 characters of unpadded URL-safe Base64
// holding an 8-byte random salt and the first 15 bytes of the Argon2id digest
// (libsodium crypto_pwhash, 64 MiB, 2 passes; the salt zero-padded to 16
// bytes) of the password's UTF-8 bytes. The password boxes write capitals
// only, so a lower-case "a" can never start a typed password: a field is
// either a digest or, left by an earlier version, a password in the clear.
// An empty password is an empty field.
namespace passwords {

// The field to store for `password`; empty for an empty password.
QString protect(const QString& password);
bool isDigest(const QString& field);
// Whether the stored field accepts the typed password.
bool accepts(const QString& field, const QString& typed);

// One typed password checked against many stored fields (a login search):
// a digest costs a deliberate 64 MiB and a good part of a second, so each
// distinct field is computed once, and a file padded with copies of one
// record costs no more than that record.
class Checker {
public:
    explicit Checker(const QString& typed) : typed_(typed) {}
    bool accepts(const QString& field);
    int digestsComputed() const { return computed_; }

private:
    QString typed_;
    QHash<QString, bool> verdicts_;
    int computed_ = 0;
};

} // namespace passwords
