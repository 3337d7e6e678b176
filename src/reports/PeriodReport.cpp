/*
 * Produces the report of the acts issued in a period, for building permits (AC) or urbanism
 * certificates (CU). PeriodReport::produce opens the template, gathers the acts into a temporary
 * table with one INSERT ... SELECT, completes that table with texts composed in C++, then sorts it
 * with a second query and hands the rows to the exporter. The order matters: the room left in the
 * opened template limits how many acts may be gathered, and the sort uses a column that only the
 * completing step fills.
 */
#include "reports/PeriodReport.h"

#include "database/AddressPrefix.h"
#include "database/ChangeLog.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/Table.h"
#include "platform/os/Failure.h"
#include "platform/os/MessagePort.h"
#include "platform/os/ProgressPort.h"
#include "reports/TemplateExporter.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QFile>

#include <string_view>
#include <vector>

namespace {

const QString kHeading = QStringLiteral("Raport");

// The report table, field by field: CREATE TABLE walks this list.
struct ReportField {
    const char* name;
    const char* type;
};
// The order here is also the order of the values in each row that completeRows holds in memory, so
// the index constants below must follow any change to it.
constexpr ReportField kReportFields[] = {
    {"PRIMARIA", "CHAR(50)"},   {"NRA", "CHAR(16)"},      {"DATAA", "DATE"},        {"SUBSEMN", "CHAR(160)"},
    {"SCOPT", "CHAR(240)"},     {"ADRESA", "CHAR(240)"},  {"JUDET2", "CHAR(20)"},   {"TIPMUN2", "CHAR(10)"},
    {"LOC2", "CHAR(20)"},       {"SATUL2", "CHAR(20)"},   {"STRADA2", "CHAR(200)"}, {"NR2", "CHAR(16)"},
    {"BL2", "CHAR(8)"},         {"SC2", "CHAR(4)"},       {"ET2", "CHAR(4)"},       {"AP2", "CHAR(4)"},
    {"ADRESADOM", "CHAR(240)"}, {"JUDET1", "CHAR(20)"},   {"TIPMUN1", "CHAR(10)"},  {"LOC1", "CHAR(20)"},
    {"SATUL1", "CHAR(20)"},     {"STRADA1", "CHAR(200)"}, {"NR1", "CHAR(16)"},      {"BL1", "CHAR(8)"},
    {"SC1", "CHAR(4)"},         {"ET1", "CHAR(4)"},       {"AP1", "CHAR(4)"},       {"VALOARE", "DECIMAL(12,2)"},
    {"STATUT", "CHAR(12)"},     {"ARHITECT", "CHAR(40)"}, {"NR", "CHAR(25)"},       {"NRCERE", "DECIMAL(10,0)"},
    {"NRORD", "DECIMAL(10,0)"},
};

// Where the composed texts go in a row of kReportFields.
constexpr size_t kNra = 1, kAdresa = 5, kAdresaDom = 16, kNr = 30, kNrOrd = 32;
// A field inserted or moved above shifts the indices; these checks then stop the build instead of
// letting a composed text land in another column.
static_assert(std::string_view(kReportFields[kNra].name) == "NRA");
static_assert(std::string_view(kReportFields[kNrOrd].name) == "NRORD");
static_assert(std::string_view(kReportFields[kAdresa].name) == "ADRESA");
static_assert(std::string_view(kReportFields[kAdresaDom].name) == "ADRESADOM");
static_assert(std::string_view(kReportFields[kNr].name) == "NR");

// How each part of an address is written; an empty prefix keeps the text as it is.
constexpr const char* kAddressPrefixes[10] = {"jud.", "", "", "satul ", "str.", "nr.", "bl.", "sc.", "et.", "ap."};
// Runs parallel to kAddressPrefixes and kPartNames: one index means the same part in all three.
// The kinds at 1 and 2 are not used, because composeAddress copies parts with an empty prefix
// without calling withPrefix.
constexpr PrefixKind kPrefixKinds[10] = {
    PrefixKind::County, PrefixKind::County, PrefixKind::County,    PrefixKind::Village, PrefixKind::Street,
    PrefixKind::Number, PrefixKind::Block,  PrefixKind::Staircase, PrefixKind::Floor,   PrefixKind::Flat};
// Column names without their final digit: "STRADA" becomes STRADA2 in the address of the works and
// STRADA1 in the domicile.
constexpr const char* kPartNames[10] = {"JUDET", "TIPMUN", "LOC", "SATUL", "STRADA", "NR", "BL", "SC", "ET", "AP"};

QString dateText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Everything other than "CU" counts as permits here; produce refuses unknown scopes before this is
// asked.
bool isCertificates(const QString& scope) { return scope == QLatin1String("CU"); }

// Removes the report table on every way out, so a failure leaves nothing in
// the temporary folder.
class TableRemoval {
public:
    explicit TableRemoval(QString path) : path_(std::move(path)) {}
    // Removing a file that does not exist does no harm, so the object can be set up before the
    // table is created.
    ~TableRemoval() { QFile::remove(path_); }
    // A copy would delete the table when it went out of scope, while the first object still stood
    // for it.
    TableRemoval(const TableRemoval&) = delete;
    TableRemoval& operator=(const TableRemoval&) = delete;

private:
    QString path_;
};

} // namespace

// Joins up to ten address parts, given in the order of kPartNames, with single blanks. Blank parts
// are skipped together with their prefix, so a house without a block or a flat leaves no empty
// "bl." or "ap." behind. A shorter list is accepted.
QString composeAddress(const QStringList& parts)
{
    QString out;
    for (int i = 0; i < 10 && i < parts.size(); ++i) {
        const QString trimmed = parts[i].trimmed();
        if (trimmed.isEmpty())
            continue;
        const QLatin1String prefix(kAddressPrefixes[i]);
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        // A part without a prefix goes in exactly as given, while the others are trimmed first.
        out += prefix.size() == 0 ? parts[i] : withPrefix(prefix, kPrefixKinds[i], trimmed);
    }
    return out;
}

// Gives the leading digits of an act number as a value to sort by: "12/B" gives 12. Text that does
// not begin with a digit gives a null QVariant, which completeRows does not write.
QVariant numberOrder(const QString& number)
{
    qsizetype digits = 0;
    // Ten digits is what NRORD, a DECIMAL(10,0), can hold, and it also keeps toLongLong within
    // range. The test below 0x80 is needed because isDigit accepts digits of other scripts too.
    while (digits < number.size() && digits < 10 && number[digits].isDigit() && number[digits].unicode() < 0x80)
        ++digits;
    return digits == 0 ? QVariant() : QVariant(number.left(digits).toLongLong());
}

// "12/B" issued on 5 March 2024 gives "12/B/05.03.2024".
QString reportNumber(const QString& number, const QDate& date) { return number + QLatin1Char('/') + dateText(date); }

// Composes the statement that copies the acts of the period into the report table, and fills
// `params` with the values for its "?" marks. The two belong together: the statement cannot run
// with another call's values.
QStringList reportInsertStatement(const Program& program, const PeriodReportRequest& request, const QString& table,
                                  const QString& townHall, QVariantList* params)
{
    const bool cu = isCertificates(request.scope);
    // The period is tested on the act's own date, with both end days included.
    const QString dateField = cu ? QStringLiteral("A.DATACERT") : QStringLiteral("A.DATAAUT");
    QStringList sql;
    // The column list and the SELECT list pair up by position, so a change to one needs the same
    // change in the other. ADRESA and ADRESADOM receive empty texts, and NR and NRORD are left out
    // altogether; completeRows fills all four.
    sql << QStringLiteral("INSERT INTO ") + quotedTable(table)
        << QStringLiteral("(PRIMARIA, NRA, DATAA, SUBSEMN, SCOPT,")
        << QStringLiteral(" ADRESA,    JUDET2, TIPMUN2, LOC2, SATUL2, STRADA2, NR2, BL2, SC2, ET2, AP2,")
        << QStringLiteral(" ADRESADOM, JUDET1, TIPMUN1, LOC1, SATUL1, STRADA1, NR1, BL1, SC1, ET1, AP1,")
        << QStringLiteral(" VALOARE, STATUT, ARHITECT, NRCERE)")
        // A town hall name edited into the settings file by hand may hold a
        // quote, so it is bound like the texts chosen in the lists.
        << QStringLiteral("SELECT ?,")
        // The permit number is text ("12/B"): it goes in as written. A data
        // folder of the early layout holds it as a number, which the cast
        // writes as its digits.
        << (cu ? QStringLiteral("CAST(A.NRCERT AS CHAR(16)), A.DATACERT,")
               : QStringLiteral("CAST(A.NRAUT AS CHAR(16)),  A.DATAAUT,"))
        << QStringLiteral("B.SUBSEMN, B.SCOPT,")
        << QStringLiteral("\"\", B.JUDET2, B.TIPMUN2, B.LOC2, B.SATUL2, B.STRADA2, B.NR2, B.BL2, B.SC2, B.ET2, B.AP2,")
        << QStringLiteral("\"\", B.JUDET1, B.TIPMUN1, B.LOC1, B.SATUL1, B.STRADA1, B.NR1, B.BL1, B.SC1, B.ET1, B.AP1,")
        << QStringLiteral("B.VALOARE, B.STATUT,")
        << (cu ? QStringLiteral("\"\", B.NRCERE") : QStringLiteral("A.ARHITECT, B.NRCERE"))
        << QStringLiteral("FROM ") +
               quotedTable(tableFile(program, cu ? QStringLiteral("Urb") : QStringLiteral("Aut"))) +
               QStringLiteral(" A")
        << QStringLiteral("FULL JOIN ") + quotedTable(tableFile(program, QStringLiteral("Cereri"))) +
               QStringLiteral(" B")
        << QStringLiteral("ON A.IDCERERE=B.IDCERERE")
        << QStringLiteral("WHERE B.TIPCERE=\"%1\"")
               .arg(cu ? QStringLiteral("Certificat de urbanism") : QStringLiteral("Autorizatie de construire"))
        << QStringLiteral("AND %1>=\"%2\" AND %1<=\"%3\"").arg(dateField, dateText(request.from), dateText(request.to))
        // The entry form dates every request on its day and leaves the number
        // 0 or blank until the act is issued: only a numbered act was issued.
        << (cu ? QStringLiteral("AND A.NRCERT>0") : QStringLiteral("AND CAST(A.NRAUT AS CHAR(16))<>\"0\""));
    // Values are appended in the order their "?" stand in the text: the town hall in the SELECT
    // list first, then the purpose, then the applicant. Moving a condition means moving its append
    // as well.
    params->clear();
    params->append(townHall);
    if (!request.scopt.isEmpty()) {
        sql << QStringLiteral("AND B.SCOPT=?");
        params->append(request.scopt);
    }
    if (!request.subsemn.isEmpty()) {
        sql << QStringLiteral("AND B.SUBSEMN=?");
        params->append(request.subsemn);
    }
    return sql;
}

PeriodReport::PeriodReport(Program& program, ProgressPort& progress, TemplateExporter& exporter,
                           const TownHallData& townHall)
    : program_(program), progress_(progress), exporter_(exporter), townHall_(townHall)
{
}

// Scope "AC" gives RaportAC.xls in the data folder in use.
QString PeriodReport::templatePath(const QString& scope) const
{
    return program_.folders().dataInUse + QStringLiteral("/Raport") + scope + QStringLiteral(".xls");
}

// Returns the path of the report, or an empty string once the user has been told why there is
// none. An unknown scope, and errors not caught below, reach the caller as exceptions instead.
QString PeriodReport::produce(const PeriodReportRequest& request, const QString& outFile)
{
    if (request.scope != QLatin1String("AC") && request.scope != QLatin1String("CU"))
        throw os::Failure(QStringLiteral("Raportul \"%1\" nu exista: alegeti AC sau CU.").arg(request.scope));

    // The template is read first: a report that cannot be written is not built.
    const QString templateFile = templatePath(request.scope);
    // The template can fail in two ways: openTemplate returns false, reported as a missing file,
    // or throws, reported with the reason. Both end the run before a table is made.
    try {
        if (!exporter_.openTemplate(templateFile)) {
            program_.messages().mesaj(kHeading, QStringLiteral("Lipseste modelul de raport ") + templateFile + QLatin1Char('!'),
                                      msg::Error, msg::OK);
            return {};
        }
    } catch (const os::Failure& e) {
        program_.messages().mesaj(kHeading,
                                  QStringLiteral("Modelul de raport ") + templateFile + QStringLiteral(" nu poate fi citit:\r")
                                      + e.message(),
                                  msg::Error, msg::OK);
        return {};
    }

    const QString table = Payloads::uniqueTempName(program_, QStringLiteral("Rap") + request.scope, QStringLiteral(".dbf"));
    if (table.isEmpty()) {
        program_.messages().mesaj(kHeading, QStringLiteral("Nu pot scrie in ") + program_.folders().programFolder + QLatin1Char('!'),
                                  msg::Error, msg::OK);
        return {};
    }
    // Declared before every object that opens the table. Locals are destroyed in reverse order, so
    // the `rows` query below goes first and the file is removed after it, also when an exception
    // passes through.
    TableRemoval removal(table);

    // The acts are counted as they are gathered, before any of them is
    // written: a period whose acts the sheet cannot hold ends there.
    const int fit = exporter_.rowsThatFit();
    {
        // The progress window covers both gathering and completing, since completeRows moves its
        // position; it ends with this block, before the sheet is written. The log entry comes
        // before the gathering, so a run refused for too many acts is logged too.
        ProgressScope shown(progress_, QStringLiteral("Creez raportul..."));
        writeLog(program_, QStringLiteral("Generare Raport ") + request.scope);
        try {
            // A limit of 0 is passed only for a negative `fit`. A fit of 0 is raised to 1 so that
            // a full sheet is not confused with that case; a fit of 500 goes through as 500.
            fillTable(request, table, QStringLiteral("Primaria ") + townHall_.primaria, fit < 0 ? 0 : quint32(std::max(fit, 1)));
        } catch (const db::TooManyRows& e) {
            program_.messages().mesaj(kHeading,
                                      QStringLiteral("Perioada aleasa are %1 acte, iar foaia raportului mai are loc pentru "
                                                     "%2 randuri (un fisier XLS are cel mult 65536).\rAlegeti o perioada "
                                                     "mai scurta. Raportul nu a fost scris.")
                                          .arg(e.rows())
                                          .arg(fit),
                                      msg::Error, msg::OK);
            return {};
        }
        // Must run before the query below, which sorts by NRORD.
        completeRows(table);
    }

    db::Query rows(program_.engine());
    // NRORD sorts by value, so 9 comes before 10, which as text would be the other way round. NRA
    // then separates numbers with equal leading digits, such as "12/A" and "12/B".
    rows.sql << QStringLiteral("SELECT * FROM ") + quotedTable(table)
             << (request.order == ReportOrder::ByDate ? QStringLiteral("ORDER BY DATAA, NRORD, NRA")
                                                      : QStringLiteral("ORDER BY NRORD, NRA, DATAA"));
    rows.open();

    // The marker gets the bare name, while the PRIMARIA column was filled with "Primaria " in
    // front of it.
    exporter_.fillMarker(QStringLiteral("#Primaria"), townHall_.primaria);
    exporter_.fillMarker(QStringLiteral("#Judet"), countyList().value(townHall_.judet));
    exporter_.fillMarker(QStringLiteral("[Perioada]"),
                         QStringLiteral("in perioada ") + dateText(request.from) + QStringLiteral(" - ") + dateText(request.to));
    exporter_.writeRows(rows);
    rows.close();
    // Without a given file the exporter settles the name while saving, so outputPath is asked only
    // afterwards.
    if (outFile.isEmpty()) {
        exporter_.saveReport(true);
        return exporter_.outputPath();
    }
    exporter_.saveReportAs(outFile);
    return outFile;
}

// Called twice for each report, by fillTable and again by completeRows, so both tables have the
// same layout.
void PeriodReport::createTable(const QString& table)
{
    db::Query create(program_.engine());
    create.sql << QStringLiteral("CREATE TABLE ") + quotedTable(table);
    constexpr size_t count = std::size(kReportFields);
    // Writes one line per field: the first opens the bracket, "(PRIMARIA CHAR(50),", and the last
    // closes it, "NRORD DECIMAL(10,0))".
    for (size_t i = 0; i < count; ++i)
        create.sql << QStringLiteral("%1%2 %3%4")
                          .arg(i == 0 ? QStringLiteral("(") : QString(), QLatin1String(kReportFields[i].name),
                               QLatin1String(kReportFields[i].type), i + 1 == count ? QStringLiteral(")") : QStringLiteral(","));
    create.exec();
}

// Creates the empty table and runs the INSERT under the row limit. db::TooManyRows is left to
// produce, which knows the period and words the message.
void PeriodReport::fillTable(const PeriodReportRequest& request, const QString& table, const QString& townHall, quint32 rowLimit)
{
    createTable(table);
    db::Query insert(program_.engine());
    insert.sql = reportInsertStatement(program_, request, table, townHall, &insert.params);
    insert.rowLimit = rowLimit;
    insert.exec();
}

// Reads every gathered row, works out the composed columns and writes all rows to a fresh table of
// the same name. The whole report is in memory meanwhile.
void PeriodReport::completeRows(const QString& table)
{
    // The rows are completed in memory and the table is written anew by
    // appends: a change in place costs a safe-write file per row, which the
    // thousands of rows of a long period would pay for a file nobody shares.
    std::vector<std::vector<QVariant>> rows;
    constexpr size_t fieldCount = std::size(kReportFields);
    {
        // The inner block ends the life of this table object before the file under it is removed
        // and created again.
        db::Table filled(table);
        filled.open(true);
        rows.reserve(size_t(filled.recordCount()));
        QStringList works, domicile;
        for (filled.first(); !filled.eof(); filled.next()) {
            std::vector<QVariant> row(fieldCount);
            // Every column is copied, not just the composed ones, because the new table starts
            // empty and gets nothing from the old one.
            for (size_t f = 0; f < fieldCount; ++f)
                row[f] = filled.fieldByName(QLatin1String(kReportFields[f].name)).value();
            works.clear();
            domicile.clear();
            for (const char* part : kPartNames) {
                works << filled.fieldByName(QLatin1String(part) + QLatin1Char('2')).asString();
                domicile << filled.fieldByName(QLatin1String(part) + QLatin1Char('1')).asString();
            }
            const QString number = filled.fieldByName(QStringLiteral("NRA")).asString().trimmed();
            // The trimmed number replaces the stored one, and the sort value and the "number/date"
            // text are both made from it.
            row[kNra] = number;
            row[kNrOrd] = numberOrder(number);
            row[kNr] = reportNumber(number, filled.fieldByName(QStringLiteral("DATAA")).asDate());
            row[kAdresa] = composeAddress(works);
            row[kAdresaDom] = composeAddress(domicile);
            rows.push_back(std::move(row));
        }
    }
    // From here until the appends are done, the rows exist only in `rows`. The old file has to go
    // first, since createTable uses the same path.
    QFile::remove(table);
    createTable(table);

    const int total = int(rows.size());
    progress_.setMaximum(total);
    db::Table completed(table);
    completed.open(true);
    int done = 0, shownPercent = 0;
    // With no rows the body never runs, so the division by `total` cannot meet a zero.
    for (const std::vector<QVariant>& row : rows) {
        completed.append();
        // Null values are skipped, so a field without a value stays as append left it.
        for (size_t f = 0; f < fieldCount; ++f)
            if (!row[f].isNull())
                completed.setField(QLatin1String(kReportFields[f].name), row[f]);
        completed.post();
        // The window repaints once per percent, not once per row.
        const int percent = int(qint64(++done) * 100 / total);
        // With 30000 rows the percent first changes at row 300, then every 300 rows. The position
        // is given in rows, matching the maximum set above.
        if (percent != shownPercent) {
            shownPercent = percent;
            progress_.setPosition(done);
        }
    }
    // Closed here so that the writing is finished before produce opens its query on the same file.
    completed.close();
}
