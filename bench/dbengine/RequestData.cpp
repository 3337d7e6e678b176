#include "RequestData.h"
#include "platform/dbengine/DbfFormat.h"
#include "platform/dbengine/Executor.h"
#include "platform/dbengine/TableFile.h"
#include "platform/dbengine/TextCodec.h"
#include <QDate>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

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
const char* kStreets[] = {"Strada Mare", "str. Morii", "Bulevardul Unirii", "Str. Florilor", "Calea Victoriei", "str. Libertatii",
                          "Strada Garii", "Aleea Teilor", "str. Scolii", "Strada Bisericii", "Str. Mihai Viteazu", "Strada Avram Iancu",
                          "str. Lalelelor", "Strada Primaverii", "Bd. Republicii", "Str. Nicolae Balcescu", "Strada Dealului",
                          "str. Viilor", "Strada Fabricii", "Str. Independentei"};
const char* kTypes[] = {"Autorizatie de construire", "Autorizatie de desfiintare", "Certificat de urbanism"};
const char* kStates[] = {"in lucru", "aprobata", "respinsa"};
const char* kScopes[] = {"construire locuinta P+1", "extindere locuinta", "desfiintare anexa", "alipire terenuri",
                         "dezmembrare teren", "construire garaj", "imprejmuire teren", "racord gaze", "vanzare-cumparare",
                         "construire hala productie"};
const char* kUsers[] = {"ADMIN", "ELENA", "MARIUS", "IOANA"};

class Writer {
public:
    Writer(const QString& path) : file_(path, db::TableFile::Mode::Write), h_(file_.header()), rec_(h_.recordLength, ' ') {}
    void set(const char* field, const db::Value& v)
    {
        const int f = h_.fieldIndex(QLatin1String(field));
        if (f < 0)
            throw std::runtime_error(field);
        db::encodeField(h_.fields[size_t(f)], h_.codec(), v, rec_.data(), QStringLiteral("bench"));
    }
    void set(const char* field, const QString& s) { set(field, db::Value::ofText(s)); }
    void endRow()
    {
        buf_.insert(buf_.end(), rec_.begin(), rec_.end());
        std::fill(rec_.begin(), rec_.end(), ' ');
        if (buf_.size() > (32u << 20))
            flush();
    }
    void flush()
    {
        file_.appendRecords(buf_.data(), quint32(buf_.size() / size_t(h_.recordLength)));
        buf_.clear();
    }
private:
    db::TableFile file_;
    db::DbfHeader h_;
    std::vector<char> rec_;
    std::vector<char> buf_;
};

void sqlExec(sqlite3* s, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(s, sql, nullptr, nullptr, &err) != SQLITE_OK)
        throw std::runtime_error(err ? err : "sqlite");
}

} // namespace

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
    std::mt19937 rng(20261221);
    auto pick = [&](auto& arr) { return QString::fromLatin1(arr[rng() % (sizeof(arr) / sizeof(arr[0]))]); };
    sqlite3* s = nullptr;
    sqlite3_open(sqlitePath.toUtf8().constData(), &s);
    sqlExec(s, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    sqlExec(s, "CREATE TABLE cereri (idcerere NUMERIC, nrcere NUMERIC, datacere TEXT, tipcere TEXT, statut TEXT, subsemn TEXT,"
               " cnp TEXT, rc TEXT, tipdom1 TEXT, judet1 TEXT, tipmun1 TEXT, loc1 TEXT, satul1 TEXT, codpos1 TEXT, strada1 TEXT,"
               " nr1 TEXT, bl1 TEXT, sc1 TEXT, et1 TEXT, ap1 TEXT, tel1 TEXT, email1 TEXT, judet2 TEXT, tipmun2 TEXT, loc2 TEXT,"
               " satul2 TEXT, codpos2 TEXT, strada2 TEXT, nr2 TEXT, bl2 TEXT, sc2 TEXT, et2 TEXT, ap2 TEXT, cartef TEXT,"
               " valoare NUMERIC, valab NUMERIC, taxa NUMERIC, chitnr TEXT, chitdata TEXT, primar TEXT, secretar TEXT, arhsef TEXT,"
               " utz TEXT, scopt TEXT, fisier TEXT)");
    sqlExec(s, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(s, "INSERT INTO cereri VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    {
        Writer c(folder + QStringLiteral("/CERERI.DBF"));
        Writer a(folder + QStringLiteral("/Aut.DBF"));
        Writer u(folder + QStringLiteral("/Urb.DBF"));
        Writer r(folder + QStringLiteral("/REGIM.DBF"));
        const QDate start(2006, 1, 1);
        for (int i = 1; i <= requests; ++i) {
            const QDate day = start.addDays(qint64(i) * 7300 / requests);
            const QString name = pick(kLast) + QLatin1Char(' ') + pick(kFirst);
            const QString street = pick(kStreets);
            const QString type = QString::fromLatin1(kTypes[rng() % 3]);
            const QString scope = pick(kScopes);
            const QString cartef = QStringLiteral("CF %1/%2").arg(rng() % 20000).arg(rng() % 50);
            const int nr = i % 2000 + 1;
            const double value = double(rng() % 5000000) / 100.0;
            std::vector<QString> text = {QString::number(i), QString::number(nr), day.toString(QStringLiteral("yyyy-MM-dd")), type,
                                         pick(kStates), name};
            c.set("IDCERERE", db::Value::ofNumber(i));
            c.set("NRCERE", db::Value::ofNumber(nr));
            c.set("DATACERE", db::Value::ofDate(day));
            c.set("TIPCERE", type);
            c.set("STATUT", text[4]);
            c.set("SUBSEMN", name);
            const QString cnp = QString::number(1000000000000LL + qint64(rng() % 900000000000LL));
            c.set("CNP", cnp);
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
            c.set("STRADA2", street);
            c.set("NR2", QString::number(rng() % 200 + 1));
            c.set("CARTEF", cartef);
            c.set("VALOARE", db::Value::ofNumber(value));
            c.set("VALAB", db::Value::ofNumber(12));
            c.set("TAXA", db::Value::ofNumber(double(rng() % 100000) / 100.0));
            c.set("CHITNR", QString::number(rng() % 100000));
            c.set("CHITDATA", db::Value::ofDate(day));
            c.set("PRIMAR", QStringLiteral("POPESCU VASILE"));
            c.set("SECRETAR", QStringLiteral("IONESCU MARIA"));
            c.set("ARHSEF", QStringLiteral("RADU MIHAI"));
            c.set("UTZ", pick(kUsers));
            c.set("SCOPT", scope);
            c.endRow();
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
            // The same row in SQLite.
            const QString rowText[] = {QString(), QString(), text[2], type, text[4], name, cnp, QString(), QStringLiteral("domiciliul"),
                                       QStringLiteral("Bihor"), QStringLiteral("orasul"), QStringLiteral("Beius"), QString(), QString(),
                                       street, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                                       QStringLiteral("Bihor"), QStringLiteral("orasul"), QStringLiteral("Beius"), QString(), QString(),
                                       street, QString(), QString(), QString(), QString(), QString(), cartef};
            sqlite3_reset(ins);
            sqlite3_bind_int64(ins, 1, i);
            sqlite3_bind_int64(ins, 2, nr);
            std::vector<QByteArray> keep;
            for (int col = 3; col <= 34; ++col) {
                keep.push_back(rowText[col - 1].toUtf8());
                if (keep.back().isEmpty())
                    sqlite3_bind_null(ins, col);
                else
                    sqlite3_bind_text(ins, col, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            }
            sqlite3_bind_double(ins, 35, value);
            sqlite3_bind_int(ins, 36, 12);
            keep.push_back(scope.toUtf8());
            sqlite3_bind_text(ins, 44, keep.back().constData(), -1, SQLITE_STATIC);
            if (sqlite3_step(ins) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(s));
        }
        c.flush();
        a.flush();
        u.flush();
        r.flush();
    }
    sqlite3_finalize(ins);
    sqlExec(s, "COMMIT");
    sqlite3_close(s);
}

} // namespace bench
