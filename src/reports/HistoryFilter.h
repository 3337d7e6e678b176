#pragma once
// What the history viewer narrows the change log to, and the request an
// entry speaks of. The log keeps its entries as they were written; all of
// this is read from them.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Program;

namespace history {

// An empty text or a null date: no restriction on that side.
struct HistoryFilter {
    QString text; // in the action or the operator, any case
    QDate from; // DATAL on or after
    QDate to; // DATAL on or before
};

struct HistoryStatement {
    QStringList sql;
    QVariantList params;
};

// The log of the data folder in use narrowed by `filter`, newest entry
// first. The text travels as a bound value, with "%" and "_" keeping their
// LIKE meaning as in the registry's filters.
HistoryStatement filteredHistory(const Program& program, const HistoryFilter& filter);

// The request an entry is about, as its text names it: "Adaugare
// Certificat de urbanism - POPESCU ION" gives "C.U. POPESCU ION". Empty for
// an entry about no request ("Pornire program", "Modificare Setari.").
QString requestNamedBy(const QString& action);

} // namespace history
