#pragma once
// A small or read-only disk for one child process: a private mount namespace
// (an unprivileged user namespace) with a tmpfs of the given size over a
// folder of the sandbox, seeded with that folder's files. Whatever the child
// does there vanishes with it, so the script also prints what the test checks.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class SmallDisk {
public:
    struct Run {
        int code = -1;
        QString out, err;
    };

    // False where the system allows no user namespaces; the caller skips.
    static bool available();

    // Mounts a tmpfs of `kilobytes` over `folder` (read-only when asked, after
    // seeding it), then runs `script` with sh: $1 is the folder, the
    // remaining words of `args` follow as $2...
    static Run run(const QString& folder, int kilobytes, bool readOnly, const QString& script,
                   const QStringList& args = {}, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
};
