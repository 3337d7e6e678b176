/*
 * Reads the requests and the documents issued on them into memory, pairs them there and adds them
 * up. readOfficeFigures leads: it loads the three tables through Read, walks the rows and passes
 * each fact to a Counter, which writes straight into the OfficeFigures being built. The Counter
 * also collects the raw day spans, from which finish() derives medians, percentiles and totals.
 * The final ordering of the types must come after that, because the Counter finds types by their
 * position.
 */
#include "stats/OfficeFigures.h"

#include "database/Schema.h"
#include "database/SideBySide.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/WriteGroup.h"
#include "startup/Program.h"
#include "terms/TermRule.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace stats {

namespace {

// Their order is the order of the report, and their number is repeated as `fixed` at the end of
// readOfficeFigures.
const QString kStandardTypes[3] = {QStringLiteral("Certificat de urbanism"),
                                   QStringLiteral("Autorizatie de construire"),
                                   QStringLiteral("Autorizatie de desfiintare")};

// One SELECT; its result read by column.
class Read {
public:
    // The statement runs in the constructor, so a Read that exists has its rows. Columns are
    // addressed by their place in the SELECT, from 0: reordering the field list means changing the
    // numbers used further down.
    Read(const Program& program, const QStringList& sql, const QVariantList& params) : query_(program.engine())
    {
        query_.sql = sql;
        query_.params = params;
        query_.open();
        rows_ = query_.resultSet();
    }
    int count() const { return rows_ ? rows_->rowCount() : 0; }
    db::Value value(int row, int column) const { return rows_->value(row, column); }
    // The Julian day, or one no period holds for a blank date.
    qint64 day(int row, int column) const
    {
        const db::Value v = rows_->value(row, column);
        return v.kind == db::Value::Date ? v.day : std::numeric_limits<qint64>::min();
    }
    QDate date(int row, int column) const
    {
        const db::Value v = rows_->value(row, column);
        return v.kind == db::Value::Date ? QDate::fromJulianDay(v.day) : QDate();
    }
    // Anything but a number reads as 0, so a blank fee adds nothing to a sum.
    double number(int row, int column) const
    {
        const db::Value v = rows_->value(row, column);
        return v.kind == db::Value::Number ? v.num : 0;
    }
    // A numeric cell comes back as its digits; a blank or a date gives an empty string.
    QString text(int row, int column) const
    {
        const db::Value v = rows_->value(row, column);
        return v.kind == db::Value::Text ? v.text : v.kind == db::Value::Number ? db::formatNumber(v.num) : QString();
    }

private:
    db::Query query_;
    std::shared_ptr<const db::ResultSet> rows_;
};

// Adds rows up into an OfficeFigures it refers to but does not own. index_ gives the position of a
// type in f_.types, and days_ runs parallel to that vector, so the order of the types must not
// change while counting goes on. The months and the type must be set before construction, as the
// vectors are sized from them.
class Counter {
public:
    Counter(OfficeFigures& f) : f_(f)
    {
        const size_t n = f.months.size();
        if (!f.type.isEmpty())
            add(f.type);
        else
            for (const QString& t : kStandardTypes)
                add(t);
        init(f.all, QStringLiteral("*"), n);
        allDays_.assign(n, {});
    }

    // The month of `day` within the period, or -1.
    int monthOf(const QDate& day) const
    {
        if (!day.isValid() || day < f_.period.from || day > f_.period.to)
            return -1;
        // Counts calendar months from the start of the period: with a start in November 2023, a
        // day in February 2024 gives 12 + 2 - 11 = 3.
        return (day.year() - f_.period.from.year()) * 12 + day.month() - f_.period.from.month();
    }

    // The figures of `tipcere` (made when first met); null for a blank type.
    TypeFigures* of(const QString& tipcere)
    {
        if (tipcere.isEmpty())
            return nullptr;
        const auto it = index_.constFind(tipcere);
        if (it != index_.cend())
            return &f_.types[size_t(*it)];
        // Adding a type can move the whole vector, so a pointer returned earlier must not be used
        // after a call that may add one.
        add(tipcere);
        return &f_.types.back();
    }

    void registered(const QString& tipcere, int month)
    {
        if (month < 0)
            return;
        // The row counts for its type and for the sum of all. With a blank type the first pointer
        // is null and only the sum grows.
        for (TypeFigures* t : {of(tipcere), &f_.all})
            if (t)
                ++t->registered[size_t(month)];
    }
    // Each request falls into exactly one of four states, so these add up to the requests counted.
    // pastTerm is a part of inLucru and not a fifth state.
    void state(const QString& tipcere, const terms::RequestDates& r, const terms::TermSettings& s, const QDate& today)
    {
        for (TypeFigures* t : {of(tipcere), &f_.all}) {
            if (!t)
                continue;
            StateCounts& c = t->states;
            if (r.statut == QLatin1String("in lucru")) {
                ++c.inLucru;
                const QDate term = terms::issueTerm(r, s);
                // A term that ends today is not yet past, and a request without a valid term is
                // not counted as late.
                if (term.isValid() && term < today)
                    ++c.pastTerm;
            } else if (r.statut == QLatin1String("aprobata")) {
                ++c.aprobata;
            } else if (r.statut == QLatin1String("respinsa")) {
                ++c.respinsa;
            } else {
                ++c.other;
            }
        }
    }
    void issued(const QString& tipcere, int month, const QDate& registeredOn, const QDate& documentOn)
    {
        if (month < 0)
            return;
        TypeFigures* t = of(tipcere);
        // Negative when the document is older than its request; a missing registration date is
        // given -1 to take the same path. Both leave the document issued but out of the day spans,
        // while a document of the same day counts with 0 days.
        const qint64 days = registeredOn.isValid() ? registeredOn.daysTo(documentOn) : -1;
        for (TypeFigures* x : {t, &f_.all}) {
            if (!x)
                continue;
            ++x->issued[size_t(month)];
            if (days < 0)
                ++x->datedBefore[size_t(month)];
        }
        if (days < 0)
            return;
        // The distance from the start of the vector is the type's index, which is also its place
        // in days_. This holds because no type has been added since `t` was fetched.
        if (t)
            days_[size_t(t - f_.types.data())][size_t(month)].push_back(int(days));
        allDays_[size_t(month)].push_back(int(days));
    }
    void fee(const QString& tipcere, int month, qint64 bani)
    {
        if (month < 0)
            return;
        for (TypeFigures* t : {of(tipcere), &f_.all})
            if (t)
                t->feesBani[size_t(month)] += bani;
    }

    // Medians, percentiles and totals, once every row has been counted.
    void finish()
    {
        // To be run once: the totals are added to, so a second call would double them.
        for (size_t i = 0; i < f_.types.size(); ++i)
            finish(f_.types[i], days_[i]);
        finish(f_.all, allDays_);
    }

private:
    // Gives all monthly vectors the same length, so one month index is valid in every one of them.
    static void init(TypeFigures& t, const QString& tipcere, size_t n)
    {
        t.tipcere = tipcere;
        t.registered.assign(n, 0);
        t.issued.assign(n, 0);
        t.datedBefore.assign(n, 0);
        t.medianDays.assign(n, std::nullopt);
        t.p90Days.assign(n, std::nullopt);
        t.feesBani.assign(n, 0);
    }
    void add(const QString& tipcere)
    {
        // The size before the append is the position the new type will get; index_, types and
        // days_ have to grow together.
        index_.insert(tipcere, int(f_.types.size()));
        f_.types.emplace_back();
        init(f_.types.back(), tipcere, f_.months.size());
        days_.emplace_back(f_.months.size());
    }
    static void finish(TypeFigures& t, std::vector<std::vector<int>>& days)
    {
        // Monthly medians cannot be combined into one for the period, so the days themselves are
        // gathered. The sorted months laid end to end are not sorted as a whole, hence the second
        // sort.
        std::vector<int> whole;
        for (size_t m = 0; m < days.size(); ++m) {
            std::sort(days[m].begin(), days[m].end());
            t.medianDays[m] = medianOf(days[m]);
            t.p90Days[m] = percentile90Of(days[m]);
            whole.insert(whole.end(), days[m].begin(), days[m].end());
            t.registeredTotal += t.registered[m];
            t.issuedTotal += t.issued[m];
            t.datedBeforeTotal += t.datedBefore[m];
            t.feesBaniTotal += t.feesBani[m];
        }
        std::sort(whole.begin(), whole.end());
        t.medianDaysTotal = medianOf(whole);
        t.p90DaysTotal = percentile90Of(whole);
    }

    OfficeFigures& f_;
    QHash<QString, int> index_;
    std::vector<std::vector<std::vector<int>>> days_; // per type, per month
    std::vector<std::vector<int>> allDays_;
};

// Rounds, because a cast alone would cut off: 19.99 * 100 is slightly below 1999 in binary and
// would become 1998. Sums are then kept in whole bani and gather no error.
qint64 bani(double lei) { return qint64(std::llround(lei * 100)); }

// A permit number is text ("12/B"), or digits in a folder of the early
// layout; the act is issued once it has one, as the period reports count.
bool permitNumbered(const QString& nraut)
{
    const QString n = nraut.trimmed();
    return !n.isEmpty() && n != QLatin1String("0");
}

} // namespace

std::optional<double> medianOf(const std::vector<int>& days)
{
    if (days.empty())
        return std::nullopt;
    const size_t n = days.size();
    // Days 3, 5, 9 give 5; days 3, 5, 8, 9 give (5 + 8) / 2 = 6.5.
    return n % 2 ? double(days[n / 2]) : (double(days[n / 2 - 1]) + double(days[n / 2])) / 2;
}

std::optional<double> percentile90Of(const std::vector<int>& days)
{
    if (days.empty())
        return std::nullopt;
    // ceil(0.9 n) in whole numbers, so no rounding of 0.9 moves the rank.
    const size_t rank = (days.size() * 9 + 9) / 10;
    // The rank counts from 1. Ten values give 99 / 10 = 9, the ninth value; eleven give 108 / 10 =
    // 10; a single value gives 18 / 10 = 1, that value itself.
    return double(days[rank - 1]);
}

OfficeFigures readOfficeFigures(const Program& program, const terms::TermSettings& settings, const QDate& today,
                                const StatsPeriod& period, const QString& type)
{
    OfficeFigures f;
    f.period = period;
    f.type = type;
    f.today = today;
    f.months = period.months();
    // Reads f.type and f.months at once, so both are set above.
    Counter count(f);
    // The types are already in place here, so an invalid period yields their entries with zero
    // totals and no medians.
    if (!period.isValid())
        return f;

    const QString cereri = quotedTable(tableFile(program, QStringLiteral("Cereri")));
    const QString urb = quotedTable(tableFile(program, QStringLiteral("Urb")));
    const QString aut = quotedTable(tableFile(program, QStringLiteral("Aut")));
    const QVariantList params{period.from, period.to};

    // CERERI is read once, whole (a few fields of each request): its rows
    // serve the requests registered, the fees received and the requests of
    // the documents alike, where three statements narrowed by a date would
    // each scan it again. URB and AUT are narrowed by the document's date.
    // The three are read side by side.
    std::optional<Read> requests, certificates, permits;
    {
        // Held across all three reads, so that the tables belong to the same state of the data. It
        // ends with the block; the counting below works on the results in memory.
        const db::GroupReadLock steady(program.folders().dataInUse);
        // Each task fills an optional of its own, so they share no result. The code below
        // dereferences all three unchecked.
        readSideBySide(program.engine(), {
            [&] {
                requests.emplace(program,
                                 QStringList{QStringLiteral("SELECT IDCERERE, TIPCERE, STATUT, DATACERE, TAXA, CHITDATA, STRADA2"),
                                             QStringLiteral("FROM ") + cereri},
                                 QVariantList{});
            },
            [&] {
                certificates.emplace(program,
                                     QStringList{QStringLiteral("SELECT IDCERERE, DATACERT FROM ") + urb,
                                                 QStringLiteral("WHERE DATACERT >= ? AND DATACERT <= ? AND NRCERT > 0")},
                                     params);
            },
            [&] {
                // No test of the number here, unlike for certificates: it is text, and
                // permitNumbered judges it row by row.
                permits.emplace(program,
                                QStringList{QStringLiteral("SELECT IDCERERE, DATAAUT, CAST(NRAUT AS CHAR(16)) FROM ") + aut,
                                            QStringLiteral("WHERE DATAAUT >= ? AND DATAAUT <= ?")},
                                params);
            },
        });
    }

    // Each document is paired with every request row of its IDCERERE, as a
    // join on it pairs them (a blank id meets none).
    std::unordered_map<double, std::vector<int>> requestRows;
    // Enters the ids of the documents first, with no rows yet, so that the pass over the requests
    // can tell which of them matter.
    for (const Read* docs : {&*certificates, &*permits})
        for (int i = 0; i < docs->count(); ++i)
            if (const db::Value id = docs->value(i, 0); id.kind == db::Value::Number)
                requestRows.emplace(id.num, std::vector<int>());

    // The days of every request and the rows of the documents' requests,
    // found by a few cores; the other fields are decoded only for the
    // requests the period and type take.
    const int n = requests->count();
    const size_t rows = static_cast<size_t>(n);
    std::vector<qint64> registeredOn(rows), paidOn(rows);
    using Paired = std::vector<std::pair<double, int>>;
    const qint64 from = period.from.toJulianDay(), to = period.to.toJulianDay();
    // The shares may run at once because each writes to its own range of the two vectors and to
    // its own `out`, while requestRows is merely looked up. The pairs are merged into the map
    // afterwards, outside the shares.
    const std::vector<Paired> paired = inShares<Paired>(rows, [&](size_t first, size_t last, Paired& out) {
        for (size_t i = first; i < last; ++i) {
            registeredOn[i] = requests->day(int(i), 3);
            paidOn[i] = requests->day(int(i), 5);
            const db::Value id = requests->value(int(i), 0);
            if (id.kind == db::Value::Number && requestRows.count(id.num))
                out.emplace_back(id.num, int(i));
        }
    });
    for (const Paired& share : paired)
        for (const auto& [id, row] : share)
            requestRows[id].push_back(row);
    // Compares plain day numbers, both ends included; the value that stands for a blank date lies
    // below any start.
    auto inPeriod = [&](qint64 day) { return day >= from && day <= to; };
    // As the statement's "TIPCERE = ?" compares: case and all, trailing blanks aside.
    const QStringView wanted = db::withoutTrailingBlanks(type);
    auto ofType = [&](int row) { return type.isEmpty() || db::withoutTrailingBlanks(requests->text(row, 1)) == wanted; };

    QHash<QString, int> streets;
    for (int i = 0; i < n; ++i) {
        if (!inPeriod(registeredOn[size_t(i)]) || !ofType(i))
            continue;
        terms::RequestDates r;
        r.tipcere = requests->text(i, 1);
        r.statut = requests->text(i, 2);
        r.datacere = requests->date(i, 3);
        count.registered(r.tipcere, count.monthOf(r.datacere));
        count.state(r.tipcere, r, settings, today);
        // With no receipt date there is no month to book the fee in, so it is summed apart, under
        // the period of its registration.
        if (requests->number(i, 4) > 0 && !requests->date(i, 5).isValid()) {
            ++f.feesWithoutReceipt;
            f.feesWithoutReceiptBani += bani(requests->number(i, 4));
        }
        // Trims the name and reduces inner runs of blanks to one, so such variants count as one
        // street. Differences in case or spelling still keep streets apart.
        const QString street = requests->text(i, 6).simplified();
        if (!street.isEmpty())
            ++streets[street];
    }
    // A pass of its own, because fees follow the receipt date: a request registered in December
    // and paid in January belongs to one period here and to another above.
    for (int i = 0; i < n; ++i)
        if (inPeriod(paidOn[size_t(i)]) && ofType(i))
            count.fee(requests->text(i, 1), count.monthOf(requests->date(i, 5)), bani(requests->number(i, 4)));

    struct Document {
        QString tipcere;
        QDate registered, dated;
    };
    std::vector<Document> documents;
    auto forEachRequest = [&](const Read& docs, int row, const auto& take) {
        const db::Value id = docs.value(row, 0);
        if (id.kind != db::Value::Number)
            return;
        // Every numeric id of a document was entered in the map above, so the lookup adds no key.
        // A document whose request is not found has an empty list and counts nowhere.
        for (int c : requestRows[id.num])
            if (ofType(c))
                take(c);
    };
    for (int i = 0; i < certificates->count(); ++i)
        forEachRequest(*certificates, i, [&](int c) {
            const QString tipcere = requests->text(c, 1);
            // A row counts only when the type of its request fits the table it stands in; the
            // permits below are held to the same rule.
            if (terms::requestKind(tipcere) == terms::RequestKind::Certificate)
                documents.push_back({tipcere, requests->date(c, 3), certificates->date(i, 1)});
        });
    for (int i = 0; i < permits->count(); ++i) {
        if (!permitNumbered(permits->text(i, 2)))
            continue;
        forEachRequest(*permits, i, [&](int c) {
            const QString tipcere = requests->text(c, 1);
            if (terms::requestKind(tipcere) == terms::RequestKind::Permit)
                documents.push_back({tipcere, requests->date(c, 3), permits->date(i, 1)});
        });
    }
    // The month is that of the document, so its request may have been registered before the period
    // and may bring in a type not met so far.
    for (const Document& d : documents)
        count.issued(d.tipcere, count.monthOf(d.dated), d.registered, d.dated);
    count.finish();

    for (auto it = streets.cbegin(); it != streets.cend(); ++it)
        f.streets.push_back({it.key(), it.value()});
    std::sort(f.streets.begin(), f.streets.end(), [](const StreetCount& a, const StreetCount& b) {
        // Hash order is not defined, so the name settles equal counts; otherwise the streets that
        // make the first five could vary between runs.
        return a.requests != b.requests ? a.requests > b.requests : a.street < b.street;
    });
    if (f.streets.size() > 5)
        f.streets.resize(5);
    // The other types met, after the program's three, in the order of their names.
    const size_t fixed = type.isEmpty() ? 3 : 1;
    // Moves types away from the positions index_ and days_ know, so nothing may be counted after
    // this.
    std::sort(f.types.begin() + qsizetype(fixed), f.types.end(),
              [](const TypeFigures& a, const TypeFigures& b) { return a.tipcere < b.tipcere; });
    return f;
}

QString daysText(const std::optional<double>& days)
{
    if (!days)
        return {};
    // Whole values lose the decimal: 12 gives "12" and 6.5 gives "6.5". Medians of whole days end
    // in .0 or .5, so one decimal shows them exactly.
    return std::floor(*days) == *days ? QString::number(qint64(*days)) : QString::number(*days, 'f', 1);
}

QString leiText(qint64 bani)
{
    // The sign is set apart because the division would lose it: -50 has 0 whole lei and must read
    // "-0.50". The remainder is padded to two digits, so 123405 gives "1234.05".
    const QString sign = bani < 0 ? QStringLiteral("-") : QString();
    const qint64 a = bani < 0 ? -bani : bani;
    return sign + QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace stats
