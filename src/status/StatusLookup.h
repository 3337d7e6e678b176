#pragma once
// Finds the request a citizen asks for, in a data folder opened only to be
// read: by number and year, then by the check code of each request found.
// It answers from a snapshot of the few columns it needs (StatusSnapshot),
// read again whenever a table file is not as it was; while a file is fresh
// from a write (network shares keep times to a second or two), a snapshot
// serves only those who asked before it was read. Safe to call from several
// threads at once; one of them reads while the others wait for its snapshot.
#include "status/RequestStatus.h"
#include "status/StatusQuery.h"
#include "status/StatusSnapshot.h"
#include "statuscode/CheckCode.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

class Program;

namespace status {

class StatusLookup {
public:
    // `program` names the data folder and lends its engine and settings.
    StatusLookup(Program& program, const statuscode::CheckCode& code);

    // The request when number, year and code all match; nullopt otherwise.
    // An unknown number and a wrong code take the same work (a code is
    // computed and compared either way) and give the same nothing.
    std::optional<RequestStatus> find(const StatusQuery& query) const;

    // The town hall's name, for the page's heading.
    QString townHall() const;

    // A file changed within this many milliseconds of a read may change
    // again without its stamp showing it.
    static constexpr qint64 kSettleMs = 3000;
    // Codes compared for every question, whatever was found: more than one
    // request rarely shares a number in a year.
    static constexpr size_t kComparedAtLeast = 4;

private:
    struct Office; // what the shared settings say, read again when they change
    std::shared_ptr<const Office> office() const;
    std::shared_ptr<const StatusSnapshot> snapshot() const;

    Program& program_;
    const statuscode::CheckCode& code_;
    std::array<QString, 3> tables_; // CERERI, AUT, URB as SQL names them
    std::array<QString, 3> files_;
    QString settingsFile_;
    mutable std::mutex officeLock_;
    mutable std::shared_ptr<const Office> office_;
    mutable QDateTime officeStamp_;
    mutable qint64 officeSize_ = -1;

    mutable std::mutex snapshotLock_; // held while one thread reads the tables
    mutable std::shared_ptr<const StatusSnapshot> snapshot_;
    mutable qint64 snapshotStartedNs_ = 0; // monotonic: when its read began
    mutable bool snapshotSettled_ = false; // no file was fresh from a write when it was read
};

} // namespace status
