// Workstations that write requests at the same time, and one that is killed
// at any system call while it adds, changes or deletes a request: every
// request stays as it was or as it was meant to be, read by the engine and by
// another program (dbfread).
#include "requests/RequestStore.h"

#include "StoreFixture.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/os/Failure.h"
#include "platform/os/SystemClock.h"
#include "startup/Program.h"
#include "support/PgServer.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A Program on a data folder as the child process sees it.
struct Workstation {
    explicit Workstation(const QString& data)
    {
        os::ProgramFolders f;
        f.dataInUse = f.localData = data;
        f.programFolder = QFileInfo(data).absolutePath();
        f.windowsFolder = f.programFolder + "/config";
        Ports ports;
        ports.clock = &clock;
        program = std::make_unique<Program>(f, ports);
        program->currentUser = "ELENA";
    }
    os::SystemClock clock;
    std::unique_ptr<Program> program;
};

const char* const kTables[] = {"Cereri", "Aut", "Urb", "Regim", "Log"};

// The folder as the engine reads it: every row of every table (the log's
// date and time aside), the request files, and what else lies there.
QStringList engineState(const QString& data)
{
    Workstation w(data);
    QStringList out;
    for (const char* t : kTables) {
        db::Query q;
        q.sql << "SELECT * FROM " + quotedTable(tableFile(*w.program, t));
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (const QString& f : q.fieldNames())
                if (f != "DATAL" && f != "ORA")
                    cells << q.fieldByName(f).asString();
            out << QString(t) + ": " + cells.join('|');
        }
    }
    for (const char* f : {"1.rtf", "2.rtf", "scans/2.pdf"})
        out << QString(f) + " = " + QString::fromLatin1(Sandbox::readFile(data + "/" + f));
    QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext()) {
        const QString n = QDir(data).relativeFilePath(it.next());
        if ((n != ".prm-group.undo" || QFileInfo(data + "/" + n).size() > 0) && !n.endsWith(".rtf") && !n.endsWith(".pdf") && !n.endsWith(".dbf", Qt::CaseInsensitive)
            && !n.startsWith("PRM2.ini"))
            names << n;
    }
    names.sort();
    out << "other files: " + names.join(' ');
    return out;
}

// The same tables through dbfread, for several folders at once: folder -> rows.
QMap<QString, QString> dbfreadStates(const QStringList& folders)
{
    const char* script = R"PY(
import json, os, sys
from dbfread import DBF
out = {}
for folder in sys.argv[1:]:
    names = {n.lower(): n for n in os.listdir(folder)}
    rows = []
    for t in ("cereri", "aut", "urb", "regim", "log"):
        for rec in DBF(os.path.join(folder, names[t + ".dbf"]), encoding="cp1250", char_decode_errors="strict"):
            rows.append(t + ": " + "|".join("" if v is None else str(v) for k, v in rec.items() if k not in ("DATAL", "ORA")))
    out[folder] = "\n".join(rows)
print(json.dumps(out))
)PY";
    QProcess py;
    py.start("/usr/bin/python3", QStringList{"-c", script} + folders);
    EXPECT_TRUE(py.waitForFinished(120000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    QMap<QString, QString> states;
    for (auto it = o.begin(); it != o.end(); ++it)
        states.insert(it.key(), it.value().toString());
    return states;
}

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        Sandbox::writeFile(to + "/" + QDir(from).relativeFilePath(f), Sandbox::readFile(f));
    }
}

// Requests 1 and 2 with their documents, request 2 with its scanned file.
void makeFixture(const QString& data)
{
    QDir().mkpath(data + "/scans");
    Workstation w(data);
    createMissingTables(*w.program);
    requests::RequestStore store(*w.program);
    store.add(storefixture::request(1), storefixture::officials());
    store.add(storefixture::request(2), storefixture::officials());
    db::Query q;
    q.sql << "UPDATE " + quotedTable(tableFile(*w.program, "Cereri")) << "SET FISIER=\"2.pdf\" WHERE IDCERERE=2";
    q.exec();
    Sandbox::writeFile(data + "/1.rtf", "{\\rtf1 cererea 1}");
    Sandbox::writeFile(data + "/2.rtf", "{\\rtf1 cererea 2}");
    Sandbox::writeFile(data + "/scans/2.pdf", "%PDF scan 2");
}

// The scans folder is an absolute path: each copy points at its own.
void pointScansAt(const QString& data)
{
    Workstation w(data);
    w.program->settings().writeLocalSetting("CONST", "CALESCANARI", data + "/scans");
}

struct ChildRun {
    bool finished = false;
    bool killed = false;   // strace ends itself with the signal its tracee got
    int exitCode = 0;
    QString err;
};

ChildRun runChild(const QStringList& prefix, const QString& op, const QString& data)
{
    QProcess p;
    QStringList args = prefix;
    args << STORE_CHILD << op << data;
    const QString program = args.takeFirst();
    if (!prefix.isEmpty()) {
        // The leak checker of a sanitizer build cannot work under a tracer.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    ChildRun r;
    r.finished = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

bool straceWorks()
{
    if (!QFile::exists("/usr/bin/strace"))
        return false;
    QProcess p;
    p.start("/usr/bin/strace", {"-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:signal=SIGKILL:when=1",
                                "/bin/echo", "x"});
    p.waitForFinished(10000);
    return p.exitStatus() == QProcess::CrashExit;
}

} // namespace

TEST(StoreProcess, AWorkstationKilledAtAnySystemCallLeavesEachRequestOldOrNew)
{
    ASSERT_TRUE(straceWorks()) << "strace must be able to trace (scripts/install-deps installs it)";
    Sandbox s;
    const QString fixture = s.path("fixture/data");
    makeFixture(fixture);
    const QStringList before = engineState(fixture);

    QStringList dbfFolders;
    QMap<QString, QString> expectedDbf;   // folder -> "before" or "after" folder
    int killed = 0;
    for (const char* op : {"add", "change", "remove"}) {
        SCOPED_TRACE(op);
        const QString done = s.path(QString("done-%1/data").arg(op));
        copyFolder(fixture, done);
        pointScansAt(done);
        const ChildRun full = runChild({}, op, done);
        ASSERT_TRUE(full.finished) << full.err.toStdString();
        QStringList after = engineState(done);
        // The change and the delete point the scans at their own copy: the
        // setting is not part of the request.
        ASSERT_NE(after, before);
        dbfFolders << done;

        for (const char* call : {"pwrite64", "write", "fdatasync", "ftruncate", "rename", "unlink"}) {
            for (int n = 1; n < 400; ++n) {
                SCOPED_TRACE(QString("%1 #%2").arg(call).arg(n).toStdString());
                const QString data = s.path(QString("kill-%1-%2-%3/data").arg(op, call).arg(n));
                copyFolder(fixture, data);
                pointScansAt(data);
                const ChildRun run = runChild({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", QString("trace=%1").arg(call),
                                          "-e", QString("inject=%1:signal=SIGKILL:when=%2").arg(call).arg(n)},
                                         op, data);
                const QStringList state = engineState(data);   // the next opener: rolls back
                if (run.finished) {
                    EXPECT_EQ(state, after) << "not killed: the operation is whole";
                    QDir(QFileInfo(data).absolutePath()).removeRecursively();
                    break;
                }
                ASSERT_TRUE(run.killed) << run.exitCode << " " << run.err.toStdString();
                ++killed;
                const bool old = state == before;
                const bool whole = state == after;
                EXPECT_TRUE(old || whole) << "mixed:\n" << state.join('\n').toStdString();
                dbfFolders << data;
                expectedDbf.insert(data, whole ? done : fixture);
            }
        }
    }
    EXPECT_GT(killed, 50);
    RecordProperty("kills", killed);
    // Another program reading the files after the next opener sees the same.
    dbfFolders << fixture;
    const QMap<QString, QString> dbf = dbfreadStates(dbfFolders);
    for (auto it = expectedDbf.begin(); it != expectedDbf.end(); ++it)
        EXPECT_EQ(dbf.value(it.key()), dbf.value(it.value())) << it.key().toStdString();
}

TEST(StoreProcess, TwoWorkstationsAddingAtOnceGetDistinctIds)
{
    Sandbox s;
    const QString data = s.path("shared/data");
    QDir().mkpath(data);
    {
        Workstation w(data);
        createMissingTables(*w.program);
    }
    QProcess one, two;
    for (QProcess* p : {&one, &two})
        p->start(STORE_CHILD, {"add-many", data, "25"});
    for (QProcess* p : {&one, &two}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    Workstation w(data);
    requests::RequestStore store(*w.program);
    db::Query q;
    q.sql << "SELECT IDCERERE FROM " + quotedTable(tableFile(*w.program, "Cereri"));
    q.open();
    QSet<qint64> ids;
    for (; !q.eof(); q.next())
        ids.insert(q.fieldByName("IDCERERE").asInteger());
    EXPECT_EQ(q.recordCount(), 50);
    EXPECT_EQ(ids.size(), 50) << "an IDCERERE was drawn twice";
    for (qint64 id : ids) {
        const auto r = store.load(id);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->hasAut && r->hasUrb) << id;
        EXPECT_TRUE(r->regime.value("REGTEH").startsWith("tehnic ")) << id;
    }
}

namespace {

// A workstation of an office whose tables are on the server: a folder of its
// own, so that only the server keeps the workstations apart.
struct ServerWorkstation : Workstation {
    ServerWorkstation(const QString& data, const QString& address) : Workstation(data)
    {
        QDir().mkpath(data);
        program->engine().connectServer(address, data);
    }
};

// Every row of the office's tables on the server, the log's time aside.
QStringList serverState(const QString& data, const QString& address)
{
    ServerWorkstation w(data, address);
    QStringList out;
    for (const char* t : kTables) {
        db::Query q(w.program->engine());
        q.sql << "SELECT * FROM " + quotedTable(tableFile(*w.program, t))
              << (QString(t) == "Log" ? "ORDER BY IDLOG" : QString(t) == "Regim" ? "ORDER BY IDCERERE, DENUM, NRLINIE" : "ORDER BY IDCERERE");
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (const QString& f : q.fieldNames())
                if (f.toUpper() != "ORA")
                    cells << q.fieldByName(f).asString();
            out << QString(t) + ": " + cells.join('|');
        }
    }
    return out;
}

} // namespace

TEST(StoreProcess, EightWorkstationsOnOneServerLoseNothingAndRepeatNoId)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase("eight");
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    Sandbox s;
    {
        ServerWorkstation w(s.path("ws0/data"), address);
        createMissingTables(*w.program);
    }
    constexpr int kStations = 8, kEach = 5;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kStations; ++i) {
        const QString data = s.path(QString("ws%1/data").arg(i));
        QDir().mkpath(data);
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(STORE_CHILD, {"add-change", data, QString::number(kEach), address});
    }
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(-1));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    ServerWorkstation w(s.path("ws0/data"), address);
    requests::RequestStore store(*w.program);
    db::Query q(w.program->engine());
    q.sql << "SELECT IDCERERE FROM " + quotedTable(tableFile(*w.program, "Cereri"));
    q.open();
    QSet<qint64> ids;
    for (; !q.eof(); q.next())
        ids.insert(q.fieldByName("IDCERERE").asInteger());
    EXPECT_EQ(q.recordCount(), kStations * kEach);
    EXPECT_EQ(ids.size(), kStations * kEach) << "an IDCERERE was drawn twice";
    for (qint64 id : ids) {
        const auto r = store.load(id);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->hasAut && r->hasUrb) << id;
        EXPECT_EQ(r->cereri.value("STATUT").toString(), "aprobata") << "the change landed: " << id;
        EXPECT_EQ(r->regime.value("REGTEH"), "tehnic nou") << id;
    }
    db::Query log(w.program->engine());
    log.sql << "SELECT COUNT(*) AS N, COUNT(DISTINCT IDLOG) AS D FROM " + quotedTable(tableFile(*w.program, "Log"));
    log.open();
    EXPECT_EQ(log.fieldByName("N").asInteger(), 2 * kStations * kEach) << "an add and a change each";
    EXPECT_EQ(log.fieldByName("D").asInteger(), 2 * kStations * kEach) << "an IDLOG was taken twice";
}

// The server killed at each step of an add: the request is there whole or
// not at all, and once the server is back the workstation saves again.
TEST(StoreProcess, AServerKilledInTheMiddleOfASaveLeavesTheWholeRequestOrNone)
{
    PRM_REQUIRE_PG(pg);
    const QString address = pg->freshDatabase("killed");
    ASSERT_FALSE(address.isEmpty()) << PgServer::reason().toStdString();
    Sandbox s;
    const QString data = s.path("ws/data");
    ServerWorkstation w(data, address);
    createMissingTables(*w.program);
    requests::RequestStore store(*w.program);
    ASSERT_EQ(store.add(storefixture::request(1), storefixture::officials()), 1);
    const QStringList before = serverState(s.path("reader"), address);
    for (int at = 1; at <= 7; at += 3) {
        SCOPED_TRACE(at);
        int steps = 0;
        try {
            store.add(storefixture::request(2), storefixture::officials(), [&] {
                if (++steps == at)
                    pg->kill();
            });
            ADD_FAILURE() << "saved on a dead server";
        } catch (const os::Failure& e) {
            EXPECT_TRUE(e.message().contains("legatura cu serverul s-a pierdut")) << e.message().toStdString();
        }
        ASSERT_TRUE(pg->start()) << PgServer::reason().toStdString();
        EXPECT_EQ(serverState(s.path("reader"), address), before);
    }
    const qint64 id = store.add(storefixture::request(2), storefixture::officials());
    EXPECT_EQ(id, 2) << "the counter was rolled back with the rest";
    const auto r = store.load(id);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hasAut && r->hasUrb);
    EXPECT_TRUE(r->regime.value("REGTEH").startsWith("tehnic 2 tehnic 2 ")) << r->regime.value("REGTEH").toStdString();
}
