// The lists of legal terms over a data folder, in the program and from
// prm2-tool terms, against rows the fixture placed in each list.
#include "admin/TermSettingsFile.h"
#include "requests/TermLists.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"
#include "support/TableRows.h"
#include "support/TermFolder.h"
#include "database/Schema.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/Query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <tuple>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code;
    QString out, err;
};

const QDate kToday(2026, 6, 15);
const QStringList kLists = {"depasite", "scadente", "expira", "neincepute", "lucrari_depasite"};

QString csvLine(const ExpectedTermRow& r)
{
    return QStringList{r.list,
                       QString::number(r.idcerere),
                       QString::number(r.nrcere),
                       r.tipcere,
                       r.datacere.toString("dd.MM.yyyy"),
                       r.term.toString("dd.MM.yyyy"),
                       QString::number(r.daysLeft)}
        .join(QLatin1Char(','));
}

struct TermListsTest : ::testing::Test {
    Sandbox box;
    QVector<ExpectedTermRow> expected;
    void SetUp() override { expected = TermFolder::fill(box.program(), kToday); }
    QString data() { return box.program().folders().dataInUse; }

    // `today`: the day the environment sets (PERMITRA_TODAY), none when empty.
    ToolRun tool(const QStringList& args, const QString& today = {})
    {
        QProcess p;
        QProcessEnvironment env = box.environment();
        env.remove(QStringLiteral("PERMITRA_TODAY"));
        if (!today.isEmpty())
            env.insert(QStringLiteral("PERMITRA_TODAY"), today);
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"), QStringList{"terms"} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    int count(const QString& list) const
    {
        return int(std::count_if(expected.begin(), expected.end(), [&](const auto& r) { return r.list == list; }));
    }
};

} // namespace

TEST_F(TermListsTest, ListsTheRowsThatNeedAction)
{
    const TermLists lists = readTermLists(box.program(), terms::TermSettings{}, kToday);
    QStringList got;
    for (int l = 0; l < terms::kTermListCount; ++l) {
        const auto& rows = lists.lists[size_t(l)];
        EXPECT_EQ(int(rows.size()), count(kLists[l])) << kLists[l].toStdString();
        for (size_t i = 0; i < rows.size(); ++i) {
            const TermRow& r = rows[i];
            if (i > 0)
                EXPECT_LE(rows[i - 1].entry.term, r.entry.term) << "most urgent first";
            got << csvLine({kLists[l], r.idcerere, r.nrcere, r.tipcere, r.datacere, r.entry.term, r.entry.daysLeft});
        }
    }
    QStringList want;
    for (const ExpectedTermRow& r : expected)
        want << csvLine(r);
    got.sort();
    want.sort();
    EXPECT_EQ(got, want);
    // Certificates: the last day to ask an extension, 15 days before.
    for (const TermRow& r : lists.of(terms::TermList::Expiring))
        EXPECT_EQ(r.entry.extensionBy, r.entry.term.addDays(-15));

    EXPECT_EQ(
        termSummary(lists, terms::TermSettings{}),
        QStringLiteral("%1 cereri depasite \u00b7 %2 acte expira in 30 de zile \u00b7 %3 lucrari neincepute \u00b7 "
                       "1 lucrare depasita")
            .arg(TermFolder::kLate)
            .arg(TermFolder::kExpiring)
            .arg(TermFolder::kNotStarted));
    EXPECT_EQ(termSummary(TermLists{}, terms::TermSettings{}), QString()) << "nothing when all are zero";
}

TEST_F(TermListsTest, ToolPrintsTheListsAsCsv)
{
    const ToolRun r = tool({"--data", data(), "--today", kToday.toString("dd.MM.yyyy"), "--csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("lista,idcerere,nrcere,tip,data,termen,zile"));
    QStringList want;
    for (const ExpectedTermRow& e : expected)
        want << csvLine(e);
    QStringList sorted = lines;
    sorted.sort();
    want.sort();
    EXPECT_EQ(sorted, want);
    // Grouped by list, in the order the lists are named.
    int lastList = 0;
    for (const QString& line : lines) {
        const int list = int(kLists.indexOf(line.section(QLatin1Char(','), 0, 0)));
        EXPECT_GE(list, lastList) << line.toStdString();
        lastList = list;
    }

    const ToolRun plain = tool({"--data", data(), "--today", kToday.toString("dd.MM.yyyy")});
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Cereri depasite (depasite): %1").arg(TermFolder::kLate)));
    EXPECT_TRUE(plain.out.contains(QStringLiteral("prelungire pana la ")));
}

TEST_F(TermListsTest, ToolCountsWithTheFoldersSettings)
{
    const Settings& settings = box.program().settings();
    auto lists = [&] {
        const ToolRun r = tool({"--data", data(), "--today", kToday.toString("dd.MM.yyyy"), "--csv"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QMap<QString, int> n;
        for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
            ++n[line.section(QLatin1Char(','), 0, 0)];
        return n;
    };
    // 20 days for a certificate: the ones 16 to 19 days old are in term,
    // those with 3 days or less left are due.
    settings.writeSetting("TERMENE", "TERMENCU", "20");
    QMap<QString, int> n = lists();
    EXPECT_EQ(n.value("depasite"), 0);
    EXPECT_EQ(n.value("scadente"), TermFolder::kDue + 3);
    EXPECT_EQ(readTermSettings(settings).certificateDays, 20);

    // What the administrator could not have typed reads as the default.
    for (const char* bad : {"abc", "-3", "99999999", "0", "1.5"}) {
        settings.writeSetting("TERMENE", "TERMENCU", bad);
        EXPECT_EQ(readTermSettings(settings), terms::TermSettings{}) << bad;
    }
    n = lists();
    EXPECT_EQ(n.value("depasite"), TermFolder::kLate);
    EXPECT_EQ(n.value("scadente"), TermFolder::kDue);

    terms::TermSettings changed;
    changed.permitDays = 45;
    changed.workingDays = true;
    changed.dueWithinDays = 7;
    writeTermSettings(settings, changed);
    EXPECT_EQ(readTermSettings(settings), changed);
}

TEST_F(TermListsTest, ToolRefusesBadArguments)
{
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{}, 2, "usage: prm2-tool terms"},
        {{"--data"}, 2, "unexpected argument '--data'"},
        {{"--data", data(), "--today", "31.02.2026"}, 2, "'31.02.2026' is no date"},
        {{"--data", data(), "--today", "2026-06-15"}, 2, "is no date"},
        {{"--data", data(), "--fast"}, 2, "unexpected argument '--fast'"},
        {{"--data", box.path("nowhere")}, 1, "nu exista"},
        {{"--data", box.root()}, 1, "lipseste Cereri.dbf"},
    };
    for (const Case& c : cases) {
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Without --today the tool counts on the day the environment sets, as the
// program does; a day it cannot read is refused rather than replaced.
TEST_F(TermListsTest, ToolTakesTodayFromTheEnvironment)
{
    const QString day = kToday.toString("dd.MM.yyyy");
    const ToolRun asked = tool({"--data", data(), "--today", day, "--csv"});
    ASSERT_EQ(asked.code, 0) << asked.err.toStdString();
    const ToolRun set = tool({"--data", data(), "--csv"}, day);
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, asked.out);
    const ToolRun later = tool({"--data", data(), "--csv"}, kToday.addDays(1).toString("dd.MM.yyyy"));
    EXPECT_NE(later.out, asked.out) << "a day later, every figure moves";

    const ToolRun bad = tool({"--data", data(), "--csv"}, QStringLiteral("2026-06-15"));
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("PERMITRA_TODAY=2026-06-15 nu este o data zz.ll.aaaa."))) << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty());
    const ToolRun overridden = tool({"--data", data(), "--today", day, "--csv"}, QStringLiteral("2026-06-15"));
    EXPECT_EQ(overridden.code, 0);
    EXPECT_EQ(overridden.out, asked.out) << "--today stands before the environment";
}

// The strip's reader answers again from what it read while the three tables
// stand as they were, and reads them again once any of them changed; a
// table changed too lately to be told apart from a second change is never
// kept.
TEST_F(TermListsTest, KeptListsAnswerOnlyWhileTheTablesStand)
{
    const QString cereri = tableFile(box.program(), QStringLiteral("Cereri"));
    // Times set back, so the change below moves them whatever the clock's tick.
    for (const QString& t : {QStringLiteral("Cereri"), QStringLiteral("Urb"), QStringLiteral("Aut")}) {
        QFile f(tableFile(box.program(), t));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    db::Engine engine;
    TermListReader reader;
    reader.setSettleMs(0);
    const terms::TermSettings settings;
    const TermLists first = reader.read(data(), engine, settings, kToday);
    EXPECT_TRUE(reader.lastReadTables());
    EXPECT_EQ(first.count(terms::TermList::Late), TermFolder::kLate);
    const TermLists again = reader.read(data(), engine, settings, kToday);
    EXPECT_FALSE(reader.lastReadTables());
    EXPECT_EQ(termSummary(again, settings), termSummary(first, settings));
    // Another day on the same tables: the kept requests, judged anew.
    EXPECT_NE(termSummary(reader.read(data(), engine, settings, kToday.addDays(40)), settings),
              termSummary(first, settings));
    EXPECT_FALSE(reader.lastReadTables());

    const qint64 late = first.of(terms::TermList::Late).front().idcerere;
    db::Query change;
    change.sql << QStringLiteral("UPDATE ") + quotedTable(cereri) + QStringLiteral(" SET STATUT = \"respinsa\"")
               << QStringLiteral("WHERE IDCERERE = ?");
    change.params << late;
    ASSERT_EQ(change.exec(), 1);
    const TermLists changed = reader.read(data(), engine, settings, kToday);
    EXPECT_TRUE(reader.lastReadTables());
    EXPECT_EQ(changed.count(terms::TermList::Late), TermFolder::kLate - 1);

    TermListReader wary;
    wary.setSettleMs(3600 * 1000);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(wary.read(data(), engine, settings, kToday).count(terms::TermList::Late), TermFolder::kLate - 1);
        EXPECT_TRUE(wary.lastReadTables()) << "tables changed within the hour are read every time";
    }
}

namespace {

// Rows into a table file in the order given, a few hundred a statement.
void insertRows(const QString& file, const QString& fields, const std::vector<QVariantList>& rows)
{
    for (size_t at = 0; at < rows.size(); at += 300) {
        db::Query q;
        q.sql << QStringLiteral("INSERT INTO ") + quotedTable(file) + QStringLiteral(" (") + fields + QStringLiteral(") VALUES");
        QStringList tuples;
        for (size_t i = at; i < std::min(rows.size(), at + 300); ++i) {
            tuples << QStringLiteral("(") + QStringList(rows[i].size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
            q.params += rows[i];
        }
        q.sql << tuples.join(QLatin1Char(','));
        q.exec();
    }
}

} // namespace

// Enough requests for their rows to be shared out to several cores, with
// what only a pass in row order settles: URB and AUT rows out of step in
// places, a request with two URB rows (the later one counts), rows of no
// request, many equal terms and numbers across the shares. The lists are
// those of one request at a time through the rule, in the order of the
// request rows where terms, numbers and ids are all equal.
TEST(TermListsOfManyRequests, AreThoseOfOneRequestAtATime)
{
    Sandbox box;
    Program& program = box.program();
    QDir().mkpath(program.folders().dataInUse);
    createMissingTables(program);
    const QString cereri = tableFile(program, QStringLiteral("Cereri"));
    const QString urb = tableFile(program, QStringLiteral("Urb"));
    const QString aut = tableFile(program, QStringLiteral("Aut"));
    const QString types[] = {QStringLiteral("Certificat de urbanism"), QStringLiteral("Autorizatie de construire"),
                             QStringLiteral("Autorizatie de desfiintare"), QStringLiteral("Altceva")};
    const QString states[] = {QStringLiteral("in lucru"), QStringLiteral("aprobata"), QStringLiteral("respinsa")};
    constexpr int kRequests = 9000;
    struct Urb {
        qint64 id;
        QDate datacert;
    };
    struct Aut {
        qint64 id;
        QDate dataaut;
        int durata, ilnr;
        QDate ildata;
        int pvrnr;
    };
    std::vector<terms::RequestDates> dates(kRequests + 1);
    std::vector<qint64> nrcere(kRequests + 1);
    std::vector<Urb> urbRows;
    std::vector<Aut> autRows;
    std::vector<QVariantList> cereriRows, values;
    for (int i = 1; i <= kRequests; ++i) {
        terms::RequestDates& d = dates[size_t(i)];
        d.tipcere = types[i % 4];
        d.statut = states[(i / 4) % 3];
        d.datacere = kToday.addDays(-(i % 45));
        d.valab = i % 7 ? 12 : 0;
        nrcere[size_t(i)] = i % 50;
        urbRows.push_back({i, kToday.addMonths(-12).addDays(i % 40)});
        autRows.push_back({i, kToday.addMonths(-12).addDays(-(i % 20)), 12, i % 3 ? 0 : 5,
                           kToday.addMonths(-13).addDays(i % 60), i % 9 ? 0 : 2});
        cereriRows.push_back({i, nrcere[size_t(i)], d.datacere, d.tipcere, d.statut, d.valab});
    }
    insertRows(cereri, QStringLiteral("IDCERERE, NRCERE, DATACERE, TIPCERE, STATUT, VALAB"), cereriRows);
    // Out of step: neighbours swapped here and there, a run reversed.
    for (size_t i = 5; i + 1 < urbRows.size(); i += 97)
        std::swap(urbRows[i], urbRows[i + 1]);
    std::reverse(autRows.begin() + 4000, autRows.begin() + 4600);
    // An early row of an approved certificate out of its place, expiring; the
    // request's own row, later and in step, does not expire within 30 days.
    urbRows.push_back(urbRows[200]);
    urbRows[200] = {7996, kToday.addMonths(-12).addDays(3)};
    // A second URB row for some requests (the later one counts) and rows of no request.
    for (int i = 3; i <= kRequests; i += 251)
        urbRows.push_back({i, kToday.addMonths(-12).addDays(5)});
    urbRows.push_back({kRequests + 7, kToday.addMonths(-12)});
    autRows.push_back({kRequests + 9, kToday.addMonths(-12), 12, 0, {}, 0});
    for (const Urb& u : urbRows) {
        values.push_back({u.id, dateOrNull(u.datacert)});
        if (u.id <= kRequests)
            dates[size_t(u.id)].datacert = u.datacert;
    }
    insertRows(urb, QStringLiteral("IDCERERE, DATACERT"), values);
    values.clear();
    for (const Aut& a : autRows)
        values.push_back({a.id, dateOrNull(a.dataaut), a.durata, a.ilnr, dateOrNull(a.ildata), a.pvrnr});
    insertRows(aut, QStringLiteral("IDCERERE, DATAAUT, DURATA, ILNR, ILDATA, PVRNR"), values);
    for (const Aut& a : autRows) {
        if (a.id > kRequests)
            continue;
        terms::RequestDates& d = dates[size_t(a.id)];
        d.dataaut = a.dataaut;
        d.durata = a.durata;
        d.ilnr = a.ilnr;
        d.ildata = a.ildata;
        d.pvrnr = a.pvrnr;
    }

    const terms::TermSettings settings;
    std::array<std::vector<TermRow>, terms::kTermListCount> want;
    for (int i = 1; i <= kRequests; ++i) {
        const terms::RequestDates& d = dates[size_t(i)];
        const terms::Standing s = terms::standing(d, settings, kToday);
        for (int e = 0; e < s.count; ++e)
            want[size_t(s.entries[e].list)].push_back(TermRow{i, nrcere[size_t(i)], d.tipcere, d.datacere, s.entries[e]});
    }
    const TermLists got = readTermLists(program, settings, kToday);
    for (size_t l = 0; l < want.size(); ++l) {
        std::stable_sort(want[l].begin(), want[l].end(), [](const TermRow& a, const TermRow& b) {
            return std::tie(a.entry.term, a.nrcere, a.idcerere) < std::tie(b.entry.term, b.nrcere, b.idcerere);
        });
        EXPECT_FALSE(want[l].empty()) << kLists[int(l)].toStdString();
        ASSERT_EQ(got.lists[l].size(), want[l].size()) << kLists[int(l)].toStdString();
        for (size_t r = 0; r < want[l].size(); ++r) {
            const TermRow& a = got.lists[l][r];
            const TermRow& b = want[l][r];
            ASSERT_TRUE(a.idcerere == b.idcerere && a.nrcere == b.nrcere && a.tipcere == b.tipcere
                        && a.datacere == b.datacere && a.entry.term == b.entry.term
                        && a.entry.daysLeft == b.entry.daysLeft && a.entry.extensionBy == b.entry.extensionBy)
                << kLists[int(l)].toStdString() << " row " << r << ": request " << a.idcerere << ", wanted " << b.idcerere;
        }
    }
}

// The same office on a server: --data takes its address, --shared its shared
// folder, whose settings count as the folder's do; without --shared the
// defaults count. A server or database that cannot serve is named.
TEST_F(TermListsTest, ToolListsAnOfficeOnAServerAsOnItsFolder)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase(QStringLiteral("terms"));
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    Sandbox office;
    const QString shared = office.program().folders().dataInUse;
    office.program().engine().connectServer(address, shared);
    TermFolder::fill(office.program(), kToday);
    EXPECT_TRUE(QDir(shared).entryList({QStringLiteral("*.dbf")}, QDir::Files).isEmpty());
    const QStringList day{"--today", kToday.toString("dd.MM.yyyy"), "--csv"};

    const ToolRun folderDefaults = tool(QStringList{"--data", data()} + day);
    ASSERT_EQ(folderDefaults.code, 0) << folderDefaults.err.toStdString();
    const ToolRun serverDefaults = tool(QStringList{"--data", address} + day);
    ASSERT_EQ(serverDefaults.code, 0) << serverDefaults.err.toStdString();
    EXPECT_EQ(serverDefaults.out, folderDefaults.out);

    for (const Settings* s : {&box.program().settings(), &office.program().settings()})
        s->writeSetting("TERMENE", "TERMENCU", "20");
    const ToolRun folderSet = tool(QStringList{"--data", data()} + day);
    const ToolRun serverSet = tool(QStringList{"--data", address, "--shared", shared} + day);
    ASSERT_EQ(serverSet.code, 0) << serverSet.err.toStdString();
    EXPECT_EQ(serverSet.out, folderSet.out);
    EXPECT_NE(serverSet.out, serverDefaults.out) << "the shared folder's term counts";

    struct Case {
        QStringList args;
        QString says;
    };
    const QString empty = pg->freshDatabase(QStringLiteral("terms_empty"));
    const Case cases[] = {
        {{"--data", "postgresql://permitra@127.0.0.1:1/office?connect_timeout=5"}, "127.0.0.1:1/office"},
        {{"--data", empty}, "nu are tabela CERERI"},
        {{"--data", address, "--shared", box.path("nowhere")}, "folderul comun"},
        {{"--data", "postgresql://u:secret@127.0.0.1/x"}, "parola nu se scrie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = tool(c.args + day);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("secret")));
        EXPECT_TRUE(r.out.isEmpty());
    }
}
