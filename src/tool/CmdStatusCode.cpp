// prm2-tool status-code: the check code of a request, as its registration
// slip prints it, for the clerk at the counter whose applicant lost the slip.
#include "tool/ToolCommand.h"

#include "platform/os/Failure.h"
#include "requests/RequestStore.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusSecret.h"
#include "tool/DataFolderSession.h"

namespace {

// Prints the check code of one request, computed from its IDCERERE and a secret kept beside the
// settings' shared file. The arguments are checked first, then the data folder is opened and the
// request looked up, and only after that is the secret read or created. The code goes to standard
// output and every refusal to standard error.
const char kUsage[] = "usage: prm2-tool status-code --data DATA_FOLDER IDCERERE";

int runStatusCode(const QStringList& args)
{
    QString data;
    QString id;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--data") && i + 1 < args.size()) {
            data = args[++i];
        } else if (!a.startsWith(QLatin1Char('-')) && id.isEmpty()) {
            // The first argument without a leading dash is the id; a second one, or a negative
            // number such as -5, is reported as unexpected.
            id = a;
        } else {
            toolError(QStringLiteral("status-code: unexpected argument '%1'").arg(a));
            return 2;
        }
    }
    bool numeric = false;
    const qint64 idcerere = id.toLongLong(&numeric);
    if (data.isEmpty() || id.isEmpty()) {
        toolError(QLatin1String(kUsage));
        return 2;
    }
    // The length limit counts characters: 9999999999 passes, while 10000000000 is refused although
    // it would fit in a qint64.
    if (!numeric || idcerere <= 0 || id.size() > 10) {
        toolError(QStringLiteral("status-code: '%1' is no IDCERERE (a whole number above 0)").arg(id));
        return 2;
    }
    // When this is null, open has already told why.
    auto session = DataFolderSession::open(QStringLiteral("status-code"), data);
    if (!session)
        return 1;
    try {
        Program& program = session->program();
        // Looking the request up first keeps a code from being printed for an id that does not
        // exist, and a secret from being created on its account.
        if (!requests::RequestStore(program).loadHeader(idcerere)) {
            toolError(QStringLiteral("status-code: nu exista cererea cu IDCERERE %1.").arg(idcerere));
            return 1;
        }
        const QString file = statuscode::StatusSecret::fileBeside(program.settings().sharedFile());
        toolPrint(statuscode::CheckCode(statuscode::StatusSecret::readOrCreate(file)).codeFor(idcerere));
        return 0;
    } catch (const os::Failure& e) {
        toolError(QStringLiteral("status-code: ") + e.message());
    }
    return 1;
}

const ToolCommand command{"status-code", "--data DATA_FOLDER IDCERERE",
                          "print the check code of a request for the status page (makes the office's key at first use)",
                          &runStatusCode};

} // namespace
