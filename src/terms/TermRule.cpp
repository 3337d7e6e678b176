/*
 * Works out a request's deadlines from its type, state and dates, and sorts it into the lists that
 * need action. standing() drives the rest: it asks issueTerm, validUntil and worksDueBy for a
 * date, gets an invalid one where the question does not apply, and compares the valid ones with
 * today. The settings and the day come in as arguments, so the same input gives the same answer.
 */
#include "terms/TermRule.h"

#include "terms/LegalCalendar.h"

namespace terms {

namespace {

const QString kInLucru = QStringLiteral("in lucru");
const QString kAprobata = QStringLiteral("aprobata");

// Months as stored (DECIMAL(6,0)): a blank, zero or negative count means none.
int wholeMonths(double months) { return months >= 1 && months < 1e6 ? int(months) : 0; }

// A fraction of a month is dropped, so 12.9 counts as 12. One month from 31 January 2024 is 29
// February.
QDate monthsAfter(const QDate& from, double months)
{
    const int n = wholeMonths(months);
    if (n == 0 || !inCalendarRange(from))
        return {};
    // QDate keeps the day, or takes the month's last one when it has fewer.
    const QDate day = from.addMonths(n);
    return inCalendarRange(day) ? day : QDate();
}

} // namespace

// The match is exact, case included; an unknown or empty type is Other, which gets no term and no
// validity.
RequestKind requestKind(const QString& tipcere)
{
    if (tipcere == QLatin1String("Certificat de urbanism"))
        return RequestKind::Certificate;
    if (tipcere == QLatin1String("Autorizatie de construire") || tipcere == QLatin1String("Autorizatie de desfiintare"))
        return RequestKind::Permit;
    return RequestKind::Other;
}

bool mayHaveTerm(const QString& statut) { return statut == kInLucru || statut == kAprobata; }

bool mayHaveDocument(const RequestDates& r, RequestKind kind)
{
    return r.statut == kAprobata && requestKind(r.tipcere) == kind;
}

QDate issueTerm(const RequestDates& r, const TermSettings& s)
{
    if (r.statut != kInLucru)
        return {};
    switch (requestKind(r.tipcere)) {
    case RequestKind::Certificate:
        return addTermDays(r.datacere, s.certificateDays, s.workingDays);
    case RequestKind::Permit:
        return addTermDays(r.datacere, s.permitDays, s.workingDays);
    case RequestKind::Other:
        break;
    }
    return {};
}

QDate termAtRegistration(const QString& tipcere, const QDate& datacere, const TermSettings& s)
{
    // Posing as a request still in work passes issueTerm's state check, so both functions count by
    // the same rule.
    RequestDates r;
    r.tipcere = tipcere;
    r.statut = kInLucru;
    r.datacere = datacere;
    return issueTerm(r, s);
}

QDate validUntil(const RequestDates& r)
{
    if (r.statut != kAprobata)
        return {};
    switch (requestKind(r.tipcere)) {
    case RequestKind::Certificate:
        return monthsAfter(r.datacert, r.valab);
    case RequestKind::Permit:
        return monthsAfter(r.dataaut, r.valab);
    case RequestKind::Other:
        break;
    }
    return {};
}

QDate worksDueBy(const RequestDates& r)
{
    if (r.statut != kAprobata || requestKind(r.tipcere) != RequestKind::Permit || r.ilnr <= 0 || r.pvrnr > 0)
        return {};
    return monthsAfter(r.ildata, r.durata);
}

QDate extensionLastDay(const QDate& validUntil, const TermSettings& s)
{
    // A document valid until 30 June with 15 days' notice gives 15 June.
    return validUntil.isValid() ? validUntil.addDays(-s.extensionNoticeDays) : QDate();
}

const char* listKey(TermList list)
{
    switch (list) {
    case TermList::Late:
        return "depasite";
    case TermList::Due:
        return "scadente";
    case TermList::Expiring:
        return "expira";
    case TermList::NotStarted:
        return "neincepute";
    case TermList::WorksLate:
        return "lucrari_depasite";
    }
    return "";
}

Standing standing(const RequestDates& r, const TermSettings& s, const QDate& today)
{
    // The three blocks below add at most one entry each, which keeps count within the three slots
    // of entries.
    Standing out;
    auto add = [&](TermList list, const QDate& term, const QDate& extensionBy = QDate()) {
        out.entries[out.count++] = TermEntry{list, term, today.daysTo(term), extensionBy};
    };
    if (!today.isValid())
        return out;
    if (const QDate term = issueTerm(r, s); term.isValid()) {
        const qint64 left = today.daysTo(term);
        // The term is itself the last good day: 0 days left is still Due, and Late starts at -1.
        if (left < 0)
            add(TermList::Late, term);
        else if (left <= s.dueWithinDays)
            add(TermList::Due, term);
    }
    const RequestKind kind = requestKind(r.tipcere);
    const bool started = r.ilnr > 0;
    // A permit's validity is the time to start the works; once started it
    // no longer runs out.
    if (const QDate valid = validUntil(r); valid.isValid() && (kind == RequestKind::Certificate || !started)) {
        const qint64 left = today.daysTo(valid);
        // A certificate that has run out gets no entry; a permit whose works have not started
        // moves from Expiring to NotStarted.
        if (left >= 0 && left <= s.expiringWithinDays)
            add(TermList::Expiring, valid, extensionLastDay(valid, s));
        else if (left < 0 && kind == RequestKind::Permit)
            add(TermList::NotStarted, valid);
    }
    // worksDueBy needs a permit with started works, so this entry cannot stand beside an Expiring
    // or NotStarted one.
    if (const QDate due = worksDueBy(r); due.isValid() && today.daysTo(due) < 0)
        add(TermList::WorksLate, due);
    return out;
}

} // namespace terms
