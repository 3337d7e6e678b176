#pragma once
// What a citizen asks the status page: the request's number, its year and
// the check code of its slip, read from the query string of "/stare" and
// checked whole before anything is looked up.
#include <QByteArray>
#include <QString>
#include <optional>

namespace status {

struct StatusQuery {
    qint64 number = 0; // NRCERE, 1 to 9,999,999,999
    int year = 0; // of DATACERE, kFirstYear to kLastYear
    QString code; // normalized (statuscode::CheckCode::normalized)

    static constexpr int kFirstYear = 1990;
    static constexpr int kLastYear = 2099;

    // nullopt for a query string that is not exactly "nr", "an" and "cod"
    // once each (in any order, form-encoded), or whose values do not check:
    // a malformed escape, a number with anything but digits, a year out of
    // range, a code of other letters or length.
    static std::optional<StatusQuery> parse(const QByteArray& query);
};

} // namespace status
