#pragma once
#include "terms/TermSettings.h"

#include <QDate>
#include <QString>

namespace terms {

// One request as the rule reads it: the fields of its CERERI, URB and AUT
// rows that terms depend on. Blank numbers are 0, blank dates invalid.
struct RequestDates {
    QString tipcere;
    QString statut;
    QDate datacere;
    double valab = 0; // months
    QDate datacert; // URB
    QDate dataaut; // AUT
    double durata = 0; // months
    double ilnr = 0; // 0: the works have not started
    QDate ildata;
    double pvrnr = 0; // 0: no acceptance report
};

enum class RequestKind { Certificate, Permit, Other };
RequestKind requestKind(const QString& tipcere);

// Only a request "in lucru" has a term to issue and only an approved one a
// document; a reader of many requests skips the fields of the others.
bool mayHaveTerm(const QString& statut);
bool mayHaveDocument(const RequestDates& r, RequestKind kind);

// The last day to issue the request's document: DATACERE plus the term of
// its kind, for a request still "in lucru"; invalid otherwise.
QDate issueTerm(const RequestDates& r, const TermSettings& s);
// The term a request was given when it came in (its issueTerm while "in
// lucru"), whatever its state is now: what its registration slip promises.
QDate termAtRegistration(const QString& tipcere, const QDate& datacere, const TermSettings& s);
// The last day the issued document is valid: VALAB months from DATACERT (a
// certificate) or from DATAAUT (a permit, to start the works). Invalid for a
// request not "aprobata", without a date or without a validity.
QDate validUntil(const RequestDates& r);
// The last day the works may go on: DURATA months from ILDATA, for a permit
// whose works started and have no acceptance report; invalid otherwise.
QDate worksDueBy(const RequestDates& r);
// The last day a document's extension may be asked for.
QDate extensionLastDay(const QDate& validUntil, const TermSettings& s);

// The lists a request can stand in, as the tool names them.
enum class TermList { Late, Due, Expiring, NotStarted, WorksLate };
constexpr int kTermListCount = 5;
const char* listKey(TermList list); // "depasite", "scadente", "expira", "neincepute", "lucrari_depasite"

struct TermEntry {
    TermList list = TermList::Late;
    QDate term; // the last day
    qint64 daysLeft = 0; // negative when over
    QDate extensionBy; // Expiring only: the last day to ask an extension
};

// Where the request stands on `today`: at most one entry for its issue term,
// one for its document's validity and one for its works.
struct Standing {
    TermEntry entries[3];
    int count = 0;
};
Standing standing(const RequestDates& r, const TermSettings& s, const QDate& today);

} // namespace terms
