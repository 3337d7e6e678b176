#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>

namespace backup {

// The names one archive may hold, as the writer lists them and the reader
// accepts them: each stays inside the target folder, is a plain line of text
// (a control character could spoof the lines of a listing), and differs from
// every earlier name in its decoded text without regard to case, since the
// data folders come from case-blind file systems where two such entries
// would silently become one file.
class ArchiveNames {
public:
    enum class Verdict { Accepted, Unsafe, Duplicate };

    // Judges the next name; an accepted one is remembered. `decoded`, when
    // given, receives the name decoded from Windows-1250.
    Verdict add(const QByteArray& rawName, QString* decoded = nullptr);

    // The first two rules alone: inside the folder, no control character.
    static bool safe(const QByteArray& rawName);

private:
    QSet<QString> seen_;   // decoded and case-folded
};

} // namespace backup
