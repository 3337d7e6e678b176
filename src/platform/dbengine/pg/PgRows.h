#pragma once
// The rows of a SELECT on the server, kept as the server sent them and
// decoded when a cell is read.
//
// Outside a transaction a SELECT is read through a cursor of its own, in one
// read-only REPEATABLE READ transaction on a connection that only reads, so
// every row comes from one snapshot. The count and the rows at both ends
// (the first screen and the last, where the registry opens) are read before
// the rows are handed over; a thread reads the rest behind them and a row
// asked for before it arrived is waited for. The transaction ends with the
// last row read, or when the rows are dropped before that.
#include "pg/PgConnection.h"
#include "platform/dbengine/ResultSet.h"
#include <QMutex>
#include <memory>
#include <vector>

namespace db {

// Connections that only read, kept for the next cursor; made when none is
// free, so a list still being read never holds up the next one.
class PgReaders {
public:
    explicit PgReaders(PgAddress address) : address_(std::move(address)) {}
    std::unique_ptr<PgConnection> take();
    // Kept for the next cursor; only a connection out of any transaction.
    void give(std::unique_ptr<PgConnection> connection);

private:
    PgAddress address_;
    QMutex mutex_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

// The rows of one result, whole.
std::shared_ptr<const ResultSet::RowSource> pgRows(PgResult&& result);

// `sql` with `params` read through a cursor as above; os::Failure from the
// server, or when there are more than `rowLimit` rows.
std::shared_ptr<const ResultSet::RowSource> pgCursorRows(const std::shared_ptr<PgReaders>& readers, const QString& sql,
                                                          const PgParams& params, quint32 rowLimit);

} // namespace db
