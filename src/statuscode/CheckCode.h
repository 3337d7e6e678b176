#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace statuscode {

// Letters and digits a citizen reads off paper and types without doubt: no
// 0/O, no 1/I/L.
inline constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr int kCodeLength = 8;

// The check code of a request: 8 characters of a keyed hash of its
// IDCERERE under the office's secret, so that only who holds the slip can
// ask for the request's state, and a code of one office or request says
// nothing of another's. It is never stored: it is computed again each time.
class CheckCode {
public:
    // `secret` is the office's key (StatusSecret); anything but kKeyBytes
    // bytes is a programming error and throws os::Failure.
    explicit CheckCode(const QByteArray& secret);

    QString codeFor(qint64 idcerere) const;

    // Whether `typed` (already normalized) is the code of `idcerere`, in a
    // time that does not depend on where the two differ.
    bool matches(qint64 idcerere, const QString& typed) const;

    // What a citizen typed as the code: upper case, spaces and dashes
    // dropped; nullopt for anything that cannot be a code.
    static std::optional<QString> normalized(const QString& typed);

    static constexpr int kKeyBytes = 32;

private:
    QByteArray secret_;
};

} // namespace statuscode
