#include "database/SchemaUpgrade.h"

#include "database/Columns.h"
#include "database/Schema.h"
#include "database/TableLayout.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/TablePath.h"
#include "platform/os/ClockPort.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/ReplacingFile.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QString kConst = QStringLiteral("CONST");
// Where a step stands while it runs: "step:operations done", in a file of
// its own in the data folder, present only while a step runs. A step of
// several statements moves data through helper fields (XXX, XA1, ...); if the
// run stops halfway its probe may already read false, so the next run goes
// on from here instead of leaving the data in the helper field. Each write
// replaces the file whole, so a workstation dying at any moment leaves the
// old record or the new one.
const QString kJournal = QStringLiteral("Upgrade.pas");

// Versions compare in whole ten-thousandths, as their "0.0000" texts do.
double tenThousandths(double v) { return std::round(v * 10000.0); }

// One thing the upgrade does; `done` tells, after a stop, whether it had
// completed (UPDATE statements and file operations may simply run again).
struct Operation {
    std::function<void()> run;
    std::function<bool()> done;
};

struct Step {
    bool needed = false;
    std::vector<Operation> ops;
};

class Upgrade {
public:
    Upgrade(Program& program, const std::function<void(int)>& hook) : program_(program), hook_(hook) {}

    void run()
    {
        refreshTemplates();
        const std::vector<Step> steps = plan();
        int resumeStep = 0, resumeDone = 0;
        readJournal(resumeStep, resumeDone);
        for (size_t i = 0; i < steps.size(); ++i) {
            const int number = int(i) + 1;
            const bool resuming = number == resumeStep && size_t(resumeDone) <= steps[i].ops.size();
            if (!steps[i].needed && !resuming)
                continue;
            runStep(number, steps[i], resuming ? resumeDone : 0, resuming);
        }
    }

private:
    Program& program_;
    std::function<void(int)> hook_;
    int count_ = 0;

    void completed()
    {
        ++count_;
        if (hook_)
            hook_(count_);
    }

    QString file(const char* name) const { return tableFile(program_, QLatin1String(name)); }
    QString dataFile(const char* name) const { return os::findNoCase(program_.folders().dataInUse, QLatin1String(name)); }

    // --- version and templates -------------------------------------------

    void refreshTemplates()
    {
        QString text = program_.settings().readSetting(kConst, QStringLiteral("VER3"));
        while (text.size() < 6)
            text += QLatin1Char('0');
        const double stored = tenThousandths(Settings::parseNumber(text));
        if (stored < 30011)
            replaceTemplates({"RaportAC.xls", "RaportCU.xls"});
        if (stored < 30017)
            replaceTemplates({"AvizConsiliuAC.rtf", "AvizConsiliuCU.rtf", "PrelungireAC.rtf", "PrelungireCU.rtf"});
        // Raised only once the templates are fresh: a run stopped before that
        // still sees the old version next time and refreshes them then.
        if (tenThousandths(kProgramVersion) > stored) {
            program_.settings().writeSetting(kConst, QStringLiteral("VER3"), QString::number(kProgramVersion, 'f', 4));
            completed();
        }
    }

    void replaceTemplates(std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            // A template held open elsewhere stays as it is: an old letter
            // template is no reason to keep the office from starting.
            QFile::remove(dataFile(n));
            completed();
        }
        Payloads::writeInstalledFiles(program_);
        completed();
    }

    // --- journal -----------------------------------------------------------

    QString journalFile() const { return os::findNoCase(program_.folders().dataInUse, kJournal); }

    // A value this program did not write (edited by hand, or from another
    // version) is ignored: the probes alone then decide.
    void readJournal(int& step, int& done) const
    {
        QFile f(journalFile());
        const QStringList parts = f.open(QIODevice::ReadOnly)
                                      ? QString::fromLatin1(f.read(64)).trimmed().split(QLatin1Char(':'))
                                      : QStringList();
        step = done = 0;
        bool stepOk = false, doneOk = false;
        if (parts.size() == 2) {
            step = parts[0].toInt(&stepOk);
            done = parts[1].toInt(&doneOk);
        }
        if (!stepOk || !doneOk || step < 1 || done < 0)
            step = done = 0;
    }

    void writeJournal(const QString& value)
    {
        const QString path = journalFile();
        if (value.isEmpty()) {
            if (QFileInfo::exists(path) && !QFile::remove(path))
                throw os::Failure(QStringLiteral("Nu pot sterge %1.").arg(path));
            return;
        }
        const QString failure = os::ReplacingFile::writeWhole(path, value.toLatin1());
        if (!failure.isEmpty())
            throw os::Failure(QStringLiteral("Nu pot scrie %1: %2").arg(path, failure));
    }

    void runStep(int number, const Step& step, int alreadyDone, bool resuming)
    {
        if (!resuming)
            writeJournal(QStringLiteral("%1:0").arg(number));
        for (size_t k = size_t(alreadyDone); k < step.ops.size(); ++k) {
            const Operation& op = step.ops[k];
            // Only the operation right after the last one recorded may have
            // finished without being recorded.
            const bool skip = resuming && int(k) == alreadyDone && op.done && op.done();
            if (!skip)
                op.run();
            completed();
            writeJournal(QStringLiteral("%1:%2").arg(number).arg(k + 1));
        }
        writeJournal(QString());
    }

    // --- statements --------------------------------------------------------

    static void exec(const QStringList& lines)
    {
        db::Query q;
        q.sql = lines;
        q.exec();
    }

    // ALTER TABLE on `table`; done when every field it adds is there and
    // every field it drops is gone.
    Operation alter(const QString& table, const QStringList& lines) const
    {
        QStringList sql{QStringLiteral("ALTER TABLE ") + quotedTable(table)};
        sql += lines;
        QStringList added, dropped;
        static const QRegularExpression clause(QStringLiteral("\\b(ADD|DROP)\\s+(\\w+)"));
        for (auto it = clause.globalMatch(lines.join(QLatin1Char(' '))); it.hasNext();) {
            const auto m = it.next();
            (m.captured(1) == QLatin1String("ADD") ? added : dropped) << m.captured(2);
        }
        return {[sql] { exec(sql); },
                [table, added, dropped] {
                    const TableLayout layout = TableLayout::read(table);
                    for (const QString& f : added)
                        if (!layout.has(f))
                            return false;
                    for (const QString& f : dropped)
                        if (layout.has(f))
                            return false;
                    return true;
                }};
    }

    Operation update(const QString& table, const QStringList& lines, const QString& alias = QString()) const
    {
        QStringList sql{QStringLiteral("UPDATE ") + quotedTable(table) + alias};
        sql += lines;
        return {[sql] { exec(sql); }, {}};
    }

    static QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

    // --- the plan ----------------------------------------------------------

    std::vector<Step> plan()
    {
        const QString cereri = file("Cereri"), cereriUpper = file("CERERI"), aut = file("Aut"),
                      autUpper = file("AUT"), urb = file("URB"), regim = file("Regim");
        const TableLayout c = TableLayout::read(cereri);
        const TableLayout r = TableLayout::read(regim);
        const TableLayout u = TableLayout::read(urb);
        const TableLayout a = TableLayout::read(aut);
        const bool A = c.has(QStringLiteral("DATAI"));
        const bool B = c.narrowerThan(QStringLiteral("CARTEF"), 40);
        const bool C = c.narrowerThan(QStringLiteral("NR2"), 10);
        const bool D = c.narrowerThan(QStringLiteral("SUBSEMN"), 100);
        const bool E = c.has(QStringLiteral("DURATA"));
        const bool F = !c.has(QStringLiteral("CNP"));
        const bool G = !c.has(QStringLiteral("FISIER"));
        const bool H = c.narrowerThan(QStringLiteral("CHITNR"), 24);
        const bool I = !r.has(QStringLiteral("NRLINIE"));
        const bool J = u.narrowerThan(QStringLiteral("AA1"), 30);
        const bool K = !u.has(QStringLiteral("NRCERT"));
        const bool L = !u.has(QStringLiteral("AVIZM"));
        const bool M = !u.has(QStringLiteral("X17"));
        const bool P = !a.has(QStringLiteral("FILIALA"));
        int journalStep = 0, journalDone = 0;
        readJournal(journalStep, journalDone);
        // Step 7 adds BB1 to CC3 32 wide; they must be widened in the same
        // run, or the folder stays short of the current layout until the
        // next start.
        const bool N = u.width(QStringLiteral("BB1")) == 32 || P || journalStep == 7;

        const QString today = quoted(program_.clock().today().toString(QStringLiteral("dd.MM.yyyy")));
        const QString qc = quotedTable(cereri);
        std::vector<Step> s(15);

        s[0] = {A, {alter(cereri, {"DROP DATAI, ADD VALAB DECIMAL(6,0)"}), update(cereri, {"SET VALAB=12"})}};
        s[1] = {B, {alter(cereri, {"ADD XXX CHAR(100)"}), update(cereri, {"SET XXX=CARTEF"}),
                    alter(cereri, {"DROP CARTEF"}), alter(cereri, {"ADD CARTEF CHAR(100)"}),
                    update(cereri, {"SET CARTEF=XXX"}), alter(cereri, {"DROP XXX"})}};
        s[2] = {C, {alter(cereri, {"ADD XXX CHAR(16), ADD SCOPT CHAR(240)"}),
                    update(cereri, {"SET XXX=NR2, SCOPT=" + quoted(QString())}), alter(cereri, {"DROP NR2"}),
                    alter(cereri, {"ADD NR2 CHAR(16)"}), update(cereri, {"SET NR2=XXX"}),
                    alter(cereri, {"DROP XXX"})}};
        s[3] = {D, {alter(cereri, {"ADD XXX CHAR(160)"}), update(cereri, {"SET XXX=SUBSEMN"}),
                    alter(cereri, {"DROP SUBSEMN"}), alter(cereri, {"ADD SUBSEMN CHAR(160)"}),
                    update(cereri, {"SET SUBSEMN=XXX"}), alter(cereri, {"DROP XXX"})}};
        s[4] = {E, {alter(cereri, {"ADD XXX CHAR(200), ADD YYY CHAR(200)"}),
                    update(cereri, {"SET XXX=STRADA2, YYY=STRADA1"}),
                    alter(cereri, {"DROP STRADA2, DROP STRADA1"}),
                    alter(cereri, {"ADD STRADA2 CHAR(200), ADD STRADA1 CHAR(200)"}),
                    update(cereri, {"SET STRADA2 = XXX, STRADA1 = YYY"}), alter(cereri, {"DROP XXX, DROP YYY"}),
                    alter(aut, {"ADD DURATA DECIMAL(6,0), ADD GROAPA CHAR(100)"}),
                    update(aut,
                           {"SET GROAPA=" + quoted(QStringLiteral("groapa de gunoi a orasului")) + ",", "DURATA=",
                            "(SELECT DURATA FROM " + qc + " C", "WHERE C.IDCERERE=A.IDCERERE)"},
                           QStringLiteral(" A")),
                    alter(cereri, {"DROP DURATA"})}};
        s[5] = {F, {alter(cereri, {"ADD CNP CHAR(16), ADD RC CHAR(16)"})}};
        s[6] = {P, {alter(aut, {"ADD NRARHIT CHAR(20), ADD FILIALA CHAR(60), ADD NRAUT DECIMAL(10,0)"}),
                    update(aut, {"SET A.NRAUT=", "(SELECT C.NRCERE FROM " + qc + " C", "WHERE C.IDCERERE=A.IDCERERE)"},
                           QStringLiteral(" A")),
                    alter(urb, {"DROP X1, DROP X15, DROP TITLU,", "DROP D1, DROP D2, DROP D3,",
                                "ADD NRDU    CHAR(16),", "ADD DATADU  DATE,", "ADD FAZADU  CHAR(3),",
                                "ADD CJL     CHAR(32),", "ADD APM     CHAR(100),", "ADD NRHC    CHAR(16),",
                                "ADD DATAHC  DATE,", "ADD AA1     CHAR(32),", "ADD AA2     CHAR(32),",
                                "ADD AA3     CHAR(32),", "ADD BB1     CHAR(32),", "ADD BB2     CHAR(32),",
                                "ADD BB3     CHAR(32),", "ADD CC1     CHAR(32),", "ADD CC2     CHAR(32),",
                                "ADD CC3     CHAR(32),", "ADD TIPC    CHAR(8)"}),
                    alter(cereriUpper, {"DROP TEMEI"})}};
        s[7] = {J, {alter(urb, {"ADD XA1 CHAR(64), ADD XA2 CHAR(64), ADD XA3 CHAR(64), ADD XB3 CHAR(64), ADD XC3 CHAR(64)"}),
                    update(urb, {"SET XA1=AA1, XA2=AA2, XA3=AA3, XB3=BB3, XC3=CC3"}),
                    alter(urb, {"DROP AA1, DROP AA2, DROP AA3, DROP BB3, DROP CC3"}),
                    alter(urb, {"ADD AA1 CHAR(64), ADD AA2 CHAR(64), ADD AA3 CHAR(64), ADD BB3 CHAR(64), ADD CC3 CHAR(64)"}),
                    update(urb, {"SET AA1=XA1, AA2=XA2, AA3=XA3, BB3=XB3, CC3=XC3"}),
                    alter(urb, {"DROP XA1, DROP XA2, DROP XA3, DROP XB3, DROP XC3"}),
                    update(cereri, {"SET SUBSEMN=TRIM(BOTH \" \" FROM SUBSEMN), STRADA1=TRIM(BOTH \" \" FROM STRADA1)"})}};
        s[8] = {K, {alter(urb, {"ADD NRCERT DECIMAL(10,0), ADD DATACERT DATE"}),
                    update(urb, {"SET NRCERT=0, DATACERT=" + today}), alter(autUpper, {"ADD DATAAUT DATE"}),
                    update(autUpper, {"SET DATAAUT=" + today})}};
        s[9] = {L, {alter(autUpper, {"ADD ILNR     DECIMAL(10,0),", "ADD ILDATA   DATE,", "ADD PVRNR\t   DECIMAL(10,0),",
                                     "ADD PVRDATA\t DATE,", "ADD TRNR\t\t DECIMAL(10,0),", "ADD TRVAL\t\t DECIMAL(10,0),",
                                     "ADD TRDATA\t DATE,", "ADD OBS\t\t   CHAR(240)"}),
                    update(autUpper, {"SET ILNR=0, PVRNR=0, TRNR=0, TRVAL=0"}), alter(urb, {"ADD AVIZM CHAR(2)"}),
                    update(urb, {"SET AVIZM=" + quoted(QStringLiteral("DA"))})}};
        s[10] = {I, {{[this, regim] { rebuildRegim(regim); },
                      [regim] { return TableLayout::read(regim).has(QStringLiteral("NRLINIE")); }}}};
        s[11] = {M, {alter(urb, {"ADD X17     CHAR(1),", "ADD X18     CHAR(1),", "ADD X19     CHAR(1)"}),
                     update(urb, {"SET X17=\"X\", X18=\"X\", X19=\"X\""}),
                     {[this] { retireOldCertificateTemplate(); }, {}},
                     {[this] { Payloads::writeInstalledFiles(program_); }, {}}}};
        s[12] = {G, {alter(cereri, {"ADD FISIER CHAR(16)"})}};
        s[13] = {H, {fieldChange("Cereri", "CHITNR", true), fieldChange("AUT", "NRPR", true),
                     fieldChange("AUT", "NRAUT", true)}};
        std::vector<Operation> widen;
        for (const char* f : {"BB1", "BB2", "BB3", "CC1", "CC2", "CC3"})
            widen.push_back(fieldChange("URB", f, false));
        s[14] = {N, widen};
        return s;
    }

    // Steps 14 and 15: each change on its own; one that fails leaves the
    // field as it was and the next still runs. The field gets its width of
    // the current layout.
    Operation fieldChange(const char* table, const char* field, bool toText) const
    {
        const QString path = file(table);
        const QString name = QLatin1String(field);
        const int width = columns::requestColumn(name)->width;
        return {[path, name, width, toText] {
                    try {
                        TableLayout::changeField(path, name, width, toText);
                    } catch (const std::exception&) {
                    }
                },
                {}};
    }

    // The certificate gained three document boxes: the template of the older
    // layout is kept aside under "_Old" and a current one written in its place.
    void retireOldCertificateTemplate()
    {
        const QString old = dataFile("ModelCertif.rtf");
        if (!QFileInfo::exists(old))
            return;
        const QString kept = dataFile("ModelCertif_Old.rtf");
        QFile::remove(kept);
        QFile::rename(old, program_.folders().dataInUse + QStringLiteral("/ModelCertif_Old.rtf"));
    }

    void rebuildRegim(const QString& regim)
    {
        const QString temp = Payloads::uniqueTempName(program_, QStringLiteral("RegimT"), QStringLiteral(".dbf"));
        if (temp.isEmpty())
            throw os::Failure(QStringLiteral("Nu gasesc un nume liber in %1 pentru refacerea tabelei Regim.")
                                  .arg(program_.folders().tempFolder));
        exec(createTableStatement(QStringLiteral("REGIM"), temp));

        db::Query old;
        old.sql << QStringLiteral("SELECT * FROM ") + quotedTable(regim);
        old.open();
        db::Table added(temp);
        added.open(true);
        while (!old.eof()) {
            const QString id = old.fieldByName(QStringLiteral("IDCERERE")).asString();
            const QString name = old.fieldByName(QStringLiteral("DENUM")).asString();
            QString joined;
            while (!old.eof() && old.fieldByName(QStringLiteral("IDCERERE")).asString() == id &&
                   old.fieldByName(QStringLiteral("DENUM")).asString() == name) {
                joined += old.fieldByName(QStringLiteral("LINIE")).asString();
                old.next();
            }
            for (int line = 1; !joined.trimmed().isEmpty(); ++line) {
                added.append();
                added.setField(QStringLiteral("IDCERERE"), id.isEmpty() ? QVariant() : QVariant(id.toDouble()));
                added.setField(QStringLiteral("DENUM"), name);
                added.setField(QStringLiteral("NRLINIE"), line);
                added.setField(QStringLiteral("LINIE"), joined.left(columns::kRegimeLine));
                added.post();
                joined.remove(0, columns::kRegimeLine);
            }
        }
        added.close();
        old.close();
        replaceTable(temp, regim);
    }

    // Puts the rebuilt table in the old one's place in one rename, so a stop
    // at any moment leaves either the old table or the new one, never none.
    static void replaceTable(const QString& rebuilt, const QString& target)
    {
        const QString staged = target + QStringLiteral(".nou");
        QFile::remove(staged);
        if (!QFile::copy(rebuilt, staged))
            throw os::Failure(QStringLiteral("Nu pot scrie %1.").arg(staged));
        if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(staged);
            throw os::Failure(QStringLiteral("Nu pot inlocui %1.").arg(target));
        }
        QFile::remove(rebuilt);
        // The old table's index file described the old rows.
        const QString index = db::companionFile(target, QStringLiteral(".mdx"));
        if (!index.isEmpty())
            QFile::remove(index);
    }
};

} // namespace

void upgradeSchema(Program& program) { upgradeSchema(program, {}); }

void upgradeSchema(Program& program, const std::function<void(int)>& afterOperation)
{
    Upgrade(program, afterOperation).run();
}
