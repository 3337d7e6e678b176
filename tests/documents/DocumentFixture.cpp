/*
 * Sets up a sandboxed data folder in which documents can be issued, and supplies the requests to
 * issue them from. Constructing the fixture creates the tables and writes the installed files, so
 * rows can be added straight away. A test takes a full request as maps from column name to value,
 * changes what it is about, and stores it under an id of its choice; the regime texts are cut into
 * numbered lines on the way. The two free functions serve the checks on finished documents, one
 * through LibreOffice and one on the raw RTF.
 */
#include "DocumentFixture.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "startup/Payloads.h"

#include <QProcess>
#include <QStandardPaths>

// The reference is bound to a Program owned by box, so box must stay declared before program in
// the class: members are initialised in the order of their declaration.
DocumentFixture::DocumentFixture() : program(box.program())
{
    createMissingTables(program);
    Payloads::writeInstalledFiles(program);
}

// Only builds the path; tests also use it for files that must not be there.
QString DocumentFixture::dataFile(const QString& name) const
{
    return box.folders().dataInUse + QLatin1Char('/') + name;
}

// The type is used as an index without a check, so it must be 0, 1 or 2. Only TIPCERE depends on
// it: the AUT and URB values are filled in for every type.
RequestData DocumentFixture::fullRequest(int type)
{
    static const char* const types[] = {"Autorizatie de construire", "Autorizatie de desfiintare", "Certificat de urbanism"};
    RequestData d;
    // Some values are there for a rule the tests check: SUBSEMN holds the comma-below form of Ș,
    // and both streets begin with "Str. ", which a template also writes itself.
    d.cereri = {
        {"NRCERE", 412}, {"DATACERE", "03.02.2026"}, {"TIPCERE", types[type]}, {"STATUT", "aprobata"},
        {"SUBSEMN", QStringLiteral("POPESCU ȘTEFAN")}, {"CNP", "1800101010016"}, {"RC", "J01/12/2001"},
        {"TIPDOM1", "domiciliul"}, {"JUDET1", "Alba"}, {"TIPMUN1", "municipiul"}, {"LOC1", "Alba Iulia"},
        {"SATUL1", "Micesti"}, {"CODPOS1", "510001"}, {"STRADA1", "Str. Lalelelor"}, {"NR1", "7A"}, {"BL1", "B3"},
        {"SC1", "2"}, {"ET1", "4"}, {"AP1", "15"}, {"TEL1", "0258123456"}, {"EMAIL1", "stefan@example.ro"},
        {"JUDET2", "Sibiu"}, {"TIPMUN2", "comuna"}, {"LOC2", "Cisnadie"}, {"SATUL2", "Sadu"}, {"CODPOS2", "557260"},
        {"STRADA2", "Str. Morii"}, {"NR2", "101"}, {"BL2", "C1"}, {"SC2", "A"}, {"ET2", "P"}, {"AP2", "3"},
        {"CARTEF", "CF 70123 Cisnadie"}, {"VALOARE", 185000.5}, {"VALAB", 24}, {"TAXA", 950.25},
        {"CHITNR", "CH 4471"}, {"CHITDATA", "04.02.2026"}, {"PRIMAR", "IONESCU MIHAI"}, {"SECRETAR", "RUSU ANA"},
        {"ARHSEF", "MARIN DAN"}, {"UTZ", "CLARA"}, {"SCOPT", "CONSTRUIRE LOCUINTA P+1"}, {"FISIER", ""}};
    // ARHITECT begins with "arh. " for the same reason as the streets: the title must not be
    // printed twice.
    d.aut = {
        {"NRPR", "PR 88"}, {"NRAUT", "AC 31"}, {"DATAAUT", "10.02.2026"}, {"DATAPR", "15.01.2026"}, {"DURATA", 18},
        {"ILNR", 0}, {"PVRNR", 0}, {"TRNR", 0}, {"TRVAL", 0}, {"OBS", "fara"}, {"ELAB", "SC PROIECT SRL"},
        {"JUDETP", "Cluj"}, {"TIPMUNP", "municipiul"}, {"LOCP", "Turda"}, {"SATULP", "Oprisani"},
        {"CODPOSP", "401001"}, {"STRADAP", "Str. Avram Iancu"}, {"NRP", "9"}, {"BLP", "D2"}, {"SCP", "1"},
        {"ETP", "2"}, {"APP", "8"}, {"ARHITECT", "arh. Pavel Toma"}, {"GROAPA", "depozitul ecologic Galda"},
        {"NRARHIT", "4512"}, {"FILIALA", "Transilvania"}};
    // Three of the X boxes are ticked and the others are left out, so a document has to show both
    // states.
    d.urb = {
        {"NRCERT", 77}, {"DATACERT", "12.02.2026"}, {"X2", "X"}, {"X5", "X"}, {"X17", "X"}, {"E", "taxa de autorizare"},
        {"POATEFI", "DA"}, {"NRDU", "PUG 3"}, {"DATADU", "01.06.2010"}, {"FAZADU", "PUG"}, {"CJL", "Sibiu"},
        {"APM", "APM Sibiu, str. Hipodromului 2A"}, {"NRHC", "HCL 45"}, {"DATAHC", "30.06.2010"},
        {"AA1", "aviz drumuri"}, {"BB1", "aviz Directia pentru Cultura"}, {"CC1", "studiu geotehnic"},
        {"TIPC", "local"}, {"AVIZM", "DA"}};
    // A semicolon parts the segments that go to the numbered slots of a template: LUCSCOP gives
    // "locuinta P+1" for slot 1, "imprejmuire" for slot 2 and "bransamente" for slot 3.
    d.regime = {{"REGJUR", "teren intravilan; proprietate privata"},
                {"REGEC", "folosinta actuala curti constructii"},
                {"REGTEH", "POT maxim 35%; CUT maxim 1,2; regim de inaltime P+1"},
                {"LUCSCOP", "locuinta P+1; imprejmuire; bransamente"}};
    return d;
}

namespace {

// Names, marks and parameters grow together, IDCERERE first and then the map's keys in sorted
// order, so the nth mark belongs to the nth name. An empty map still gives a valid row with the id
// alone.
void insertRow(const QString& file, int id, const QMap<QString, QVariant>& fields)
{
    db::Query q;
    QStringList names{QStringLiteral("IDCERERE")};
    QStringList marks{QStringLiteral("?")};
    q.addParam(id);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        q.addParam(it.value());
    }
    q.sql << QStringLiteral("INSERT INTO ") + quotedTable(file) << QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')')
          << QStringLiteral("VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    q.exec();
}

} // namespace

// Adds rows and removes none, so each call needs an id not used before in this fixture. AUT and
// URB both get a row, whatever the request's type.
void DocumentFixture::addRequest(int id, const RequestData& data)
{
    insertRow(tableFile(program, QStringLiteral("Cereri")), id, data.cereri);
    insertRow(tableFile(program, QStringLiteral("Aut")), id, data.aut);
    insertRow(tableFile(program, QStringLiteral("Urb")), id, data.urb);
    for (auto it = data.regime.begin(); it != data.regime.end(); ++it) {
        // Cuts the text into lines of 120 characters numbered from 1: 250 characters give lines of
        // 120, 120 and 10. An empty text gives no row at all.
        for (int n = 0; n * 120 < it.value().size(); ++n)
            insertRow(tableFile(program, QStringLiteral("Regim")), id,
                      {{"DENUM", it.key()}, {"NRLINIE", n + 1}, {"LINIE", it.value().mid(n * 120, 120)}});
    }
}

// All files go through a single LibreOffice run. The result is also false when that run takes
// longer than 240 seconds or ends with an error code.
bool convertWithOffice(const QStringList& files, const QString& format, const QString& outDir)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile of its own keeps this run apart from a LibreOffice already open under the user's
    // normal profile, which would otherwise take over the request.
    p.start(office, QStringList{QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile"),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                QStringLiteral("--outdir"), outDir}
                        + files);
    return p.waitForFinished(240000) && p.exitCode() == 0;
}

// Zero means equal numbers, not correct nesting: "}{" gives 0 too.
int braceBalance(const QByteArray& rtf)
{
    return int(rtf.count('{')) - int(rtf.count('}'));
}
