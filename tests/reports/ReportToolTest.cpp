// prm2-tool report and history: the program's own reports from a script.
#include "ReportFolder.h"
#include "database/ChangeLog.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/ReplacingFile.h"
#include "reports/HistoryExport.h"
#include "reports/PeriodReport.h"
#include "reports/TemplateExporter.h"
#include "support/PgServer.h"
#include "support/XlsInterop.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// How one run of the tool ended: its exit code and both output streams, decoded as UTF-8.
struct ToolRun { int code; QString out, err; };

// Each test gets a new sandbox holding the fixture requests. The program inside the test and the
// tool started as a separate process work on the same data folder, which is what lets their
// results be compared.
struct ReportTool : ::testing::Test {
    Sandbox box;
    QString data() { return box.program().folders().dataInUse; }

    void SetUp() override
    {
        reportfolder::prepare(box.program());
        reportfolder::addFixtureRequests(box.program());
    }
    // Runs the tool in the sandbox's environment and blocks until it ends, for at most 60 seconds.
    // A failed start or a timeout is recorded by EXPECT_TRUE, since ASSERT_TRUE cannot be used in
    // a function that returns a value; the caller still gets a result.
    ToolRun tool(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(box.environment());
        p.start(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/prm2-tool"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

} // namespace

// Each case states the same report twice, as command-line arguments and as a PeriodReportRequest.
// The tool writes one sheet, PeriodReport the other, and the two are compared by their cells, not
// by the bytes of the files.
TEST_F(ReportTool, WritesTheSameCellsAsTheProgram)
{
    struct Case { QStringList args; PeriodReportRequest request; };
    PeriodReportRequest ac;
    ac.scope = QStringLiteral("AC");
    ac.from = QDate(2017, 3, 1);
    ac.to = QDate(2017, 3, 31);
    // A copy of ac, so it keeps the default order, while the command line for this case spells out
    // "--order data".
    PeriodReportRequest cu = ac;
    cu.scope = QStringLiteral("CU");
    PeriodReportRequest filtered = ac;
    filtered.order = ReportOrder::ByNumber;
    filtered.scopt = QStringLiteral("extindere");
    filtered.subsemn = QStringLiteral("POPESCU ION");
    const Case cases[] = {
        {{"AC", "--from", "01.03.2017", "--to", "31.03.2017"}, ac},
        {{"CU", "--from", "01.03.2017", "--to", "31.03.2017", "--order", "data"}, cu},
        {{"AC", "--from", "01.03.2017", "--to", "31.03.2017", "--order", "numar", "--scop", "extindere", "--beneficiar",
          "POPESCU ION"},
         filtered},
    };
    // Numbers the outputs raport0.xls to raport2.xls, so no case can pass on a file written by an
    // earlier one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const QString out = box.path(QStringLiteral("raport%1.xls").arg(n++));
        const ToolRun r = tool(QStringList{"report"} + c.args + QStringList{"--data", data(), "--out", out});
        // Fatal, because without a sheet the comparison below would mean nothing.
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // On success the tool prints the path of the sheet and nothing else.
        EXPECT_EQ(r.out.trimmed(), out);

        TemplateExporter exporter(box.program());
        const QString fromProgram =
            PeriodReport(box.program(), ProgressPort::none(), exporter, readTownHall(box.program().settings()))
                .produce(c.request);
        const QStringList expected = xlsinterop::cells(fromProgram);
        // Guards against two empty readings, which would also compare equal.
        EXPECT_GT(expected.size(), 20);
        EXPECT_EQ(xlsinterop::cells(out), expected);
    }
    // Nothing opened, and the temporary tables stayed in the tool's own folder.
    EXPECT_EQ(box.shell.opened.size(), 3);   // the program's three reports only
    EXPECT_TRUE(QDir(box.path(QStringLiteral("cache/Permitra/temp"))).entryList({"*.dbf"}, QDir::Files).isEmpty());
}

// Adds requests 30 to 34 to the fixture, runs both reports and compares the numbered rows with a
// full list. An act wrongly included fails the test just as a missing or misplaced one does.
TEST_F(ReportTool, ListsExactlyTheIssuedActsWithTheirNumbersAsWritten)
{
    // Requests registered in the period but not issued yet (the entry form
    // dates them on their day, with the number 0 or blank), and a permit
    // numbered with a letter.
    const QString ac = QStringLiteral("Autorizatie de construire");
    const QString cu = QStringLiteral("Certificat de urbanism");
    // Starts well past the fixture's ids, 1 to 8. The loops count on from here, so "12/B" falls to
    // id 32 and appears below as "CERERE 32".
    int id = 30;
    for (const QString& nraut : {QStringLiteral("0"), QString(), QStringLiteral("12/B")}) {
        reportfolder::Request r;
        r.id = id++;
        r.type = ac;
        r.subsemn = QStringLiteral("CERERE %1").arg(r.id);
        r.nraut = nraut;
        r.dataaut = QDate(2017, 3, 10);
        reportfolder::add(box.program(), r);
    }
    // Zero and null are different stored values, and both mean that no certificate has been
    // issued.
    for (const QVariant& nrcert : {QVariant(0), QVariant()}) {
        reportfolder::Request r;
        r.id = id++;
        r.type = cu;
        r.subsemn = QStringLiteral("CERERE %1").arg(r.id);
        r.nrcert = nrcert;
        r.datacert = QDate(2017, 3, 10);
        reportfolder::add(box.program(), r);
    }
    // first is the sheet row, counted from 1, where reading starts; it differs between the two
    // templates.
    struct Case {
        const char* scope;
        int first;
        QStringList rows;
    };
    // Each string joins the number and date cell with the applicant, so "12/B/10.03.2017" is
    // permit 12/B of 10 March. No order is given on the command line, and the permits come by
    // date: 7, 12, 12/B, 3. By number, permit 3 would lead. Permit 99 is absent because its
    // request is a certificate, and permit 4 because it is for a demolition.
    const Case cases[] = {
        {"AC",
         11,
         {"7/01.03.2017 POPESCU ION", "12/05.03.2017 POPESCU ION", "12/B/10.03.2017 CERERE 32",
          "3/20.03.2017 IONESCU ANA"}},
        {"CU", 10, {"12/05.03.2017 MARIN ELENA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        const QString out = box.path(QStringLiteral("emise%1.xls").arg(QLatin1String(c.scope)));
        const ToolRun r = tool({"report", QLatin1String(c.scope), "--data", data(), "--from", "01.03.2017", "--to",
                                "31.03.2017", "--out", out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Every numbered row, as LibreOffice reads the sheet: number and applicant.
        QStringList rows;
        for (const QString& line : reportfolder::libreOfficeRows(out, c.first, box.path(QStringLiteral("lo")))) {
            const QStringList cols = line.split(QLatin1Char(','));
            // Keeps lines whose first cell starts with a digit, which drops text rows and the
            // empty piece after the last line feed. The size and emptiness tests must come before
            // the indexing they protect.
            if (cols.size() > 3 && !cols[0].isEmpty() && cols[0].at(0).isDigit())
                rows << cols[2] + QLatin1Char(' ') + cols[3];
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// The codes separate two kinds of failure: 1 when the command was understood but the report could
// not be made, 2 when the command line itself is wrong. Each case also checks a part of the
// message on the error stream.
TEST_F(ReportTool, FailuresGiveTheProgramsMessagesAndExitCodeOne)
{
    const QString out = box.path(QStringLiteral("r.xls"));
    // Ends with --out, so cases that append it need no output of their own. The cases with a wrong
    // or badly written date spell out all their arguments instead.
    const QStringList period{"--from", "01.03.2017", "--to", "31.03.2017", "--out", out};
    struct Case { const char* name; QStringList args; int code; QString says; };
    const Case cases[] = {
        {"wrong period", QStringList{"report", "AC", "--data", data(), "--from", "31.03.2017", "--to", "01.03.2017", "--out", out}, 1,
         QStringLiteral("Intervalul ales este incorect!")},
        {"no data folder", QStringList{"report", "AC", "--data", box.path(QStringLiteral("nu"))} + period, 1,
         QStringLiteral("nu exista")},
        {"bad date", QStringList{"report", "AC", "--data", data(), "--from", "1.3.17", "--to", "31.03.2017", "--out", out}, 2,
         QStringLiteral("DD.MM.YYYY")},
        {"bad scope", QStringList{"report", "AD", "--data", data()} + period, 2, QStringLiteral("unexpected argument 'AD'")},
        {"bad order", QStringList{"report", "AC", "--data", data(), "--order", "nume"} + period, 2, QStringLiteral("--order")},
        {"history without --out", QStringList{"history", "--data", data()}, 2, QStringLiteral("usage")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // All the cases share this path, so a file left by any of them would be caught here.
        EXPECT_FALSE(QFile::exists(out));
    }

    // A missing template: the program's "Raport" message naming the file.
    const QString tpl = data() + QStringLiteral("/RaportCU.xls");
    // Only the copy in the data folder is removed. The one under PRM_BINARY_DIR remains, so the
    // failure below also shows that the tool does not fall back on it.
    QFile::remove(tpl);
    const ToolRun r = tool(QStringList{"report", "CU", "--data", data()} + period);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Raport: Lipseste modelul de raport ") + tpl + QLatin1Char('!'));
    EXPECT_FALSE(QFile::exists(out));
}

// Compares the tool's sheet with the program's own export of the same log, then checks single
// cells by value, since the comparison alone would miss a mistake that both share.
TEST_F(ReportTool, HistoryExportsTheLogNewestFirst)
{
    writeLog(box.program(), QStringLiteral("Pornire program"));
    // The quotation marks are there to show that they reach the cell unchanged.
    writeLog(box.program(), QStringLiteral("Adaugare Certificat de urbanism - POP \"ION\""));
    const QString out = box.path(QStringLiteral("istoric.xls"));
    const ToolRun r = tool({"history", "--data", data(), "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    TemplateExporter exporter(box.program());
    const QString fromProgram = exportHistory(box.program(), exporter);
    EXPECT_EQ(xlsinterop::cells(out), xlsinterop::cells(fromProgram));
    const QStringList cells = xlsinterop::cells(out);
    // Entries start in row 2, so the later of the two is in D2 and the earlier in D3.
    EXPECT_TRUE(cells.contains(QStringLiteral("D2=Adaugare Certificat de urbanism - POP \"ION\""))) << cells.join('\n').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("D3=Pornire program")));
    // The number follows the position in the sheet: row 3 holds the second entry from the top.
    EXPECT_TRUE(cells.contains(QStringLiteral("A3=#2")));
    // The expected day comes from the sandbox's clock, not from the system's, so the test does not
    // depend on when it runs.
    EXPECT_TRUE(cells.contains(QStringLiteral("B3=%1 (date)").arg(box.clock.at.date().toString(QStringLiteral("dd.MM.yyyy")))));
}

// An office on a server: --data takes its address and --shared the shared
// folder with its templates; the sheets are those of the same office on a
// folder, cell by cell.
TEST_F(ReportTool, ReportAndHistoryOfAnOfficeOnAServer)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase(QStringLiteral("report_tool"));
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    Sandbox office;
    const QString shared = office.program().folders().dataInUse;
    // Connected before prepare(), so that the tables are created in the database and the shared
    // folder receives just the templates. The check for *.dbf files further down confirms it.
    office.program().engine().connectServer(address, shared);
    // Log entries carry the time, so both offices need the same clock for their history sheets to
    // match.
    office.clock.at = box.clock.at;
    reportfolder::prepare(office.program());
    reportfolder::addFixtureRequests(office.program());
    // Both logs get the same entries in the same order, as the history sheets are compared cell by
    // cell.
    for (Sandbox* b : {&box, &office}) {
        writeLog(b->program(), QStringLiteral("Pornire program"));
        writeLog(b->program(), QStringLiteral("Adaugare Certificat de urbanism - POP \"ION\""));
    }
    EXPECT_TRUE(QDir(shared).entryList({QStringLiteral("*.dbf")}, QDir::Files).isEmpty());

    const QStringList period{"--from", "01.03.2017", "--to", "31.03.2017"};
    // The history first: each report the tool writes is logged at the time it runs.
    const QList<QStringList> commands{{"history"}, QStringList{"report", "AC"} + period,
                                      QStringList{"report", "CU"} + period};
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        // The two names are used again for each command, so every run replaces the sheet of the
        // one before.
        const QString fromFolder = box.path(QStringLiteral("folder.xls")), fromServer = box.path(QStringLiteral("server.xls"));
        const ToolRun f = tool(command + QStringList{"--data", data(), "--out", fromFolder});
        ASSERT_EQ(f.code, 0) << f.err.toStdString();
        const ToolRun s = tool(command + QStringList{"--data", address, "--shared", shared, "--out", fromServer});
        ASSERT_EQ(s.code, 0) << s.err.toStdString();
        const QStringList cells = xlsinterop::cells(fromFolder);
        // A low floor, enough to rule out a match between two sheets that are both empty.
        EXPECT_GT(cells.size(), 5);
        EXPECT_EQ(xlsinterop::cells(fromServer), cells);
    }
    // No shared folder, no templates: the program's message, nothing written.
    const QString out = box.path(QStringLiteral("none.xls"));
    const ToolRun r = tool(QStringList{"report", "AC"} + period + QStringList{"--data", address, "--out", out});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Lipseste modelul de raport"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// A log whose header claims ten million entries (a sparse file of a few
// kilobytes on disk) is more than a sheet holds: the export refuses it from
// the header, before reading an entry, and writes nothing.
TEST_F(ReportTool, HistoryOfALogClaimingMoreRowsThanASheetHoldsIsRefusedFromItsHeader)
{
    // One real entry makes the program create Log.dbf with a valid header, which is then altered
    // in place.
    writeLog(box.program(), QStringLiteral("Pornire program"));
    QFile log(data() + QStringLiteral("/Log.dbf"));
    ASSERT_TRUE(log.open(QIODevice::ReadWrite));
    const QByteArray head = log.read(12);
    // Both lengths are stored low byte first. The quint8 casts keep bytes of 0x80 and above from
    // turning negative; as an example, bytes 0x61 and 0x01 give 0x61 + 0x100 = 353.
    const qint64 headerLength = quint8(head[8]) | quint8(head[9]) << 8;
    const qint64 recordLength = quint8(head[10]) | quint8(head[11]) << 8;
    const quint32 rows = 10000000;
    // The record count takes four bytes at offset 4, also low byte first: 10000000 is 0x00989680,
    // written as 80 96 98 00.
    QByteArray count(4, '\0');
    for (int i = 0; i < 4; ++i)
        count[i] = char(rows >> (8 * i));
    ASSERT_TRUE(log.seek(4) && log.write(count) == 4);
    // Makes the file as long as its header claims: the header, ten million records and one closing
    // byte. Size and count then agree, so the file does not look cut short.
    ASSERT_TRUE(log.resize(headerLength + qint64(rows) * recordLength + 1));
    // Closed before the tool starts, so that nothing written here is still waiting in this
    // process's buffer.
    log.close();

    const QString out = box.path(QStringLiteral("istoric.xls"));
    const ToolRun r = tool({"history", "--data", data(), "--out", out});
    EXPECT_EQ(r.code, 1);
    // The message must give both the claimed count and the name of the log.
    EXPECT_TRUE(r.err.contains(QStringLiteral("10000000")) && r.err.contains(QStringLiteral("Log.dbf"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// Tries each command that writes a sheet on each kind of unsuitable output, then checks that all
// of them are still what they were. The second half runs the same commands on a regular file,
// where they must succeed.
TEST_F(ReportTool, AnOutputThatIsNotARegularFileIsRefusedAndLeftAsItWas)
{
    const QString csv = box.path(QStringLiteral("rows.csv"));
    Sandbox::writeFile(csv, "NR,SUBSEMN\n12/05.03.2017,POP ION\n");
    const QString tpl = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/payloads/RaportCU.xls");
    const QString fifo = box.path(QStringLiteral("pipe.xls"));
    // Opening a pipe for writing normally waits for a reader, and there is none here. A tool that
    // opened it before checking would hang until the timeout in tool().
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString report = box.path(QStringLiteral("raport.xls"));
    // Known text in the link's target, so that a write through the link would show.
    Sandbox::writeFile(report, "earlier report");
    const QString link = box.path(QStringLiteral("link.xls"));
    ASSERT_TRUE(QFile::link(report, link));
    const QString folder = box.path(QStringLiteral("folder.xls"));
    QDir().mkpath(folder);

    QStringList outs{fifo, link, folder};
    // Linux has this device and other systems may not. It can be opened, but every write to it
    // fails for lack of space.
    if (QFileInfo(QStringLiteral("/dev/full")).exists())
        outs << QStringLiteral("/dev/full");
    // Each command ends with a bare "--out", so the loops complete it by appending a path.
    const QList<QStringList> commands{
        {"report", "AC", "--data", data(), "--from", "01.03.2017", "--to", "31.03.2017", "--out"},
        {"history", "--data", data(), "--out"},
        {"export-xls", "--template", tpl, "--rows", csv, "--out"},
    };
    for (const QStringList& command : commands) {
        for (const QString& out : outs) {
            SCOPED_TRACE((command.first() + QLatin1Char(' ') + out).toStdString());
            const ToolRun r = tool(command + QStringList{out});
            EXPECT_EQ(r.code, 1);
            // The message has to name the output that was refused.
            EXPECT_TRUE(r.err.contains(out)) << r.err.toStdString();
        }
    }
    EXPECT_EQ(os::pathKind(fifo), os::PathKind::Other);
    // The link must neither be replaced by a file nor followed: it still points to the report, and
    // the report still holds its earlier text.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), report);
    EXPECT_EQ(Sandbox::readFile(report), "earlier report");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Would catch a device replaced by an ordinary file, which a run with enough rights could do.
    if (outs.contains(QStringLiteral("/dev/full")))
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());

    // A regular file is replaced whole, through a fresh file beside it.
    for (const QStringList& command : commands) {
        // All three commands write to the same path, so the first replaces the earlier text and
        // the others replace the sheet before them.
        SCOPED_TRACE(command.first().toStdString());
        const ToolRun r = tool(command + QStringList{report});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(Sandbox::readFile(report).startsWith("\xD0\xCF\x11\xE0"));
    }
    // Names that start with a dot are hidden on Unix, and without QDir::Hidden the list would be
    // empty even if temporary files had been left behind.
    const QStringList left =
        QDir(box.path(QString())).entryList(QStringList{QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}
