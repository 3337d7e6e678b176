#pragma once
// What the status page may tell of a request: nothing that names or reaches
// the applicant (no name, address, identity code or fee), only where the
// request stands.
#include <QDate>
#include <QString>

namespace status {

struct RequestStatus {
    qint64 number = 0; // NRCERE
    QString tipcere; // "Certificat de urbanism", ...
    QDate datacere; // registered
    QString statut; // "in lucru", "aprobata", "respinsa"
    QDate term; // the legal term to issue the document; invalid when the type has none
    // The document once issued (its number given): certificate NRCERT and
    // DATACERT, permit NRAUT and DATAAUT. Empty number: not issued yet.
    QString documentNumber;
    QDate documentDate;
};

} // namespace status
