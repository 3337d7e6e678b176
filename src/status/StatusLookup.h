#pragma once
// Finds the request a citizen asks for, in a data folder opened only to be
// read: by number and year (bound parameters), then by the check code of
// each request found. Safe to call from several threads at once: each call
// runs its own statements on the shared engine and holds a table's lock only
// for one statement.
#include "status/RequestStatus.h"
#include "status/StatusQuery.h"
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

private:
    struct Office; // what the shared settings say, read again when they change
    std::shared_ptr<const Office> office() const;
    void fillDocument(qint64 id, RequestStatus& status) const;

    Program& program_;
    const statuscode::CheckCode& code_;
    QString cereri_, aut_, urb_;
    QString settingsFile_;
    mutable std::mutex officeLock_;
    mutable std::shared_ptr<const Office> office_;
    mutable QDateTime officeStamp_;
    mutable qint64 officeSize_ = -1;
};

} // namespace status
