// What the search keeps follows the tables another process writes.
#include "database/Schema.h"
#include "search/SearchFolder.h"
#include "search/SearchIndex.h"

#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using search::SearchQuery;

// Keeps the order of the hits, so a comparison checks their rank as well as which were found.
std::vector<qint64> ids(const std::vector<search::SearchHit>& hits)
{
    std::vector<qint64> out;
    for (const auto& h : hits)
        out.push_back(h.id);
    return out;
}

// Another workstation's write: prm2-tool, a process of its own.
void writeElsewhere(const QString& statement)
{
    QProcess p;
    p.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"),
            {QStringLiteral("sql"), statement});
    // An ASSERT in this helper leaves the helper alone; the test that called it is marked failed
    // but runs on.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The two requests are a day apart, so where both match equally well request 2, the newer, comes
// first.
class SearchTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.add({1, QDate(2024, 1, 1), {{QStringLiteral("SUBSEMN"), QStringLiteral("POPESCU ION")}}});
        f.add({2, QDate(2024, 1, 2), {{QStringLiteral("SUBSEMN"), QStringLiteral("RADU ANA")}}});
        cereri = tableFile(f.program(), QStringLiteral("Cereri"));
    }
    SearchFolder f;
    QString cereri;
};

TEST_F(SearchTrust, AChangeByAnotherProcessIsSeenAtTheNextSearch)
{
    search::SearchIndex index(f.folder());
    // With no settling time a file written a moment ago may already be answered from the kept
    // copy. Otherwise the second search would read again and lastFindRead would be true.
    index.setSettleMs(0);
    EXPECT_EQ(ids(index.find(SearchQuery::parse(QStringLiteral("popescu")))), std::vector<qint64>{1});
    EXPECT_TRUE(index.lastFindRead());
    EXPECT_EQ(ids(index.find(SearchQuery::parse(QStringLiteral("radu")))), std::vector<qint64>{2});
    EXPECT_FALSE(index.lastFindRead()) << "the tables as they were: the kept copy answers";

    // Now both applicants contain "popescu", and the newer request 2 leads. A stale copy would
    // still give request 1 alone.
    writeElsewhere(QStringLiteral("UPDATE %1 SET SUBSEMN='POPESCU ANA' WHERE IDCERERE=2").arg(quotedTable(cereri)));
    EXPECT_EQ(ids(index.find(SearchQuery::parse(QStringLiteral("popescu")))), (std::vector<qint64>{2, 1}));
    EXPECT_TRUE(index.lastFindRead());

    writeElsewhere(QStringLiteral("DELETE FROM %1 WHERE IDCERERE=1").arg(quotedTable(cereri)));
    EXPECT_EQ(ids(index.find(SearchQuery::parse(QStringLiteral("popescu")))), std::vector<qint64>{2})
        << "a request gone from the disk is never found";
}

TEST_F(SearchTrust, AChangeThatKeepsSizeAndTimeIsSeenByItsTimeOfChange)
{
    search::SearchIndex index(f.folder());
    index.setSettleMs(0);
    // This search fills the copy that the change below has to make invalid; without it the later
    // searches would read the disk anyway.
    ASSERT_EQ(ids(index.find(SearchQuery::parse(QStringLiteral("radu")))), std::vector<qint64>{2});
    struct stat before;
    // Taken before the write, since these are the times to be put back afterwards.
    ASSERT_EQ(::stat(QFile::encodeName(cereri).constData(), &before), 0);

    // The same bytes but one letter, written in place, and the time of
    // modification set back: only the time of change tells.
    QFile file(cereri);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("RADU ANA");
    ASSERT_GT(at, 0);
    // Reading has moved the position to the end of the file, so it must go back to the name. "RADU
    // ANA" and "RADA ANA" are both eight bytes long, which keeps the size.
    file.seek(at);
    file.write("RADA ANA");
    file.close();
    // utimensat sets the times of access and modification; the time of change cannot be given and
    // is moved on by the system.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cereri).constData(), times, 0), 0);

    EXPECT_TRUE(index.find(SearchQuery::parse(QStringLiteral("radu"))).empty());
    EXPECT_EQ(ids(index.find(SearchQuery::parse(QStringLiteral("rada")))), std::vector<qint64>{2});
}

TEST_F(SearchTrust, AFileChangedWithinTheTrustWindowIsReadAtEverySearch)
{
    // Written a moment ago, well within a window of a day (the default's
    // seconds would make the test depend on how fast the machine is).
    search::SearchIndex index(f.folder());
    // 86,400,000 milliseconds, which still fits a 32-bit int.
    index.setSettleMs(24 * 3600 * 1000);
    // The first search of a new index has to read in any case; it is the second and third that
    // show the copy is not relied on.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ids(index.find(SearchQuery::parse(QStringLiteral("radu")))), std::vector<qint64>{2});
        EXPECT_TRUE(index.lastFindRead()) << "search " << i;
    }
}

} // namespace
