// The query object and the item model the grids use.
#include "platform/dbengine/Query.h"
#include "platform/dbengine/QueryModel.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/Engine.h"
#include "SelectRows.h"
#include "support/Sandbox.h"
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The bytes of a literal, NULs included.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

class QueryObject : public ::testing::Test {
protected:
    Sandbox box;
    QString file;
    void SetUp() override
    {
        file = QLatin1Char('"') + box.path("Log.dbf") + QLatin1Char('"');
        db::Query q;
        q.sql << "CREATE TABLE " + file << "(IDLOG DECIMAL(10,0), DATAL DATE, ORA CHAR(12), ACTIUNE CHAR(120), TAXA DECIMAL(8,2))";
        q.exec();
        for (int i = 1; i <= 3; ++i) {
            q.clear();
            q.sql << "INSERT INTO " + file << "(IDLOG, DATAL, ORA, ACTIUNE, TAXA)" << "VALUES (?, ?, ?, ?, ?)";
            q.params << i << QDate(2026, 12, i) << QStringLiteral("10:0%1:00").arg(i) << QStringLiteral("Actiune %1  ").arg(i) << 1.5 * i;
            EXPECT_EQ(q.exec(), 1);
        }
    }
};

TEST_F(QueryObject, NavigatesAndReadsFieldsTheWaysTheProgramReadsThem)
{
    db::Query q;
    q.sql << "SELECT * FROM " + file << " " << "ORDER BY IDLOG DESC";
    q.open();
    ASSERT_TRUE(q.isActive());
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("idlog").asInteger(), 3);
    EXPECT_EQ(q.fieldByName("ACTIUNE").asString(), "Actiune 3");   // no trailing blanks
    EXPECT_EQ(q.fieldByName("DATAL").asDate(), QDate(2026, 12, 3));
    EXPECT_EQ(q.fieldByName("DATAL").asString(), "03.12.2026");
    EXPECT_DOUBLE_EQ(q.fieldByName("TAXA").asFloat(), 4.5);
    EXPECT_EQ(q.fieldByName("TAXA").asString(), "4.5");
    EXPECT_EQ(q.fieldByName("ORA").asInteger(), 0);   // not a number
    EXPECT_THROW(q.fieldByName("NOPE"), os::Failure);
    QStringList seen;
    for (q.first(); !q.eof(); q.next())
        seen << q.fieldByName("IDLOG").asString();
    EXPECT_EQ(seen, (QStringList{"3", "2", "1"}));
    q.last();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldByName("IDLOG").asInteger(), 1);
    EXPECT_TRUE(q.locate("ACTIUNE", "Actiune 2"));
    EXPECT_EQ(q.fieldByName("IDLOG").asInteger(), 2);
    EXPECT_FALSE(q.locate("ACTIUNE", "actiune 1"));   // exact and case-sensitive
    EXPECT_EQ(q.fieldByName("IDLOG").asInteger(), 2);
    EXPECT_TRUE(q.locate("IDLOG", 1));
    EXPECT_EQ(q.recNo(), 2);
    // The filter line is replaced in place.
    q.close();
    q.sql[1] = "WHERE IDLOG<>2";
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_F(QueryObject, AnEmptyResultReadsAsBlanks)
{
    db::Query q;
    q.sql << "SELECT MAX(IDLOG) AS MAX1 FROM " + file << "WHERE IDLOG>100";
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.fieldByName("MAX1").isNull());
    EXPECT_EQ(q.fieldByName("MAX1").asString(), "");
    EXPECT_EQ(q.fieldByName("MAX1").asInteger(), 0);
    q.close();
    q.sql[1] = "WHERE IDLOG>100 ORDER BY IDLOG";
    q.sql[0] = "SELECT * FROM " + file;
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.fieldByName("DATAL").isNull());
    EXPECT_FALSE(q.fieldByName("DATAL").asDate().isValid());
}

TEST_F(QueryObject, ASnapshotStaysAsItWasWhenTheTableChanges)
{
    db::Query list;
    list.sql << "SELECT * FROM " + file;
    list.open();
    db::Query w;
    w.sql << "DELETE FROM " + file;
    EXPECT_EQ(w.exec(), 3);
    EXPECT_EQ(list.recordCount(), 3);
    list.last();
    EXPECT_EQ(list.fieldByName("ACTIUNE").asString(), "Actiune 3");
}

// A snapshot keeps only the fields it names, without their padding: each
// must read as the whole record reads on the general path, whatever odd
// bytes another program left in it.
TEST_F(QueryObject, ASnapshotReadsEveryFieldAsTheWholeRecordReadsIt)
{
    const QString odd = QLatin1Char('"') + box.path("Odd.dbf") + QLatin1Char('"');
    db::Query q;
    q.sql << "CREATE TABLE " + odd << "(T CHAR(10), N DECIMAL(8,2), D DATE, L LOGICAL, U CHAR(3))";
    q.exec();
    // Field bytes by record, in the order of the table's fields.
    const std::vector<std::vector<QByteArray>> records = {
        {bytes("  ab c    "), bytes("   12.50"), bytes("20261203"), bytes("T"), bytes("xyz")},
        {bytes("          "), bytes("        "), bytes("        "), bytes(" "), bytes("   ")},
        {bytes("ab\0 \0     "), bytes("12.5    "), bytes("2026 2  "), bytes("?"), bytes("  a")},
        {bytes("\xee\xe3 d      "), bytes(" 1 2    "), bytes("00000000"), bytes("f"), bytes("a  ")},
        {bytes("abcdefghij"), bytes("-1234.56"), bytes("19000101"), bytes("y"), bytes(" b ")},
    };
    for (size_t r = 0; r < records.size(); ++r) {
        q.clear();
        q.sql << "INSERT INTO " + odd << "(T) VALUES (?)";
        q.params << QStringLiteral("x");
        q.exec();
    }
    QFile f(box.path("Odd.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(12);
    const qint64 headerLength = qFromLittleEndian<quint16>(head.constData() + 8);
    const qint64 recordLength = qFromLittleEndian<quint16>(head.constData() + 10);
    for (size_t r = 0; r < records.size(); ++r) {
        QByteArray rec(" ");
        for (const QByteArray& field : records[r])
            rec += field;
        ASSERT_EQ(rec.size(), recordLength);
        f.seek(headerLength + qint64(r) * recordLength);
        f.write(rec);
    }
    f.close();

    db::Engine fast, general;
    general.setFastPaths(false);
    const QString statements[] = {
        "SELECT * FROM " + odd,
        "SELECT U, T, D, U FROM " + odd + " ORDER BY U DESC",
        "SELECT N, D FROM " + odd + " WHERE L",
    };
    for (const QString& st : statements) {
        SCOPED_TRACE(st.toStdString());
        EXPECT_EQ(selectRows(st, {}, &fast), selectRows(st, {}, &general));
        EXPECT_EQ(db::runSelect(st, {}, &fast)->invalidDates(), db::runSelect(st, {}, &general)->invalidDates());
    }
    EXPECT_EQ(db::runSelect(statements[0], {}, &fast)->invalidDates(), 2);
}

TEST_F(QueryObject, ModelShowsChosenAndCalculatedColumnsAndHoldsWhileDisabled)
{
    db::Query q;
    q.sql << "SELECT * FROM " + file << "ORDER BY IDLOG";
    db::QueryModel model(q);
    model.addColumn("DATAL", "Data");
    model.addColumn("ACTIUNE", "Actiunea");
    model.addCalculatedColumn("Continut", [](const db::QueryModel::Row& r) { return r.fieldByName("ACTIUNE").asString() + " ..."; });
    EXPECT_EQ(model.rowCount(), 0);
    q.open();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Actiunea");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "01.12.2026");
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), "Actiune 3 ...");
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    q.disableControls();
    q.close();
    q.sql[1] = "WHERE IDLOG=2";
    q.open();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model.rowCount(), 3);   // still the old picture
    q.enableControls();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Actiune 2");
}

} // namespace

TEST_F(QueryObject, ShowsChosenRowsOfTheOpenedResultInTheirOrder)
{
    for (const char* statement : {"SELECT * FROM ", "SELECT IDLOG, UPPER(ACTIUNE) AS A FROM "}) {
        db::Query q;
        q.sql << QLatin1String(statement) + file << "ORDER BY IDLOG";
        int opened = 0, scrolled = 0, resets = 0;
        q.afterOpen = [&] { ++opened; };
        q.afterScroll = [&] { ++scrolled; };
        q.addListener([&](db::Query::Change c) { resets += c == db::Query::Change::Reset; });
        q.open();
        q.last();
        const auto ids = [&] {
            QStringList seen;
            for (q.first(); !q.eof(); q.next())
                seen << q.fieldByName("IDLOG").asString();
            return seen;
        };
        // Positions in the opened rows; out of range ones are dropped.
        q.showRows({2, 0, 7, -1});
        EXPECT_EQ(q.recordCount(), 2) << statement;
        EXPECT_EQ(q.recNo(), 0);
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(resets, 2);
        EXPECT_EQ(ids(), (QStringList{"3", "1"})) << statement;
        // Chosen again from the opened rows, not from those shown.
        q.showRows({1});
        EXPECT_EQ(ids(), QStringList{"2"});
        EXPECT_FALSE(q.locate("IDLOG", 3)) << "a row not shown is not found";
        q.showRows({});
        EXPECT_EQ(q.recordCount(), 0);
        EXPECT_TRUE(q.eof());
        q.showAllRows();
        EXPECT_EQ(ids(), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(q.openedRows()->rowCount(), 3);
        q.close();
        q.showRows({0});
        EXPECT_FALSE(q.isActive()) << "nothing to show on a closed query";
        EXPECT_GT(scrolled, 0);
    }
}
