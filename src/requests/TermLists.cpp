#include "requests/TermLists.h"

#include "database/Schema.h"
#include "database/SideBySide.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/KeptRead.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/WriteGroup.h"
#include "platform/os/FileNames.h"
#include "startup/Program.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>

namespace {

// One plain SELECT of `fields` over a whole table; its result set (which no
// longer depends on the file, nor on the engine) read by column.
struct TableRead {
    TableRead(db::Engine& engine, const QString& path, const QStringList& fields)
    {
        db::Query query(engine);
        query.sql << QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) << QStringLiteral("FROM ") + quotedTable(path);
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

// A request as the lists read it. Only the three request types and the two
// states the rule reads can put a request in a list, so they are kept as
// codes and every other request is passed over without more decoding.
struct Request {
    enum Type : quint8 { Other, Certificate, Construire, Desfiintare };
    enum State : quint8 { Elsewhere, InLucru, Aprobata };
    qint64 id = 0;
    qint64 nrcere = 0;
    qint32 datacere = kNoDay, datacert = kNoDay, dataaut = kNoDay, ildata = kNoDay; // Julian days
    double valab = 0, durata = 0, ilnr = 0, pvrnr = 0;
    Type type = Other;
    State state = Elsewhere;
    qint32 urbRow = -1, autRow = -1; // the row its document's fields were last taken from

    static constexpr qint32 kNoDay = std::numeric_limits<qint32>::min();
    bool listable() const { return type != Other && state != Elsewhere; }
    bool approved(terms::RequestKind kind) const
    {
        return state == Aprobata && (kind == terms::RequestKind::Certificate ? type == Certificate : type >= Construire);
    }
};

const QString kTypeTexts[4] = {QString(), QStringLiteral("Certificat de urbanism"),
                               QStringLiteral("Autorizatie de construire"), QStringLiteral("Autorizatie de desfiintare")};

// The Julian day of any date a table holds (a field's years 1 to 9999, a
// server's to 5874897) fits 32 bits.
qint32 dayOf(const db::Value& v) { return v.kind == db::Value::Date ? qint32(v.day) : Request::kNoDay; }
QDate dateOf(qint32 day) { return day == Request::kNoDay ? QDate() : QDate::fromJulianDay(day); }

Request::Type typeOf(const db::Value& v)
{
    if (v.kind == db::Value::Text)
        for (int t = Request::Certificate; t <= Request::Desfiintare; ++t)
            if (v.text == kTypeTexts[t])
                return Request::Type(t);
    return Request::Other;
}

Request::State stateOf(const db::Value& v)
{
    if (v.kind != db::Value::Text)
        return Request::Elsewhere;
    if (v.text == QLatin1String("in lucru"))
        return Request::InLucru;
    return v.text == QLatin1String("aprobata") ? Request::Aprobata : Request::Elsewhere;
}

// The requests by IDCERERE. URB and AUT rows are written with the CERERI row
// of their request, so the n-th row of each mostly belongs to the n-th
// request: that is tried first, and the index by id is built only for a
// folder whose tables went out of step.
class RequestIndex {
public:
    explicit RequestIndex(std::vector<Request>& requests) : requests_(requests) {}
    Request* find(size_t row, qint64 id)
    {
        if (row < requests_.size() && requests_[row].id == id)
            return &requests_[row];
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

// Hands every row of `rows` (URB or AUT, their IDCERERE in `ids`) to
// `take(request, rows, row)` for the request it belongs to, with the outcome
// of one pass in row order (a request with two rows takes the later one).
// The rows in step with CERERI touch only their own request and are taken
// by a few cores; the others follow, in row order.
template <typename Take>
void matchRows(std::vector<Request>& requests, RequestIndex& index, const TableRead& rows, const std::vector<qint64>& ids,
               qint32 Request::*lastRow, const Take& take)
{
    using Strays = std::vector<std::pair<int, qint64>>;
    const std::vector<Strays> strays = inShares<Strays>(ids.size(), [&](size_t first, size_t last, Strays& out) {
        for (size_t i = first; i < last; ++i) {
            const qint64 id = ids[i];
            if (i < requests.size() && requests[i].id == id) {
                requests[i].*lastRow = qint32(i);
                take(requests[i], rows, int(i));
            } else {
                out.emplace_back(int(i), id);
            }
        }
    });
    for (const Strays& share : strays)
        for (const auto& [row, id] : share)
            if (Request* r = index.find(size_t(row), id); r && r->*lastRow < row) {
                r->*lastRow = row;
                take(*r, rows, row);
            }
}

// One share of the lists: the rows of its requests, each list sorted.
using ListShare = std::array<std::vector<TermRow>, terms::kTermListCount>;

bool moreUrgent(const TermRow& a, const TermRow& b)
{
    if (a.entry.term != b.entry.term)
        return a.entry.term < b.entry.term;
    if (a.nrcere != b.nrcere)
        return a.nrcere < b.nrcere;
    return a.idcerere < b.idcerere;
}

// The sorted runs of the shares merged in share order, so rows that sort
// equal keep the order of their requests.
std::vector<TermRow> mergedInOrder(std::vector<ListShare>& shares, size_t list)
{
    std::vector<TermRow> rows;
    std::vector<size_t> ends;
    size_t total = 0;
    for (const ListShare& s : shares)
        total += s[list].size();
    rows.reserve(total);
    for (ListShare& s : shares) {
        std::move(s[list].begin(), s[list].end(), std::back_inserter(rows));
        ends.push_back(rows.size());
    }
    for (size_t width = 1; width < ends.size(); width *= 2)
        for (size_t i = 0; i + width < ends.size(); i += 2 * width) {
            const size_t from = i == 0 ? 0 : ends[i - 1];
            const size_t mid = ends[i + width - 1];
            const size_t to = ends[std::min(i + 2 * width, ends.size()) - 1];
            std::inplace_merge(rows.begin() + qsizetype(from), rows.begin() + qsizetype(mid),
                               rows.begin() + qsizetype(to), moreUrgent);
        }
    return rows;
}

// The requests of CERERI, decoded by a few cores.
std::vector<Request> requestsOf(const TableRead& cereri)
{
    std::vector<Request> requests(size_t(cereri.count()));
    inShares<char>(requests.size(), [&](size_t first, size_t last, char&) {
        for (size_t i = first; i < last; ++i) {
            Request& r = requests[i];
            const int row = int(i);
            r.id = qint64(cereri.number(row, 0));
            r.state = stateOf(cereri.at(row, 4));
            if (r.state == Request::Elsewhere)
                continue;
            r.type = typeOf(cereri.at(row, 3));
            if (r.type == Request::Other)
                continue;
            r.nrcere = qint64(cereri.number(row, 1));
            r.datacere = dayOf(cereri.at(row, 2));
            r.valab = cereri.number(row, 5);
        }
    });
    return requests;
}

// The IDCERERE (first column) of every row, decoded by a few cores.
std::vector<qint64> idsOf(const TableRead& rows)
{
    std::vector<qint64> ids(size_t(rows.count()));
    inShares<char>(ids.size(), [&](size_t first, size_t last, char&) {
        for (size_t i = first; i < last; ++i)
            ids[i] = qint64(rows.number(int(i), 0));
    });
    return ids;
}

// The requests of the three tables, read side by side under the folder's
// lock, each table decoded as soon as it is read while the others are
// still being read, then matched.
std::vector<Request> readRequests(const std::array<QString, 3>& paths, const QString& dataFolder, db::Engine& engine)
{
    std::optional<TableRead> cereri, urb, aut;
    std::vector<Request> requests;
    std::vector<qint64> urbIds, autIds;
    {
        const db::GroupReadLock steady(dataFolder);
        readSideBySide(engine, {
            [&] {
                cereri.emplace(engine, paths[0], QStringList{"IDCERERE", "NRCERE", "DATACERE", "TIPCERE", "STATUT", "VALAB"});
                requests = requestsOf(*cereri);
            },
            [&] {
                urb.emplace(engine, paths[1], QStringList{"IDCERERE", "DATACERT"});
                urbIds = idsOf(*urb);
            },
            [&] {
                aut.emplace(engine, paths[2], QStringList{"IDCERERE", "DATAAUT", "DURATA", "ILNR", "ILDATA", "PVRNR"});
                autIds = idsOf(*aut);
            },
        });
    }
    RequestIndex index(requests);
    matchRows(requests, index, *urb, urbIds, &Request::urbRow, [](Request& r, const TableRead& rows, int i) {
        if (r.approved(terms::RequestKind::Certificate))
            r.datacert = dayOf(rows.at(i, 1));
    });
    matchRows(requests, index, *aut, autIds, &Request::autRow, [](Request& r, const TableRead& rows, int i) {
        if (!r.approved(terms::RequestKind::Permit))
            return;
        r.dataaut = dayOf(rows.at(i, 1));
        r.durata = rows.number(i, 2);
        r.ilnr = rows.number(i, 3);
        r.ildata = dayOf(rows.at(i, 4));
        r.pvrnr = rows.number(i, 5);
    });
    return requests;
}

// Where every request stands on `today`, each list the most urgent first.
TermLists listsOf(const std::vector<Request>& requests, const terms::TermSettings& settings, const QDate& today)
{
    std::vector<ListShare> shares = inShares<ListShare>(requests.size(), [&](size_t first, size_t last, ListShare& out) {
        // Texts of this share's own: rows made by several cores at once do
        // not count references on one shared text.
        QString types[4];
        for (int t = 1; t < 4; ++t)
            types[t] = QString(kTypeTexts[t].constData(), kTypeTexts[t].size());
        const QString inLucru = QStringLiteral("in lucru"), aprobata = QStringLiteral("aprobata");
        terms::RequestDates d;
        for (size_t i = first; i < last; ++i) {
            const Request& r = requests[i];
            if (!r.listable())
                continue;
            d.tipcere = types[r.type];
            d.statut = r.state == Request::InLucru ? inLucru : aprobata;
            d.datacere = dateOf(r.datacere);
            d.valab = r.valab;
            d.datacert = dateOf(r.datacert);
            d.dataaut = dateOf(r.dataaut);
            d.durata = r.durata;
            d.ilnr = r.ilnr;
            d.ildata = dateOf(r.ildata);
            d.pvrnr = r.pvrnr;
            const terms::Standing s = terms::standing(d, settings, today);
            for (int e = 0; e < s.count; ++e)
                out[size_t(s.entries[e].list)].push_back(TermRow{r.id, r.nrcere, d.tipcere, d.datacere, s.entries[e]});
        }
        for (auto& list : out)
            std::stable_sort(list.begin(), list.end(), moreUrgent);
    });
    TermLists out;
    out.today = today;
    inShares<char>(out.lists.size(), [&](size_t first, size_t last, char&) {
        for (size_t l = first; l < last; ++l)
            out.lists[l] = mergedInOrder(shares, l);
    }, 1);
    return out;
}

} // namespace

struct TermListReader::Kept {
    QString folder;
    std::array<QString, 3> paths;
    std::optional<db::KeptRead> tables;
    std::vector<Request> requests;
};

TermListReader::TermListReader() = default;
TermListReader::~TermListReader() = default;

TermLists TermListReader::read(const QString& dataFolder, db::Engine& engine, const terms::TermSettings& settings,
                               const QDate& today)
{
    const std::lock_guard<std::mutex> turn(lock_);
    lastRead_ = !kept_ || kept_->folder != dataFolder || !kept_->tables->current();
    if (lastRead_) {
        kept_.reset();
        auto read = std::make_unique<Kept>();
        read->folder = dataFolder;
        const QString stems[3] = {QStringLiteral("Cereri"), QStringLiteral("Urb"), QStringLiteral("Aut")};
        for (size_t i = 0; i < 3; ++i)
            read->paths[i] = os::findNoCase(dataFolder, stems[i] + QStringLiteral(".dbf"));
        // A server's tables have no files to stamp: they are read every time.
        read->tables.emplace(QStringList{read->paths[0], read->paths[1], read->paths[2]}, engine.server() != nullptr,
                             settleMs_);
        read->tables->read([&] { read->requests = readRequests(read->paths, dataFolder, engine); });
        if (!read->tables->kept())
            return listsOf(read->requests, settings, today);
        kept_ = std::move(read);
    }
    return listsOf(kept_->requests, settings, today);
}

TermLists readTermLists(const Program& program, const terms::TermSettings& settings, const QDate& today)
{
    return readTermLists(program.folders().dataInUse, program.engine(), settings, today);
}

TermLists readTermLists(const QString& dataFolder, db::Engine& engine, const terms::TermSettings& settings,
                        const QDate& today)
{
    return TermListReader().read(dataFolder, engine, settings, today);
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
