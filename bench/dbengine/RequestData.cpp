/*
 * Builds a folder of five .dbf tables filled with reproducible made-up requests, together with an
 * SQLite database holding the same rows. The column list constants drive both sides:
 * createStatements wraps them into the engine's CREATE TABLE, and createTwin translates them for
 * SQLite, so the column order agrees. generate then opens one Writer per table, and each value
 * passed to set goes into a fixed-width record and into a bound parameter of an INSERT. Order
 * matters: the tables must exist before their Writers open, and the Writers must be flushed and
 * gone before the commit and the close.
 */
#include "RequestData.h"
#include "storage/DbfFormat.h"
#include "sql/Executor.h"
#include "storage/TableFile.h"
#include "storage/TextCodec.h"
#include <QDate>
#include <list>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// The column lists serve twice, as the engine's DDL and as the source of the SQLite twin. Writer
// inserts without naming columns, so both tables must keep the order written here.
const char* kCereri =
    "(\nIDCERERE DECIMAL(10,0),\nNRCERE DECIMAL(10,0),\nDATACERE DATE,\nTIPCERE CHAR(30),\nSTATUT CHAR(12),\nSUBSEMN CHAR(160),\n"
    "CNP CHAR(16),\nRC CHAR(16),\nTIPDOM1 CHAR(12),\nJUDET1 CHAR(20),\nTIPMUN1 CHAR(10),\nLOC1 CHAR(20),\nSATUL1 CHAR(20),\n"
    "CODPOS1 CHAR(7),\nSTRADA1 CHAR(200),\nNR1 CHAR(8),\nBL1 CHAR(8),\nSC1 CHAR(4),\nET1 CHAR(4),\nAP1 CHAR(4),\nTEL1 CHAR(12),\n"
    "EMAIL1 CHAR(32),\nJUDET2 CHAR(20),\nTIPMUN2 CHAR(10),\nLOC2 CHAR(20),\nSATUL2 CHAR(20),\nCODPOS2 CHAR(7),\nSTRADA2 CHAR(200),\n"
    "NR2 CHAR(16),\nBL2 CHAR(8),\nSC2 CHAR(4),\nET2 CHAR(4),\nAP2 CHAR(4),\nCARTEF CHAR(100),\nVALOARE DECIMAL(12,2),\n"
    "VALAB DECIMAL(6,0),\nTAXA DECIMAL(8,2),\nCHITNR CHAR(24),\nCHITDATA DATE,\nPRIMAR CHAR(40),\nSECRETAR CHAR(40),\n"
    "ARHSEF CHAR(40),\nUTZ CHAR(32),\nSCOPT CHAR(240),\nFISIER CHAR(16))";
const char* kAut =
    "(\nIDCERERE DECIMAL(10,0),\nNRPR CHAR(16),\nNRAUT CHAR(16),\nDATAAUT DATE,\nDATAPR DATE,\nDURATA DECIMAL(6,0),\n"
    "ILNR DECIMAL(10,0),\nILDATA DATE,\nPVRNR DECIMAL(10,0),\nPVRDATA DATE,\nTRNR DECIMAL(10,0),\nTRVAL DECIMAL(10,0),\n"
    "TRDATA DATE,\nOBS CHAR(240),\nELAB CHAR(50),\nJUDETP CHAR(20),\nTIPMUNP CHAR(10),\nLOCP CHAR(20),\nSATULP CHAR(20),\n"
    "CODPOSP CHAR(7),\nSTRADAP CHAR(32),\nNRP CHAR(8),\nBLP CHAR(8),\nSCP CHAR(4),\nETP CHAR(4),\nAPP CHAR(4),\n"
    "ARHITECT CHAR(40),\nGROAPA CHAR(100),\nNRARHIT CHAR(20),\nFILIALA CHAR(60))";
const char* kUrb =
    "(\nIDCERERE DECIMAL(10,0),\nNRCERT DECIMAL(10,0),\nDATACERT DATE,\nX2 CHAR(1),\nX3 CHAR(1),\nX4 CHAR(1),\nX5 CHAR(1),\n"
    "X6 CHAR(1),\nX7 CHAR(1),\nX8 CHAR(1),\nX9 CHAR(1),\nX10 CHAR(1),\nX11 CHAR(1),\nX12 CHAR(1),\nX13 CHAR(1),\nX14 CHAR(1),\n"
    "X16 CHAR(1),\nX17 CHAR(1),\nX18 CHAR(1),\nX19 CHAR(1),\nE CHAR(200),\nPOATEFI CHAR(2),\nNRDU CHAR(16),\nDATADU DATE,\n"
    "FAZADU CHAR(3),\nCJL CHAR(32),\nAPM CHAR(100),\nNRHC CHAR(16),\nDATAHC DATE,\nAA1 CHAR(32),\nAA2 CHAR(32),\nAA3 CHAR(32),\n"
    "BB1 CHAR(250),\nBB2 CHAR(250),\nBB3 CHAR(250),\nCC1 CHAR(250),\nCC2 CHAR(250),\nCC3 CHAR(250),\nTIPC CHAR(8),\nAVIZM CHAR(2))";
const char* kRegim = "(IDCERERE DECIMAL(10,0),\nDENUM CHAR(12),\nNRLINIE DECIMAL(6,0),\nLINIE CHAR(120))";
const char* kLog = "(IDLOG DECIMAL(10,0),\nDATAL DATE,\nORA CHAR(12),\nACTIUNE CHAR(120),\nUTILIZATOR CHAR(16))";

const char* kFirst[] = {"ION", "MARIA", "GHEORGHE", "ELENA", "VASILE", "ANA", "CONSTANTIN", "IOANA", "NICOLAE", "MIHAELA",
                        "DUMITRU", "ANDREEA", "ALEXANDRU", "CRISTINA", "STEFAN", "DANIELA", "MIHAI", "GABRIELA", "ADRIAN", "RALUCA"};
const char* kLast[] = {"POPESCU", "IONESCU", "POPA", "RADU", "DUMITRU", "STAN", "STOICA", "GHEORGHE", "MATEI", "CIOBANU",
                       "RUSU", "MUNTEANU", "OPREA", "CONSTANTIN", "MIHAI", "MARIN", "TUDOR", "DOBRE", "BARBU", "NISTOR",
                       "FLOREA", "ENE", "SERBAN", "ANGHEL", "DINU", "PETRESCU", "LUPU", "COSTEA", "VOICU", "NEAGU"};
// The mixed case means a street search has to fold case. Only Strada Mare contains STRADA MAR, the
// text the registry benchmark types, so about one request in twenty matches.
const char* kStreets[] = {"Strada Mare", "str. Morii", "Bulevardul Unirii", "Str. Florilor", "Calea Victoriei", "str. Libertatii",
                          "Strada Garii", "Aleea Teilor", "str. Scolii", "Strada Bisericii", "Str. Mihai Viteazu", "Strada Avram Iancu",
                          "str. Lalelelor", "Strada Primaverii", "Bd. Republicii", "Str. Nicolae Balcescu", "Strada Dealului",
                          "str. Viilor", "Strada Fabricii", "Str. Independentei"};
// The certificate benchmark looks for the third text literally, so changing it only here would
// leave that query without a request.
const char* kTypes[] = {"Autorizatie de construire", "Autorizatie de desfiintare", "Certificat de urbanism"};
const char* kStates[] = {"in lucru", "aprobata", "respinsa"};
const char* kScopes[] = {"construire locuinta P+1", "extindere locuinta", "desfiintare anexa", "alipire terenuri",
                         "dezmembrare teren", "construire garaj", "imprejmuire teren", "racord gaze", "vanzare-cumparare",
                         "construire hala productie"};
const char* kUsers[] = {"ADMIN", "ELENA", "MARIUS", "IOANA"};

// Writes rows into a .dbf table and the same rows into its SQLite twin
// (same columns, dates as yyyy-MM-dd texts, blanks as NULL).
class Writer {
public:
    // Takes the field layout from the header of an existing table, so the .dbf must have been
    // created first. Members are initialised in declaration order, file_, then h_, then rec_, each
    // built from the one before. The record starts as spaces, which in the DBF format stand for
    // empty character fields and, in the first byte, for a live record.
    Writer(const QString& path, sqlite3* lite, const char* table)
        : file_(path, db::TableFile::Mode::Write), h_(file_.header()), rec_(h_.recordLength, ' ')
    {
        QString sql = QStringLiteral("INSERT INTO %1 VALUES (").arg(QLatin1String(table));
        // One placeholder per header field, so three fields give VALUES (?,?,?) and parameter f +
        // 1 stands for field f.
        for (size_t f = 0; f < h_.fields.size(); ++f)
            sql += f ? QStringLiteral(",?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        if (sqlite3_prepare_v2(lite, sql.toUtf8().constData(), -1, &ins_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(lite));
    }
    // Finalizes the statement but does not write buf_, so flush has to be called before a Writer
    // goes.
    ~Writer() { sqlite3_finalize(ins_); }
    // Sets one field of the current row on both sides: looks the name up in the header, encodes
    // the value into rec_ and binds parameter f + 1, as SQLite counts parameters from 1. An
    // unknown name throws with the field name as its message. The row reaches neither table before
    // endRow.
    void set(const char* field, const db::Value& v)
    {
        const int f = h_.fieldIndex(QLatin1String(field));
        if (f < 0)
            throw std::runtime_error(field);
        db::encodeField(h_.fields[size_t(f)], h_.codec(), v, rec_.data(), QStringLiteral("bench"));
        switch (v.kind) {
        case db::Value::Number:
            // Whole numbers are bound as integers and the rest as doubles: 12 goes in as an
            // integer, 345.67 as a double.
            if (v.num == double(qint64(v.num)))
                sqlite3_bind_int64(ins_, f + 1, qint64(v.num));
            else
                sqlite3_bind_double(ins_, f + 1, v.num);
            break;
        case db::Value::Date:
            bindText(f, QDate::fromJulianDay(v.day).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
            break;
        case db::Value::Text:
            bindText(f, v.text.toUtf8());
            break;
        default:
            break;
        }
    }
    void set(const char* field, const QString& s) { set(field, db::Value::ofText(s)); }
    // Ends the row in both stores. A field not set since the previous endRow stays as spaces in
    // the .dbf and NULL in SQLite, because both the record and the bindings are wiped here.
    void endRow()
    {
        buf_.insert(buf_.end(), rec_.begin(), rec_.end());
        std::fill(rec_.begin(), rec_.end(), ' ');
        // Rows are gathered into blocks of a little over 32 MiB, which spares a file append for
        // each row.
        if (buf_.size() > (32u << 20))
            flush();
        if (sqlite3_step(ins_) != SQLITE_DONE)
            throw std::runtime_error("sqlite insert");
        sqlite3_reset(ins_);
        // The reset alone would keep the old bindings, so they are cleared too. Only then may
        // keep_ free the bytes they pointed to.
        sqlite3_clear_bindings(ins_);
        keep_.clear();
    }
    void flush()
    {
        file_.appendRecords(buf_.data(), quint32(buf_.size() / size_t(h_.recordLength)));
        buf_.clear();
    }
private:
    // SQLITE_STATIC tells SQLite not to copy the text, so the bytes have to live until the step in
    // endRow. keep_ owns them, and being a list it does not move earlier entries when another is
    // added.
    void bindText(int f, QByteArray bytes)
    {
        keep_.push_back(std::move(bytes));
        sqlite3_bind_text(ins_, f + 1, keep_.back().constData(), int(keep_.back().size()), SQLITE_STATIC);
    }
    db::TableFile file_;
    db::DbfHeader h_;
    std::vector<char> rec_;
    std::vector<char> buf_;
    sqlite3_stmt* ins_ = nullptr;
    std::list<QByteArray> keep_;
};

void sqlExec(sqlite3* s, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(s, sql, nullptr, nullptr, &err) != SQLITE_OK)
        throw std::runtime_error(err ? err : "sqlite");
}

// The SQLite twin of a table from its column list: DECIMAL as NUMERIC,
// everything else as TEXT.
void createTwin(sqlite3* s, const char* table, const char* columns)
{
    QStringList cols;
    // The split also cuts inside DECIMAL(10,0): the first piece becomes IDCERERE DECIMAL10 and the
    // second a lone 0, which the two-word test drops. CHAR(30) becomes CHAR30 and so ends up as
    // TEXT.
    for (QString line : QString::fromLatin1(columns).split(QLatin1Char(','))) {
        line.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        const QStringList w = line.simplified().split(QLatin1Char(' '));
        if (w.size() < 2)
            continue;
        cols << w[0].toLower() + (w[1].startsWith(QLatin1String("DECIMAL")) ? QStringLiteral(" NUMERIC") : QStringLiteral(" TEXT"));
    }
    sqlExec(s, QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table), cols.join(QStringLiteral(", "))).toUtf8().constData());
}

} // namespace

// The spelling of the file names, case included, has to match the paths generate opens, since a
// case-sensitive file system tells Aut.DBF from AUT.DBF.
QStringList createStatements(const QString& folder)
{
    const auto q = [&](const char* f) { return QStringLiteral("\"%1/%2\"").arg(folder, QLatin1String(f)); };
    return {QStringLiteral("CREATE TABLE ") + q("CERERI.DBF") + QLatin1Char('\n') + QLatin1String(kCereri),
            QStringLiteral("CREATE TABLE ") + q("Aut.DBF") + QLatin1Char('\n') + QLatin1String(kAut),
            QStringLiteral("CREATE TABLE ") + q("Urb.DBF") + QLatin1Char('\n') + QLatin1String(kUrb),
            QStringLiteral("CREATE TABLE ") + q("REGIM.DBF") + QLatin1Char(' ') + QLatin1String(kRegim),
            QStringLiteral("CREATE TABLE ") + q("Log.dbf") + QLatin1Char(' ') + QLatin1String(kLog)};
}

void generate(const QString& folder, const QString& sqlitePath, int requests)
{
    for (const QString& st : createStatements(folder))
        db::runStatement(st, {});
    // A fixed seed repeats the same data on each run, which keeps timings comparable. The draws
    // share one sequence, so adding or removing one shifts the values that follow.
    std::mt19937 rng(20261221);
    auto pick = [&](auto& arr) { return QString::fromLatin1(arr[rng() % (sizeof(arr) / sizeof(arr[0]))]); };
    sqlite3* s = nullptr;
    sqlite3_open(sqlitePath.toUtf8().constData(), &s);
    // Without a journal or syncs the load is faster, but one that breaks off cannot be rolled
    // back.
    sqlExec(s, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    createTwin(s, "cereri", kCereri);
    createTwin(s, "aut", kAut);
    createTwin(s, "urb", kUrb);
    createTwin(s, "regim", kRegim);
    createTwin(s, "log", kLog);
    sqlExec(s, "BEGIN");
    {
        Writer c(folder + QStringLiteral("/CERERI.DBF"), s, "cereri");
        Writer a(folder + QStringLiteral("/Aut.DBF"), s, "aut");
        Writer u(folder + QStringLiteral("/Urb.DBF"), s, "urb");
        Writer r(folder + QStringLiteral("/REGIM.DBF"), s, "regim");
        Writer l(folder + QStringLiteral("/Log.dbf"), s, "log");
        const QDate start(2006, 1, 1);
        int idlog = 0;
        for (int i = 1; i <= requests; ++i) {
            // Spreads the requests evenly over 7,300 days: out of 100,000, request 50,000 falls
            // 3,650 days after the start, on 2015-12-30. The product is 64-bit because an int
            // would overflow past 294,176 requests.
            const QDate day = start.addDays(qint64(i) * 7300 / requests);
            const QString name = pick(kLast) + QLatin1Char(' ') + pick(kFirst);
            const QString type = QString::fromLatin1(kTypes[rng() % 3]);
            const QString scope = pick(kScopes);
            // Runs from 1 to 2,000 and repeats: request 1,999 gets 2,000 and request 2,000 gets 1.
            // IDCERERE, not this number, identifies a request.
            const int nr = i % 2000 + 1;
            const QString user = pick(kUsers);
            c.set("IDCERERE", db::Value::ofNumber(i));
            c.set("NRCERE", db::Value::ofNumber(nr));
            c.set("DATACERE", db::Value::ofDate(day));
            c.set("TIPCERE", type);
            c.set("STATUT", pick(kStates));
            c.set("SUBSEMN", name);
            c.set("CNP", QString::number(1000000000000LL + qint64(rng() % 900000000000LL)));
            c.set("TIPDOM1", QStringLiteral("domiciliul"));
            c.set("JUDET1", QStringLiteral("Bihor"));
            c.set("TIPMUN1", QStringLiteral("orasul"));
            c.set("LOC1", QStringLiteral("Beius"));
            c.set("STRADA1", pick(kStreets));
            c.set("NR1", QString::number(rng() % 200 + 1));
            c.set("TEL1", QStringLiteral("07%1").arg(rng() % 100000000, 8, 10, QLatin1Char('0')));
            c.set("JUDET2", QStringLiteral("Bihor"));
            c.set("TIPMUN2", QStringLiteral("orasul"));
            c.set("LOC2", QStringLiteral("Beius"));
            c.set("STRADA2", pick(kStreets));
            c.set("NR2", QString::number(rng() % 200 + 1));
            c.set("CARTEF", QStringLiteral("CF %1/%2").arg(rng() % 20000).arg(rng() % 50));
            c.set("VALOARE", db::Value::ofNumber(double(rng() % 5000000) / 100.0));
            c.set("VALAB", db::Value::ofNumber(12));
            c.set("TAXA", db::Value::ofNumber(double(rng() % 100000) / 100.0));
            c.set("CHITNR", QString::number(rng() % 100000));
            c.set("CHITDATA", db::Value::ofDate(day));
            c.set("PRIMAR", QStringLiteral("POPESCU VASILE"));
            c.set("SECRETAR", QStringLiteral("IONESCU MARIA"));
            c.set("ARHSEF", QStringLiteral("RADU MIHAI"));
            c.set("UTZ", user);
            c.set("SCOPT", scope);
            c.endRow();
            // Aut and Urb get one row per request whatever its type, so an IDCERERE finds exactly
            // one row in each.
            a.set("IDCERERE", db::Value::ofNumber(i));
            a.set("NRAUT", QString::number(nr));
            a.set("DATAAUT", db::Value::ofDate(day.addDays(20)));
            a.set("DURATA", db::Value::ofNumber(12));
            a.set("ARHITECT", QStringLiteral("arh. ") + pick(kLast));
            a.set("ELAB", QStringLiteral("SC PROIECT SRL"));
            a.endRow();
            u.set("IDCERERE", db::Value::ofNumber(i));
            u.set("NRCERT", db::Value::ofNumber(nr));
            u.set("DATACERT", db::Value::ofDate(day.addDays(15)));
            u.set("POATEFI", QStringLiteral("DA"));
            u.set("AVIZM", QStringLiteral("NU"));
            u.endRow();
            static const char* kinds[] = {"LUCSCOP", "REGJUR", "REGEC", "REGTEH"};
            for (const char* k : kinds) {
                r.set("IDCERERE", db::Value::ofNumber(i));
                r.set("DENUM", QString::fromLatin1(k));
                r.set("NRLINIE", db::Value::ofNumber(1));
                r.set("LINIE", QStringLiteral("Terenul este situat in intravilan, ") + scope);
                r.endRow();
            }
            // The log: the adding of the request and a listing now and then.
            for (int e = 0; e < (i % 3 == 0 ? 2 : 1); ++e) {
                l.set("IDLOG", db::Value::ofNumber(++idlog));
                l.set("DATAL", db::Value::ofDate(day));
                // Hours run from 8 to 16 without padding while minutes have two digits: request 9
                // gives 8:09:00 and request 17 gives 16:17:00.
                l.set("ORA", QStringLiteral("%1:%2:00").arg(8 + i % 9).arg(i % 60, 2, 10, QLatin1Char('0')));
                l.set("ACTIUNE", e ? QStringLiteral("Listare ") + type : QStringLiteral("Adaugare ") + type + QStringLiteral(" - ") + name);
                l.set("UTILIZATOR", QStringLiteral("PC - ") + user);
                l.endRow();
            }
        }
        // The last block of each table is still in memory at this point. The closing brace then
        // finalizes the statements, without which sqlite3_close would refuse to close.
        c.flush();
        a.flush();
        u.flush();
        r.flush();
        l.flush();
    }
    sqlExec(s, "COMMIT");
    sqlite3_close(s);
}

} // namespace bench
