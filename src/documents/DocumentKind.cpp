/*
 * Turns the stored request type into a number and picks the template file name from that number
 * and the document kind.
 */
#include "documents/DocumentKind.h"

#include "database/Schema.h"

#include <QStringList>

namespace documents {

int requestType(const QString& tipcere)
{
    // The match is exact apart from outer blanks, case included; an unknown type gives -1.
    return int(requestTypes().indexOf(tipcere.trimmed()));
}

QString templateName(DocumentKind kind, int type)
{
    // Any type but 2 gets the permit template, even -1, so callers must refuse unknown types
    // first.
    const bool certificate = type == 2;
    switch (kind) {
    case DocumentKind::Act:
        return certificate ? QStringLiteral("ModelCertif.rtf") : QStringLiteral("ModelAut.rtf");
    case DocumentKind::CouncilNotice:
        return certificate ? QStringLiteral("AvizConsiliuCU.rtf") : QStringLiteral("AvizConsiliuAC.rtf");
    case DocumentKind::Extension:
        return certificate ? QStringLiteral("PrelungireCU.rtf") : QStringLiteral("PrelungireAC.rtf");
    }
    return QString();
}

} // namespace documents
