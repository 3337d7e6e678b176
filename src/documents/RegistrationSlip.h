#pragma once
#include "terms/TermSettings.h"

#include <QByteArray>
#include <QDate>
#include <QString>

class Program;

namespace documents {

// What the registration slip of a request says: enough for the citizen to
// find the request again at the counter or on the status page, and the
// check code that opens its state to whoever holds the slip.
struct SlipContent {
    QString county; // "ALBA"
    QString townHall; // "Sebes"
    qint64 nrcere = 0;
    QDate datacere;
    QString tipcere;
    QString applicant; // SUBSEMN
    QDate term; // the legal term to issue the document; invalid: none
    QString code; // 8 characters
    QString address; // the status page; empty: the office runs none
    QString link; // what the QR code opens (the page's answer for this request)
    QDate printed; // the day the slip was printed
};

// The slip as a one-page A4 PDF (Qt's PDF writer), the QR code drawn from
// libqrencode's modules. os::Failure when the link cannot be encoded.
QByteArray slipPdf(const SlipContent& slip);

// The town hall's data and settings a slip names, from the caller.
struct SlipContext {
    QString county;
    QString townHall;
    terms::TermSettings terms;
    QString statusPageAddress;
};

// Prints the slip of request `id` (its IDCERERE): the code from the office's
// secret (made at the first slip of a data folder), the PDF written whole
// in the temporary folder, opened through the shell, and a "Listare" entry
// in the change log. Returns the file. A request that is no longer there,
// engine and file errors throw os::Failure.
class RegistrationSlip {
public:
    explicit RegistrationSlip(Program& program);
    SlipContent content(qint64 id, const SlipContext& context) const;
    QString issue(qint64 id, const SlipContext& context);

private:
    Program& program_;
};

} // namespace documents
