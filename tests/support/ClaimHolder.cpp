#include "support/ClaimHolder.h"

ClaimHolder::ClaimHolder(const QStringList& paths)
{
    child_.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/tests/name_claim_child"), paths);
    if (!child_.waitForStarted(-1))
        return;
    // Bounded by the child: it answers once it has taken the names, or ends.
    QByteArray said;
    while (!said.contains('\n') && child_.waitForReadyRead(-1))
        said += child_.readAllStandardOutput();
    held_ = said.startsWith("held\n");
}

ClaimHolder::~ClaimHolder()
{
    child_.closeWriteChannel();
    child_.waitForFinished(-1);
}
