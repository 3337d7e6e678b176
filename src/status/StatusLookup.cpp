/*
 * Answers a query from a snapshot of three tables held in memory: the row whose check code matches
 * is found, then its legal term and issued document are added. The snapshot and the office
 * settings are each cached under a lock of their own and reread when their files' stamps change.
 * Both are handed out as shared pointers to const data, so a reader keeps its copy while another
 * thread replaces it.
 */
#include "status/StatusLookup.h"

#include "admin/TermSettingsFile.h"
#include "admin/TownHallSettings.h"
#include "database/Schema.h"
#include "startup/Program.h"
#include "terms/TermRule.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <ctime>

namespace status {

namespace {

qint64 monotonicNs() { return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs(); }

// File times are wall-clock times.
qint64 wallNs()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

TableStamps stampsOf(const std::array<QString, 3>& files)
{
    return {TableStamp::of(files[0]), TableStamp::of(files[1]), TableStamp::of(files[2])};
}

} // namespace

struct StatusLookup::Office {
    terms::TermSettings terms;
    QString townHall;
};

StatusLookup::StatusLookup(Program& program, const statuscode::CheckCode& code)
    : program_(program), code_(code), settingsFile_(program.settings().sharedFile())
{
    // Stamps and table names are both handed to StatusSnapshot::read() in this order, so an index
    // means the same table in each.
    const QString names[] = {QStringLiteral("Cereri"), QStringLiteral("Aut"), QStringLiteral("Urb")};
    for (int i = 0; i < 3; ++i) {
        files_[i] = tableFile(program, names[i]);
        tables_[i] = quotedTable(files_[i]);
    }
}

std::shared_ptr<const StatusLookup::Office> StatusLookup::office() const
{
    // Time and size are taken before the settings are read, so a write during the read leaves an
    // older stamp here and causes another read at the next call. Size -1 tells a missing file from
    // an empty one.
    const QFileInfo fi(settingsFile_);
    const QDateTime stamp = fi.lastModified();
    const qint64 size = fi.exists() ? fi.size() : -1;
    std::lock_guard<std::mutex> hold(officeLock_);
    if (!office_ || stamp != officeStamp_ || size != officeSize_) {
        auto o = std::make_shared<Office>();
        o->terms = readTermSettings(program_.settings());
        o->townHall = readTownHall(program_.settings()).primaria;
        office_ = std::move(o);
        officeStamp_ = stamp;
        officeSize_ = size;
    }
    return office_;
}

QString StatusLookup::townHall() const { return office()->townHall; }

std::shared_ptr<const StatusSnapshot> StatusLookup::snapshot() const
{
    // Taken before waiting for the lock: if another thread started its read after this moment,
    // that snapshot is fresh enough. Asked at 100, a read started at 150 is shared; one started at
    // 90 is shared only if settled.
    const qint64 asked = monotonicNs();
    std::lock_guard<std::mutex> hold(snapshotLock_);
    const TableStamps now = stampsOf(files_);
    if (snapshot_ && snapshot_->stamps() == now && (snapshotSettled_ || snapshotStartedNs_ >= asked))
        return snapshot_;
    const qint64 started = monotonicNs();
    const qint64 freshSince = wallNs() - kSettleMs * 1000000;
    // A file written again very soon may keep the same time stamp, so equal stamps prove nothing
    // while a change is younger than kSettleMs.
    bool settled = true;
    for (const TableStamp& s : now)
        settled = settled && s.modifiedNs < freshSince && s.changedNs < freshSince;
    // The stamps from before the read: a write during it shows at the next call.
    snapshot_ = StatusSnapshot::read(program_.engine(), tables_, now);
    snapshotStartedNs_ = started;
    snapshotSettled_ = settled;
    return snapshot_;
}

std::optional<RequestStatus> StatusLookup::find(const StatusQuery& query) const
{
    // Held to the end: the rows, `found` and `doc` point into this snapshot, which another thread
    // may replace meanwhile.
    const std::shared_ptr<const StatusSnapshot> snap = snapshot();
    const std::vector<StatusSnapshot::Entry>* rows = snap->requests(query.number, query.year);
    // Every row found has its code compared, and made-up ones stand in up
    // to a fixed count, so an unknown number, a wrong code and a number
    // that several requests share take the same work.
    const StatusSnapshot::Entry* found = nullptr;
    const size_t candidates = rows ? rows->size() : 0;
    for (size_t i = 0; i < std::max(candidates, kComparedAtLeast); ++i) {
        const StatusSnapshot::Entry* e = i < candidates ? &(*rows)[i] : nullptr;
        // matches() stands first so that it runs for made-up rows and after a hit too; testing
        // `found` before it would cut the work short.
        if (code_.matches(e ? e->id : 0, query.code) && e && !found)
            found = e;
    }
    if (!found)
        return std::nullopt;
    RequestStatus s;
    s.number = query.number;
    s.tipcere = found->tipcere;
    s.datacere = found->datacere;
    s.statut = found->statut;
    s.term = terms::termAtRegistration(s.tipcere, s.datacere, office()->terms);
    const terms::RequestKind kind = terms::requestKind(s.tipcere);
    const StatusSnapshot::Document* doc = kind == terms::RequestKind::Certificate ? snap->certificate(found->id)
                                          : kind == terms::RequestKind::Permit   ? snap->permit(found->id)
                                                                                 : nullptr;
    if (doc) {
        s.documentNumber = doc->number;
        s.documentDate = doc->date;
    }
    return s;
}

} // namespace status
