#pragma once
// The requests the store's process tests write: shared by the test and the
// child process that is killed while it writes them.
#include "requests/Request.h"

#include <QDate>

namespace storefixture {

inline requests::Request request(int n)
{
    requests::Request r;
    r.cereri = {{"NRCERE", 100.0 + n},
                {"DATACERE", QDate(2026, 3, 1).addDays(n)},
                {"TIPCERE", n % 2 ? "Certificat de urbanism" : "Autorizatie de construire"},
                {"STATUT", "in lucru"},
                {"SUBSEMN", QStringLiteral("SOLICITANT %1").arg(n)},
                {"LOC1", "Sebes"},
                {"STRADA1", QStringLiteral("Strada %1").arg(n)},
                {"VALOARE", 1000.5 * n},
                {"TAXA", 7.0},
                {"SCOPT", "CONSTRUIRE"}};
    r.aut = {{"NRPR", QStringLiteral("P%1").arg(n)}, {"DURATA", 12.0}, {"ELAB", "SC PROIECT SRL"}};
    r.urb = {{"NRCERT", double(n)}, {"X2", true}, {"E", "taxa"}, {"POATEFI", true}};
    r.regime = {{"LUCSCOP", QStringLiteral("lucrari %1 ").arg(n).repeated(20)},
                {"REGJUR", QStringLiteral("juridic %1 ").arg(n).repeated(30)},
                {"REGEC", QStringLiteral("economic %1").arg(n)},
                {"REGTEH", QStringLiteral("tehnic %1 ").arg(n).repeated(40)}};
    return r;
}

// What the change writes over request 1: every table and every text differs.
inline void edit(requests::Request& r)
{
    r.cereri["STATUT"] = "aprobata";
    r.cereri["SUBSEMN"] = "SOLICITANT SCHIMBAT";
    r.cereri["VALOARE"] = 5.25;
    r.aut["NRPR"] = "P-NOU";
    r.urb["X3"] = true;
    r.regime["LUCSCOP"] = "";
    r.regime["REGJUR"] = QStringLiteral("juridic nou ").repeated(25);
    r.regime["REGEC"] = QStringLiteral("economic nou ").repeated(15);
    r.regime["REGTEH"] = "tehnic nou";
}

inline const requests::Officials& officials()
{
    static const requests::Officials o{"Primar", "Secretar", "Arhitect sef"};
    return o;
}

} // namespace storefixture
