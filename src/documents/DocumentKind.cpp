#include "documents/DocumentKind.h"

#include <QStringList>

namespace documents {

int requestType(const QString& tipcere)
{
    static const QStringList types = {QStringLiteral("Autorizatie de construire"),
                                      QStringLiteral("Autorizatie de desfiintare"),
                                      QStringLiteral("Certificat de urbanism")};
    return int(types.indexOf(tipcere.trimmed()));
}

QString templateName(DocumentKind kind, int type)
{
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

QString menuCaption(DocumentKind kind, int type)
{
    static const char* const captions[3][3] = {
        {"Autorizatie de Constructie", "Autorizatie de Desfiintare", "Certificat de Urbanism"},
        {"Aviz Consiliu A.C.", "Aviz Consiliu A.D.", "Aviz Consiliu C.U."},
        {"Cerere de Prelungire A.C.", "Cerere de Prelungire A.D.", "Cerere de Prelungire C.U."},
    };
    if (type < 0 || type > 2)
        type = 0;
    return QLatin1String(captions[int(kind)][type]);
}

} // namespace documents
