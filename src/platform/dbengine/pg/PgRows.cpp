/*
 * Serves a ResultSet's rows either from one finished result or from a server cursor. For a long
 * cursor result the first and last rows are read before open() returns, and a thread fetches the
 * middle; value() waits for a row that has not arrived. open() must succeed before rows are asked
 * for. The mutex guards the pieces and the failure text until complete_ is set, and once the
 * thread runs it alone uses the connection, until it is joined.
 */
#include "pg/PgRows.h"
#include "platform/os/Failure.h"
#include <QDate>
#include <QMutexLocker>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

namespace {

// Rows read at each end before the rows are handed over: more than a screen.
constexpr int kEnd = 200;
// Rows of one fetch behind them: a few milliseconds of the server's, so
// dropping the rows waits for little.
constexpr int kChunk = 2000;

// Values arrive as text, and the column's type oid picks the conversion: the numeric, integer and
// float types become numbers, 1082 a date, 16 a boolean sent as t or f.
Value valueOf(const PgResult& r, int row, int c)
{
    if (r.isNull(row, c))
        return {};
    const QByteArray v = r.value(row, c);
    switch (r.columnType(c)) {
    case 1700:
    case 20:
    case 21:
    case 23:
    case 700:
    case 701:
        return Value::ofNumber(v.toDouble());
    case 1082:
        return Value::ofDate(QDate::fromString(QString::fromLatin1(v), Qt::ISODate));
    case 16:
        return Value::ofBool(v == "t");
    default:
        return Value::ofText(QString::fromUtf8(v));
    }
}

class WholeRows : public ResultSet::RowSource {
public:
    explicit WholeRows(PgResult&& r) : r_(std::move(r)), rows_(r_.rows()) {}
    int rows() const override { return rows_; }
    Value value(int row, int column) const override { return valueOf(r_, row, column); }

private:
    // Must stay declared before rows_, whose initializer reads it.
    PgResult r_;
    int rows_;
};

class CursorRows : public ResultSet::RowSource {
public:
    CursorRows(std::shared_ptr<PgReaders> readers) : readers_(std::move(readers)), conn_(readers_->take()) {}
    ~CursorRows() override
    {
        // The thread works on this object, so it is stopped and joined before the members go. It
        // looks at stop_ between fetches, so the wait lasts one piece at most.
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        end(false);
    }

    void open(const QString& sql, const PgParams& params, quint32 rowLimit)
    {
        const QString begin = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        try {
            conn_->exec(begin);
        } catch (const os::Failure&) {
            // A kept connection the server dropped meanwhile (a restart)
            // says so at its next statement; the next try connects again.
            conn_->exec(begin);
        }
        inTransaction_ = true;
        // SCROLL is needed because the tail is read before the middle, which moves the cursor
        // backwards.
        conn_->exec(QStringLiteral("DECLARE prm_rows SCROLL CURSOR FOR ") + sql, params);
        PgResult first = conn_->exec(fetch(kEnd));
        rows_ = first.rows();
        pieces_.push_back({0, std::move(first)});
        if (rows_ < kEnd) {
            complete();
            return;
        }
        // MOVE reports how many rows it passed without sending them, so the total is known and
        // checked against the limit first.
        const qint64 rest = conn_->exec(QStringLiteral("MOVE FORWARD ALL IN prm_rows")).affected();
        if (rest + rows_ > qint64(rowLimit))
            throw os::Failure(
                QStringLiteral("Rezultatul are %1 randuri; cel mult %2 pot fi citite.").arg(rest + rows_).arg(rowLimit));
        rows_ += int(rest);
        // Up to 2400 rows are read here without a thread: 1000 rows need one more piece of 800,
        // and exactly 200 need none.
        if (rows_ <= 2 * kEnd + kChunk) {
            if (rows_ > kEnd)
                readPiece(kEnd, rows_ - kEnd);
            complete();
            return;
        }
        // With 10000 rows, 0 to 199 and 9800 to 9999 are present on return, and the thread brings
        // the rest.
        readPiece(rows_ - kEnd, kEnd);
        reader_ = std::thread([this] { readMiddle(); });
    }

    int rows() const override { return rows_; }

    Value value(int row, int column) const override
    {
        // Pairs with the release store in complete(): from then on the pieces no longer change and
        // need no lock.
        if (complete_.load(std::memory_order_acquire))
            return at(row, column);
        std::unique_lock lock(mutex_);
        for (;;) {
            // Looked up before the failure is, so rows that arrived stay readable after the thread
            // fails. The pointer holds only under the lock, since an insertion moves the pieces.
            if (const Piece* p = pieceOf(row))
                return valueOf(p->rows, row - p->first, column);
            if (!failure_.isEmpty())
                throw os::Failure(failure_);
            arrived_.wait(lock);
        }
    }

private:
    struct Piece {
        int first;
        PgResult rows;
    };

    static QString fetch(int n) { return QStringLiteral("FETCH FORWARD %1 FROM prm_rows").arg(n); }

    // Rows [first, first + n), in the snapshot's order.
    PgResult readRange(int first, int n)
    {
        // MOVE ABSOLUTE 200 stops on the 200th row, so the next fetch begins at row 200 counted
        // from zero.
        conn_->exec(QStringLiteral("MOVE ABSOLUTE %1 IN prm_rows").arg(first));
        PgResult r = conn_->exec(fetch(n));
        if (r.rows() != n)
            throw os::Failure(QStringLiteral("Serverul PostgreSQL %1 a trimis %2 randuri in loc de %3.")
                                  .arg(conn_->address().display)
                                  .arg(r.rows())
                                  .arg(n));
        return r;
    }

    void readPiece(int first, int n)
    {
        // Fetched outside the lock, so readers of other rows do not wait for the server.
        PgResult r = readRange(first, n);
        std::lock_guard lock(mutex_);
        const auto at = std::upper_bound(pieces_.begin(), pieces_.end(), first,
                                         [](int row, const Piece& p) { return row < p.first; });
        pieces_.insert(at, Piece{first, std::move(r)});
    }

    void readMiddle()
    {
        try {
            // For 10000 rows the pieces start at 200, 2200, 4200, 6200 and 8200, the last with
            // 1600 rows.
            for (int next = kEnd; next < rows_ - kEnd && !stop_; next += kChunk) {
                readPiece(next, std::min(kChunk, rows_ - kEnd - next));
                arrived_.notify_all();
            }
            if (!stop_)
                complete();
        } catch (const os::Failure& e) {
            std::lock_guard lock(mutex_);
            // Kept for value() to throw, since an exception leaving the thread would end the
            // process.
            failure_ = e.message();
        }
        arrived_.notify_all();
    }

    void complete()
    {
        end(true);
        std::lock_guard lock(mutex_);
        complete_.store(true, std::memory_order_release);
    }

    // The transaction ends; the connection goes back for the next cursor
    // unless it failed.
    void end(bool read)
    {
        if (!conn_)
            return;
        try {
            if (inTransaction_)
                conn_->exec(read ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            inTransaction_ = false;
            readers_->give(std::move(conn_));
        } catch (const os::Failure&) {
            conn_.reset();
        }
    }

    const Piece* pieceOf(int row) const
    {
        auto it = std::upper_bound(pieces_.begin(), pieces_.end(), row,
                                   [](int r, const Piece& p) { return r < p.first; });
        if (it == pieces_.begin())
            return nullptr;
        --it;
        // The nearest piece starting at or before the row may end short of it: with pieces at 0
        // and 9800, row 5000 finds the first and gives null.
        return row - it->first < it->rows.rows() ? &*it : nullptr;
    }

    Value at(int row, int column) const
    {
        const Piece* p = pieceOf(row);
        return p ? valueOf(p->rows, row - p->first, column) : Value();
    }

    // Must stay declared before conn_, which the constructor takes from it.
    std::shared_ptr<PgReaders> readers_;
    std::unique_ptr<PgConnection> conn_;
    bool inTransaction_ = false;
    int rows_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Piece> pieces_;
    QString failure_;
    std::atomic<bool> complete_{false};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace

std::unique_ptr<PgConnection> PgReaders::take()
{
    {
        QMutexLocker lock(&mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
    }
    // Connecting happens outside the lock, so a slow server does not hold up other callers.
    return std::make_unique<PgConnection>(address_);
}

void PgReaders::give(std::unique_ptr<PgConnection> connection)
{
    QMutexLocker lock(&mutex_);
    idle_.push_back(std::move(connection));
}

std::shared_ptr<const ResultSet::RowSource> pgRows(PgResult&& result)
{
    return std::make_shared<const WholeRows>(std::move(result));
}

std::shared_ptr<const ResultSet::RowSource> pgCursorRows(const std::shared_ptr<PgReaders>& readers, const QString& sql,
                                                          const PgParams& params, quint32 rowLimit)
{
    auto rows = std::make_shared<CursorRows>(readers);
    // If this throws, the destructor rolls back and returns or drops the connection.
    rows->open(sql, params, rowLimit);
    return rows;
}

} // namespace db
