/*
 * Builds the data folder that the report tests run against, and reads finished sheets back through
 * LibreOffice. prepare() has to come first: it makes the folders and tables, stores the town hall
 * and copies the templates. After that add() turns one Request into rows of Cereri, Aut and Urb,
 * tied together by IDCERERE, and addFixtureRequests() calls it for a fixed set chosen around March
 * 2017. The expected rows in the tests depend on those exact numbers, dates and names.
 */
#include "ReportFolder.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "support/XlsInterop.h"
#include "startup/Program.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace reportfolder {

namespace {

// The order must match that of address() and of the lists in Request, since add() pairs names and
// values by index alone. A suffix of 1 gives the domicile column and 2 the works column.
const char* kParts[10] = {"JUDET", "TIPMUN", "LOC", "SATUL", "STRADA", "NR", "BL", "SC", "ET", "AP"};

// Writes one "?" for each field and binds the values separately, so three fields give "VALUES (?,
// ?, ?)". The values must come in the order of the fields and be equal in number.
void insert(const QString& table, const QStringList& fields, const QVariantList& values)
{
    db::Query q;
    QStringList marks;
    for (int i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    q.sql << QStringLiteral("INSERT INTO ") + quotedTable(table) << QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')')
          << QStringLiteral("VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    q.params = values;
    q.exec();
}

// An invalid QDate becomes a null QVariant, which is how an act without a date is stored.
QVariant dateOrBlank(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// Blank parts stay in the list as empty strings, so that each later part keeps its index.
QStringList address(const char* judet, const char* tipmun, const char* loc, const char* satul, const char* strada,
                    const char* nr, const char* bl, const char* sc, const char* et, const char* ap)
{
    QStringList out;
    for (const char* p : {judet, tipmun, loc, satul, strada, nr, bl, sc, et, ap})
        out << QString::fromUtf8(p);
    return out;
}

} // namespace

TownHallData townHall()
{
    TownHallData th;
    th.primaria = kTownHall;
    th.judet = 0; // ALBA
    return th;
}

// The ASSERT_TRUE below returns from this function only; the caller goes on after a failed copy.
void prepare(Program& program)
{
    QDir().mkpath(program.folders().dataInUse);
    QDir().mkpath(program.folders().tempFolder);
    createMissingTables(program);
    writeTownHall(program.settings(), townHall());
    for (const char* name : {"RaportAC.xls", "RaportCU.xls"}) {
        const QString from = qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/payloads/") + QLatin1String(name);
        const QString to = program.folders().dataInUse + QLatin1Char('/') + QLatin1String(name);
        // QFile::copy does not overwrite, so a template left from before would make it fail.
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << name;
    }
}

// Writes a row to all three tables whatever the type, so a certificate also has a permit row. The
// request date is fixed at 1 February 2017, outside the March period the reports ask for.
void add(Program& program, const Request& r)
{
    QStringList fields{"IDCERERE", "NRCERE", "DATACERE", "TIPCERE", "STATUT", "SUBSEMN", "SCOPT", "VALOARE"};
    QVariantList values{r.id, 100 + r.id, QDate(2017, 2, 1), r.type, r.statut, r.subsemn, r.scopt, r.valoare};
    for (int i = 0; i < 10; ++i) {
        fields << QLatin1String(kParts[i]) + QLatin1Char('1') << QLatin1String(kParts[i]) + QLatin1Char('2');
        // value(i) gives an empty string past the end of the list, so a request without addresses
        // still fills all twenty columns.
        values << r.domicile.value(i) << r.works.value(i);
    }
    insert(tableFile(program, QStringLiteral("Cereri")), fields, values);
    insert(tableFile(program, QStringLiteral("Aut")), {"IDCERERE", "NRAUT", "DATAAUT", "ARHITECT"},
           {r.id, r.nraut, dateOrBlank(r.dataaut), r.arhitect});
    insert(tableFile(program, QStringLiteral("Urb")), {"IDCERERE", "NRCERT", "DATACERT"},
           {r.id, r.nrcert, dateOrBlank(r.datacert)});
}

void addFixtureRequests(Program& program)
{
    const QString ac = QStringLiteral("Autorizatie de construire");
    const QString ad = QStringLiteral("Autorizatie de desfiintare");
    const QString cu = QStringLiteral("Certificat de urbanism");
    const QStringList full = address("ALBA", "comuna", "Ciugud", "Drambar", "Morii", "3A", "B2", "1", "4", "12");
    // The staircase part is a single space, unlike the empty strings around it.
    const QStringList sparse = address("ALBA", "municipiul", "Sebes", "", "Lalelelor", "7", "", " ", "", "");
    const QStringList home = address("SIBIU", "orasul", "Cisnadie", "", "Mare", "10", "", "", "", "");
    // One object serves all the requests; resetting it before each keeps values of the last one
    // from leaking into the next.
    Request r;
    // 1: permit 12 of 05.03.2017, every part of the works' address.
    r = {};
    r.id = 1; r.type = ac; r.subsemn = QStringLiteral("POPESCU ION"); r.scopt = QStringLiteral("construire casa");
    r.works = full; r.domicile = home; r.valoare = 150000.5; r.nraut = QStringLiteral("12"); r.dataaut = QDate(2017, 3, 5);
    r.arhitect = QStringLiteral("arh. RADU"); r.statut = QStringLiteral("in lucru");
    add(program, r);
    // 2: permit 3 of 20.03.2017, an address with blank parts, no value.
    r = {};
    r.id = 2; r.type = ac; r.subsemn = QStringLiteral("IONESCU ANA"); r.scopt = QStringLiteral("extindere");
    r.works = sparse; r.domicile = sparse; r.nraut = QStringLiteral("3"); r.dataaut = QDate(2017, 3, 20);
    add(program, r);
    // 3: permit 7 of the period's first day.
    r = {};
    // Shares its applicant with request 1 and its purpose with request 2, so a filter on both
    // leaves just this one.
    r.id = 3; r.type = ac; r.subsemn = QStringLiteral("POPESCU ION"); r.scopt = QStringLiteral("extindere");
    r.works = home; r.domicile = home; r.valoare = 2000; r.nraut = QStringLiteral("7"); r.dataaut = QDate(2017, 3, 1);
    add(program, r);
    // 4: a permit not yet dated; 5: a demolition permit; 6: a permit after the period.
    r = {};
    r.id = 4; r.type = ac; r.subsemn = QStringLiteral("FARA DATA"); r.nraut = QStringLiteral("9");
    add(program, r);
    r = {};
    r.id = 5; r.type = ad; r.subsemn = QStringLiteral("DEMOLARE SRL"); r.nraut = QStringLiteral("4"); r.dataaut = QDate(2017, 3, 10);
    // A certificate number and date within the period, on a request that is not a certificate: the
    // CU report has to go by type as well.
    r.nrcert = 4; r.datacert = QDate(2017, 3, 10);
    add(program, r);
    r = {};
    // One day past the period's end of 31 March.
    r.id = 6; r.type = ac; r.subsemn = QStringLiteral("APRILIE"); r.nraut = QStringLiteral("20"); r.dataaut = QDate(2017, 4, 1);
    add(program, r);
    // 7: certificate 12 of 05.03.2017 (its permit row dated too, which the
    // A.C. report must not take); 8: a certificate not yet dated.
    r = {};
    r.id = 7; r.type = cu; r.subsemn = QStringLiteral("MARIN ELENA"); r.scopt = QStringLiteral("vanzare");
    r.works = full; r.domicile = home; r.nrcert = 12; r.datacert = QDate(2017, 3, 5);
    r.nraut = QStringLiteral("99"); r.dataaut = QDate(2017, 3, 6);
    add(program, r);
    r = {};
    r.id = 8; r.type = cu; r.subsemn = QStringLiteral("FARA DATA CU"); r.nrcert = 13;
    add(program, r);
}

// Rows count from 1, as in the sheet, so first = 11 skips ten lines. A line matches a row only
// while no cell contains a line break.
QStringList libreOfficeRows(const QString& xls, int first, const QString& workDir)
{
    QFile f(xlsinterop::soffice(xls, QStringLiteral("csv"), workDir));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    return lines.mid(first - 1);
}

} // namespace reportfolder
