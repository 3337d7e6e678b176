#include "database/Schema.h"

#include "platform/dbengine/Query.h"
#include "platform/dbengine/Table.h"
#include "platform/os/FileNames.h"
#include "startup/Program.h"

#include <QFileInfo>

#include <cmath>
#include <vector>

namespace {

struct FieldDef {
    const char* name;
    const char* type;
};

struct TableDef {
    const char* table;       // as statements and callers name it
    const char* createdAs;   // file name of a new table
    bool bracketOwnLine;     // "(" on a line of its own, else before the first field
    std::vector<FieldDef> fields;
};

std::vector<FieldDef> urbFields()
{
    std::vector<FieldDef> f = {{"IDCERERE", "DECIMAL(10,0)"}, {"NRCERT", "DECIMAL(10,0)"}, {"DATACERT", "DATE"}};
    static const char* boxes[] = {"X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "X10", "X11",
                                  "X12", "X13", "X14", "X16", "X17", "X18", "X19"};
    for (const char* b : boxes)
        f.push_back({b, "CHAR(1)"});
    const std::vector<FieldDef> rest = {
        {"E", "CHAR(200)"}, {"POATEFI", "CHAR(2)"}, {"NRDU", "CHAR(16)"}, {"DATADU", "DATE"},
        {"FAZADU", "CHAR(3)"}, {"CJL", "CHAR(32)"},
        // The request form and the documents read and write URB.APM, and the
        // upgrade adds it to older folders, so a new folder needs it as well.
        {"APM", "CHAR(100)"},
        {"NRHC", "CHAR(16)"}, {"DATAHC", "DATE"},
        {"AA1", "CHAR(32)"}, {"AA2", "CHAR(32)"}, {"AA3", "CHAR(32)"},
        {"BB1", "CHAR(250)"}, {"BB2", "CHAR(250)"}, {"BB3", "CHAR(250)"},
        {"CC1", "CHAR(250)"}, {"CC2", "CHAR(250)"}, {"CC3", "CHAR(250)"},
        {"TIPC", "CHAR(8)"}, {"AVIZM", "CHAR(2)"}};
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

const std::vector<TableDef>& tables()
{
    static const std::vector<TableDef> defs = {
        {"CERERI", "CERERI.DBF", true,
         {{"IDCERERE", "DECIMAL(10,0)"}, {"NRCERE", "DECIMAL(10,0)"}, {"DATACERE", "DATE"},
          {"TIPCERE", "CHAR(30)"}, {"STATUT", "CHAR(12)"}, {"SUBSEMN", "CHAR(160)"},
          {"CNP", "CHAR(16)"}, {"RC", "CHAR(16)"}, {"TIPDOM1", "CHAR(12)"}, {"JUDET1", "CHAR(20)"},
          {"TIPMUN1", "CHAR(10)"}, {"LOC1", "CHAR(20)"}, {"SATUL1", "CHAR(20)"}, {"CODPOS1", "CHAR(7)"},
          {"STRADA1", "CHAR(200)"}, {"NR1", "CHAR(8)"}, {"BL1", "CHAR(8)"}, {"SC1", "CHAR(4)"},
          {"ET1", "CHAR(4)"}, {"AP1", "CHAR(4)"}, {"TEL1", "CHAR(12)"}, {"EMAIL1", "CHAR(32)"},
          {"JUDET2", "CHAR(20)"}, {"TIPMUN2", "CHAR(10)"}, {"LOC2", "CHAR(20)"}, {"SATUL2", "CHAR(20)"},
          {"CODPOS2", "CHAR(7)"}, {"STRADA2", "CHAR(200)"}, {"NR2", "CHAR(16)"}, {"BL2", "CHAR(8)"},
          {"SC2", "CHAR(4)"}, {"ET2", "CHAR(4)"}, {"AP2", "CHAR(4)"}, {"CARTEF", "CHAR(100)"},
          {"VALOARE", "DECIMAL(12,2)"}, {"VALAB", "DECIMAL(6,0)"}, {"TAXA", "DECIMAL(8,2)"},
          {"CHITNR", "CHAR(24)"}, {"CHITDATA", "DATE"}, {"PRIMAR", "CHAR(40)"}, {"SECRETAR", "CHAR(40)"},
          {"ARHSEF", "CHAR(40)"}, {"UTZ", "CHAR(32)"}, {"SCOPT", "CHAR(240)"}, {"FISIER", "CHAR(16)"}}},
        {"AUT", "Aut.DBF", true,
         {{"IDCERERE", "DECIMAL(10,0)"}, {"NRPR", "CHAR(16)"}, {"NRAUT", "CHAR(16)"}, {"DATAAUT", "DATE"},
          {"DATAPR", "DATE"}, {"DURATA", "DECIMAL(6,0)"}, {"ILNR", "DECIMAL(10,0)"}, {"ILDATA", "DATE"},
          {"PVRNR", "DECIMAL(10,0)"}, {"PVRDATA", "DATE"}, {"TRNR", "DECIMAL(10,0)"},
          {"TRVAL", "DECIMAL(10,0)"}, {"TRDATA", "DATE"}, {"OBS", "CHAR(240)"}, {"ELAB", "CHAR(50)"},
          {"JUDETP", "CHAR(20)"}, {"TIPMUNP", "CHAR(10)"}, {"LOCP", "CHAR(20)"}, {"SATULP", "CHAR(20)"},
          {"CODPOSP", "CHAR(7)"}, {"STRADAP", "CHAR(32)"}, {"NRP", "CHAR(8)"}, {"BLP", "CHAR(8)"},
          {"SCP", "CHAR(4)"}, {"ETP", "CHAR(4)"}, {"APP", "CHAR(4)"}, {"ARHITECT", "CHAR(40)"},
          {"GROAPA", "CHAR(100)"}, {"NRARHIT", "CHAR(20)"}, {"FILIALA", "CHAR(60)"}}},
        {"URB", "Urb.DBF", true, urbFields()},
        {"REGIM", "REGIM.DBF", false,
         {{"IDCERERE", "DECIMAL(10,0)"}, {"DENUM", "CHAR(12)"}, {"NRLINIE", "DECIMAL(6,0)"},
          {"LINIE", "CHAR(120)"}}},
        {"LOG", "Log.dbf", false,
         {{"IDLOG", "DECIMAL(10,0)"}, {"DATAL", "DATE"}, {"ORA", "CHAR(12)"}, {"ACTIUNE", "CHAR(120)"},
          {"UTILIZATOR", "CHAR(16)"}}},
    };
    return defs;
}

const TableDef& tableDef(const QString& table)
{
    for (const TableDef& t : tables())
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return t;
    throw db::Error(QStringLiteral("Tabela necunoscuta: %1").arg(table));
}

} // namespace

const QStringList& requestTypes()
{
    static const QStringList types{QStringLiteral("Autorizatie de construire"), QStringLiteral("Autorizatie de desfiintare"),
                                   QStringLiteral("Certificat de urbanism")};
    return types;
}

const QStringList& tableNames()
{
    static const QStringList names = {QStringLiteral("Cereri"), QStringLiteral("Aut"), QStringLiteral("Urb"),
                                      QStringLiteral("Regim"), QStringLiteral("Log")};
    return names;
}

QString tableFile(const Program& program, const QString& name)
{
    return os::findNoCase(program.folders().dataInUse, name + QStringLiteral(".dbf"));
}

QString quotedTable(const QString& file)
{
    if (file.contains(QLatin1Char('"')))
        throw db::Error(QStringLiteral("Numele tabelei %1 contine ghilimele si nu poate fi folosit.").arg(file));
    return QLatin1Char('"') + file + QLatin1Char('"');
}

QStringList createTableStatement(const QString& table, const QString& file)
{
    const TableDef& def = tableDef(table);
    QStringList lines;
    lines << QStringLiteral("CREATE TABLE ") + quotedTable(file);
    if (def.bracketOwnLine)
        lines << QStringLiteral("(");
    for (size_t i = 0; i < def.fields.size(); ++i) {
        QString line = QLatin1String(def.fields[i].name) + QLatin1Char(' ') + QLatin1String(def.fields[i].type);
        if (i == 0 && !def.bracketOwnLine)
            line.prepend(QLatin1Char('('));
        line += i + 1 == def.fields.size() ? QLatin1Char(')') : QLatin1Char(',');
        lines << line;
    }
    return lines;
}

void createMissingTables(Program& program)
{
    const QString folder = program.folders().dataInUse;
    for (const TableDef& def : tables()) {
        const QString name = QLatin1String(def.createdAs);
        if (QFileInfo::exists(os::findNoCase(folder, name)))
            continue;
        db::Query q;
        q.sql = createTableStatement(QLatin1String(def.table), folder + QLatin1Char('/') + name);
        q.exec();
    }
}

void resetRequestCounter(Program& program)
{
    db::Query q;
    q.sql << QStringLiteral("SELECT MAX(IDCERERE) AS MAX1")
          << QStringLiteral("FROM ") + quotedTable(tableFile(program, QStringLiteral("Cereri")));
    q.open();
    // An empty table gives no value; text that is not a number counts as 0.
    const double largest = q.eof() ? 0 : Settings::parseNumber(q.fieldByName(QStringLiteral("MAX1")).asString());
    q.close();
    const double next = std::floor(largest) + 1;
    const Settings& settings = program.settings();
    if (next > double(kLargestRequestId)) {
        const double counter = settings.readSettingNumber(QStringLiteral("INDEX"), QStringLiteral("IDCERERE"));
        if (counter >= 1 && counter <= double(kLargestRequestId))
            return;
    }
    settings.setCounter(QStringLiteral("IDCERERE"), next);
}

void packTable(const QString& file)
{
    if (QFileInfo::exists(file))
        db::packTable(file);
}

void detachIndex(const QString& file)
{
    db::detachIndex(file);
}
