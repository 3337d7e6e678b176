#include "status/StatusLookup.h"

#include "admin/TermSettingsFile.h"
#include "admin/TownHallSettings.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "startup/Program.h"
#include "terms/TermRule.h"

#include <QFileInfo>

namespace status {

struct StatusLookup::Office {
    terms::TermSettings terms;
    QString townHall;
};

StatusLookup::StatusLookup(Program& program, const statuscode::CheckCode& code)
    : program_(program), code_(code), cereri_(quotedTable(tableFile(program, QStringLiteral("Cereri")))),
      aut_(quotedTable(tableFile(program, QStringLiteral("Aut")))),
      urb_(quotedTable(tableFile(program, QStringLiteral("Urb")))), settingsFile_(program.settings().sharedFile())
{
}

std::shared_ptr<const StatusLookup::Office> StatusLookup::office() const
{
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

std::optional<RequestStatus> StatusLookup::find(const StatusQuery& query) const
{
    db::Query cereri(program_.engine());
    cereri.sql = {QStringLiteral("SELECT IDCERERE, TIPCERE, DATACERE, STATUT"), QStringLiteral("FROM ") + cereri_,
                  QStringLiteral("WHERE NRCERE = ? AND DATACERE >= ? AND DATACERE <= ?")};
    cereri.addParam(query.number);
    cereri.addParam(QDate(query.year, 1, 1));
    cereri.addParam(QDate(query.year, 12, 31));
    cereri.open();
    // Every row found has its code compared, and a made-up one stands in
    // when there is none, so the answer takes as long either way.
    std::optional<RequestStatus> found;
    qint64 foundId = 0;
    if (cereri.recordCount() == 0)
        (void)code_.matches(0, query.code);
    cereri.first();
    for (int row = 0; row < cereri.recordCount(); ++row) {
        if (row > 0)
            cereri.next();
        const qint64 id = cereri.fieldByName(QStringLiteral("IDCERERE")).asInteger();
        if (code_.matches(id, query.code) && !found) {
            RequestStatus s;
            s.number = query.number;
            s.tipcere = cereri.fieldByName(QStringLiteral("TIPCERE")).asString();
            s.datacere = cereri.fieldByName(QStringLiteral("DATACERE")).asDate();
            s.statut = cereri.fieldByName(QStringLiteral("STATUT")).asString();
            found = s;
            foundId = id;
        }
    }
    cereri.close();
    if (!found)
        return std::nullopt;
    terms::RequestDates dates;
    dates.tipcere = found->tipcere;
    // The legal term of the request stays what it was when it came in,
    // whatever its state is now.
    dates.statut = QStringLiteral("in lucru");
    dates.datacere = found->datacere;
    found->term = terms::issueTerm(dates, office()->terms);
    fillDocument(foundId, *found);
    return found;
}

void StatusLookup::fillDocument(qint64 id, RequestStatus& status) const
{
    const terms::RequestKind kind = terms::requestKind(status.tipcere);
    if (kind == terms::RequestKind::Other)
        return;
    const bool certificate = kind == terms::RequestKind::Certificate;
    db::Query doc(program_.engine());
    doc.sql = {certificate ? QStringLiteral("SELECT NRCERT, DATACERT") : QStringLiteral("SELECT NRAUT, DATAAUT"),
               QStringLiteral("FROM ") + (certificate ? urb_ : aut_), QStringLiteral("WHERE IDCERERE = ?")};
    doc.addParam(id);
    doc.open();
    if (doc.recordCount() == 0)
        return;
    doc.first();
    // An act counts as issued once it has its number, as the period reports
    // count it: a certificate number above 0, a permit number neither blank
    // nor "0".
    const QString number = doc.field(0).asString().trimmed();
    const bool issued = certificate ? doc.field(0).asFloat() > 0 : !number.isEmpty() && number != QLatin1String("0");
    if (!issued)
        return;
    status.documentNumber = number;
    status.documentDate = doc.field(1).asDate();
}

} // namespace status
