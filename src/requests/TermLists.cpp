#include "requests/TermLists.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/WriteGroup.h"
#include "platform/os/FileNames.h"
#include "startup/Program.h"

#include <QHash>
#include <algorithm>

namespace {

// One plain SELECT of `fields` over a whole table; its result set read by column.
struct TableRead {
    TableRead(const QString& folder, db::Engine& engine, const QString& table, const QStringList& fields)
        : query(engine)
    {
        query.sql << QStringLiteral("SELECT ") + fields.join(QStringLiteral(", "))
                  << QStringLiteral("FROM ") + quotedTable(os::findNoCase(folder, table + QStringLiteral(".dbf")));
        query.open();
        rows = query.resultSet();
    }
    int count() const { return rows ? rows->rowCount() : 0; }
    db::Value at(int row, int column) const { return rows->value(row, column); }
    double number(int row, int column) const
    {
        const db::Value v = at(row, column);
        return v.kind == db::Value::Number ? v.num : 0;
    }
    QDate date(int row, int column) const
    {
        const db::Value v = at(row, column);
        return v.kind == db::Value::Date ? QDate::fromJulianDay(v.day) : QDate();
    }
    QString text(int row, int column) const
    {
        const db::Value v = at(row, column);
        return v.kind == db::Value::Text ? v.text : QString();
    }

    db::Query query;
    std::shared_ptr<const db::ResultSet> rows;
};

// "in 1 zi", "in 3 zile", "in 30 de zile": Romanian puts "de" after 20 and
// above, except where the last two digits are 1 to 19.
QString inDays(int n)
{
    if (n == 1)
        return QStringLiteral("in 1 zi");
    const int tail = n % 100;
    const bool de = tail >= 20 || (n >= 100 && tail == 0);
    return QStringLiteral("in %1 %2zile").arg(n).arg(de ? QStringLiteral("de ") : QString());
}

struct Request {
    qint64 id = 0;
    qint64 nrcere = 0;
    terms::RequestDates dates;
};

// The requests by IDCERERE. URB and AUT rows are written with the CERERI row
// of their request, so the n-th row of each mostly belongs to the n-th
// request: that is tried first, and the index by id is built only for a
// folder whose tables went out of step.
class RequestIndex {
public:
    explicit RequestIndex(std::vector<Request>& requests) : requests_(requests) {}
    Request* find(int row, qint64 id)
    {
        if (row < int(requests_.size()) && requests_[size_t(row)].id == id)
            return &requests_[size_t(row)];
        if (byId_.isEmpty()) {
            byId_.reserve(qsizetype(requests_.size()));
            for (size_t i = 0; i < requests_.size(); ++i)
                byId_.insert(requests_[i].id, int(i));
        }
        const auto it = byId_.constFind(id);
        return it == byId_.cend() ? nullptr : &requests_[size_t(*it)];
    }

private:
    std::vector<Request>& requests_;
    QHash<qint64, int> byId_;
};

} // namespace

TermLists readTermLists(const Program& program, const terms::TermSettings& settings, const QDate& today)
{
    return readTermLists(program.folders().dataInUse, program.engine(), settings, today);
}

TermLists readTermLists(const QString& dataFolder, db::Engine& engine, const terms::TermSettings& settings,
                        const QDate& today)
{
    std::vector<Request> requests;
    {
        const db::GroupReadLock steady(dataFolder);
        const TableRead cereri(dataFolder, engine, QStringLiteral("Cereri"),
                               {"IDCERERE", "NRCERE", "DATACERE", "TIPCERE", "STATUT", "VALAB"});
        requests.resize(size_t(cereri.count()));
        for (int i = 0; i < cereri.count(); ++i) {
            Request& r = requests[size_t(i)];
            r.id = qint64(cereri.number(i, 0));
            r.dates.statut = cereri.text(i, 4);
            if (!terms::mayHaveTerm(r.dates.statut))
                continue;
            r.nrcere = qint64(cereri.number(i, 1));
            r.dates.datacere = cereri.date(i, 2);
            r.dates.tipcere = cereri.text(i, 3);
            r.dates.valab = cereri.number(i, 5);
        }
        RequestIndex index(requests);
        const TableRead urb(dataFolder, engine, QStringLiteral("Urb"), {"IDCERERE", "DATACERT"});
        for (int i = 0; i < urb.count(); ++i) {
            Request* r = index.find(i, qint64(urb.number(i, 0)));
            if (r && terms::mayHaveDocument(r->dates, terms::RequestKind::Certificate))
                r->dates.datacert = urb.date(i, 1);
        }
        const TableRead aut(dataFolder, engine, QStringLiteral("Aut"),
                            {"IDCERERE", "DATAAUT", "DURATA", "ILNR", "ILDATA", "PVRNR"});
        for (int i = 0; i < aut.count(); ++i) {
            Request* r = index.find(i, qint64(aut.number(i, 0)));
            if (!r || !terms::mayHaveDocument(r->dates, terms::RequestKind::Permit))
                continue;
            terms::RequestDates& d = r->dates;
            d.dataaut = aut.date(i, 1);
            d.durata = aut.number(i, 2);
            d.ilnr = aut.number(i, 3);
            d.ildata = aut.date(i, 4);
            d.pvrnr = aut.number(i, 5);
        }
    }

    TermLists out;
    out.today = today;
    for (const Request& r : requests) {
        const terms::Standing s = terms::standing(r.dates, settings, today);
        for (int e = 0; e < s.count; ++e)
            out.lists[size_t(s.entries[e].list)].push_back(
                TermRow{r.id, r.nrcere, r.dates.tipcere, r.dates.datacere, s.entries[e]});
    }
    for (auto& list : out.lists)
        std::sort(list.begin(), list.end(), [](const TermRow& a, const TermRow& b) {
            if (a.entry.term != b.entry.term)
                return a.entry.term < b.entry.term;
            if (a.nrcere != b.nrcere)
                return a.nrcere < b.nrcere;
            return a.idcerere < b.idcerere;
        });
    return out;
}

QString termSummary(const TermLists& lists, const terms::TermSettings& settings)
{
    using terms::TermList;
    QStringList parts;
    auto part = [&](int n, const QString& one, const QString& many) {
        if (n > 0)
            parts << (n == 1 ? one : many.arg(n));
    };
    const int late = lists.count(TermList::Late);
    const int expiring = lists.count(TermList::Expiring);
    const int notStarted = lists.count(TermList::NotStarted);
    const int worksLate = lists.count(TermList::WorksLate);
    const QString within = inDays(settings.expiringWithinDays);
    part(late, QStringLiteral("1 cerere depasita"), QStringLiteral("%1 cereri depasite"));
    part(expiring, QStringLiteral("1 act expira ") + within, QStringLiteral("%1 acte expira ") + within);
    part(notStarted, QStringLiteral("1 lucrare neinceputa"), QStringLiteral("%1 lucrari neincepute"));
    part(worksLate, QStringLiteral("1 lucrare depasita"), QStringLiteral("%1 lucrari depasite"));
    return parts.join(QStringLiteral(" \u00b7 "));
}
