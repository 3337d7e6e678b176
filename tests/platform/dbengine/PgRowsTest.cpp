// A SELECT on the server outside a transaction is read through a cursor:
// both ends first, the middle by a thread behind them. Every size around the
// pieces gives the rows the transaction's own connection gives, in order;
// writes after the opening stay out of it; rows dropped before they all
// arrived leave no transaction open and no connection behind. Reads under a
// folder's GroupReadLock are one snapshot.
#include "pg/PgAddress.h"
#include "pg/PgBackend.h"
#include "pg/PgConnection.h"
#include "platform/os/Failure.h"
#include "storage/TableData.h"
#include "platform/dbengine/WriteGroup.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"
#include <gtest/gtest.h>

namespace {

constexpr int kRows = 5000;

struct PgRows : ::testing::Test {
    std::unique_ptr<db::PgBackend> server;
    QString address;

    void SetUp() override
    {
        PRM_REQUIRE_PG(pg);
        address = pg->freshDatabase(QStringLiteral("pgrows"));
        ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
        server = std::make_unique<db::PgBackend>(db::parsePgAddress(address), QString());
        server->statement(QStringLiteral("CREATE TABLE \"Rows.dbf\" (N DECIMAL(10,0), T CHAR(20), D DATE)"), {});
        // Every seventh text blank, every fifth date.
        server->connection().exec(QStringLiteral(
            "INSERT INTO public.rows SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE 'rand ' || g END,"
            " CASE WHEN g % 5 = 0 THEN NULL ELSE DATE '2020-01-01' + g END FROM generate_series(1, %1) g")
                                      .arg(kRows));
    }

    static QStringList cells(const db::ResultSet& rs)
    {
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r) {
            QString line;
            for (int c = 0; c < rs.columnCount(); ++c)
                line += db::valueToText(rs.value(r, c)) + QLatin1Char('|');
            out << line;
        }
        return out;
    }

    int openTransactions() const
    {
        db::PgConnection probe(db::parsePgAddress(address));
        return probe.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                         " AND state LIKE 'idle in transaction%'"))
            .value(0, 0)
            .toInt();
    }
};

} // namespace

TEST_F(PgRows, EverySizeReadsAsTheTransactionsOwnConnectionReadsIt)
{
    const QString select = QStringLiteral("SELECT N, T, D FROM \"Rows.dbf\" WHERE N <= ? ORDER BY T DESC, N");
    for (int n : {0, 1, 199, 200, 201, 400, 401, 2400, 2401, 2599, kRows}) {
        SCOPED_TRACE(n);
        const auto read = server->select(select, {n}, db::kMaxStatementRows);
        server->begin();
        const auto whole = server->select(select, {n}, db::kMaxStatementRows);
        server->rollback();
        ASSERT_EQ(read->rowCount(), n);
        EXPECT_EQ(read->columnNames(), whole->columnNames());
        // From the far end first, as the registry's last screen reads them.
        QStringList backwards;
        for (int r = read->rowCount() - 1; r >= 0; --r)
            backwards.prepend(db::valueToText(read->value(r, 0)) + QLatin1Char('|') + db::valueToText(read->value(r, 1)) +
                              QLatin1Char('|') + db::valueToText(read->value(r, 2)) + QLatin1Char('|'));
        EXPECT_EQ(backwards, cells(*whole));
    }
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(PgRows, RowsWrittenAfterTheOpeningStayOutAndDroppedRowsEndTheirTransaction)
{
    const QString select = QStringLiteral("SELECT N, T FROM \"Rows.dbf\" ORDER BY N");
    server->begin();
    const QStringList before = cells(*server->select(select, {}, db::kMaxStatementRows));
    server->rollback();
    auto read = server->select(select, {}, db::kMaxStatementRows);
    server->statement(QStringLiteral("UPDATE \"Rows.dbf\" SET T = \"changed\""), {});
    server->statement(QStringLiteral("DELETE FROM \"Rows.dbf\" WHERE N > 100"), {});
    EXPECT_EQ(cells(*read), before);
    read.reset();
    EXPECT_EQ(openTransactions(), 0);
    EXPECT_EQ(server->select(select, {}, db::kMaxStatementRows)->rowCount(), 100);

    // Opened and dropped at once, again and again: each one's transaction
    // ends, and the connections are kept for the next ones, not one each.
    server->statement(QStringLiteral("INSERT INTO \"Rows.dbf\" (N) SELECT N + 100000 FROM \"Rows.dbf\""), {});
    server->connection().exec(QStringLiteral("INSERT INTO public.rows SELECT g FROM generate_series(200001, 210000) g"));
    for (int i = 0; i < 20; ++i)
        server->select(select, {}, db::kMaxStatementRows);
    EXPECT_EQ(openTransactions(), 0);
    db::PgConnection probe(db::parsePgAddress(address));
    EXPECT_LE(probe.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"))
                  .value(0, 0)
                  .toInt(),
              4);
}

TEST_F(PgRows, MoreRowsThanTheLimitAreRefusedByTheirCount)
{
    try {
        server->select(QStringLiteral("SELECT * FROM \"Rows.dbf\""), {}, 3000);
        FAIL() << "no refusal";
    } catch (const os::Failure& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("%1 randuri").arg(kRows))) << e.message().toStdString();
    }
    EXPECT_EQ(server->select(QStringLiteral("SELECT * FROM \"Rows.dbf\""), {}, kRows)->rowCount(), kRows);
    EXPECT_EQ(openTransactions(), 0);
}

// The reads under a GroupReadLock of a folder a server serves see one moment
// of the server's: a row another connection changes meanwhile is read as it
// was until the lock ends, inside a write group as the group sees it.
TEST_F(PgRows, ReadsUnderAGroupReadLockAreOneSnapshot)
{
    Sandbox box;
    db::PgBackend office(db::parsePgAddress(address), box.root());
    const QString read = QStringLiteral("SELECT T FROM \"%1/Rows.dbf\" WHERE N = 7").arg(box.root());
    const auto t = [&] { return db::valueToText(office.select(read, {}, db::kMaxStatementRows)->value(0, 0)); };
    const auto change = [&](const QString& to) {
        server->statement(QStringLiteral("UPDATE \"Rows.dbf\" SET T = ? WHERE N = 7"), {to});
    };
    {
        const db::GroupReadLock steady(box.root());
        EXPECT_EQ(t(), QString());   // every seventh text is blank
        change(QStringLiteral("meanwhile"));
        EXPECT_EQ(t(), QString());
        {
            const db::GroupReadLock nested(box.root());
            EXPECT_EQ(t(), QString());
        }
        change(QStringLiteral("again"));
        EXPECT_EQ(t(), QString()) << "the inner lock left the snapshot alone";
    }
    EXPECT_EQ(t(), QStringLiteral("again"));
    EXPECT_EQ(openTransactions(), 0);
}

// A reading connection kept from before the server restarted is made again
// by the next list, which reads as before.
TEST_F(PgRows, AListAfterTheServerRestartedReadsAsBefore)
{
    PgServer* pg = PgServer::shared();
    const QString select = QStringLiteral("SELECT N FROM \"Rows.dbf\" ORDER BY N");
    ASSERT_EQ(server->select(select, {}, db::kMaxStatementRows)->rowCount(), kRows);
    pg->kill();
    ASSERT_TRUE(pg->start()) << PgServer::reason().toStdString();
    const auto rows = server->select(select, {}, db::kMaxStatementRows);
    ASSERT_EQ(rows->rowCount(), kRows);
    EXPECT_EQ(rows->value(kRows / 2, 0).num, kRows / 2 + 1);
}
