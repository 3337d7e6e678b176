#pragma once
#include <QString>

namespace documents {

// The three documents of a request, in the order of the registry's menu.
enum class DocumentKind {
    Act,             // the certificate or permit itself; kept beside the data
    CouncilNotice,   // the letter asking the county council's notice
    Extension,       // the applicant's request to extend the validity
};

// Position of a TIPCERE text among the request types: 0 "Autorizatie de
// construire", 1 "Autorizatie de desfiintare", 2 "Certificat de urbanism";
// -1 for any other text.
int requestType(const QString& tipcere);

// The template file of a document for a request type (0 and 1 share the
// permit templates; 2 has the certificate's).
QString templateName(DocumentKind kind, int type);

} // namespace documents
