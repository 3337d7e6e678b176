#pragma once
// The pages of the status service: plain HTML with one inline style sheet,
// in Romanian, no script. Every value that comes from the tables or the
// settings is escaped; nothing the citizen typed is ever written back.
#include "status/RequestStatus.h"

#include <QByteArray>
#include <QString>

namespace status {

class StatusPage {
public:
    // The form alone: number, year, check code.
    static QByteArray form(const QString& townHall);
    // The request found, then the form again.
    static QByteArray answer(const QString& townHall, const RequestStatus& status);
    // No request with that number, year and code: the one answer for an
    // unknown number and for a wrong code alike.
    static QByteArray notFound(const QString& townHall);
    // What was typed cannot be a number, a year or a code.
    static QByteArray badInput(const QString& townHall);
    // Too many wrong tries from this address.
    static QByteArray refused(const QString& townHall);
    // The tables could not be read just now.
    static QByteArray unavailable(const QString& townHall);
    // Any other path, method or malformed request: a short text with the
    // status, and the way back to the form.
    static QByteArray error(int status);

    // The value of the Content-Security-Policy header that admits the
    // page's own style sheet (by its hash) and nothing else.
    static const QByteArray& contentSecurityPolicy();

    static const char* reason(int status);
};

} // namespace status
