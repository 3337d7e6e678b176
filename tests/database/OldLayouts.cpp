/*
 * Builds data folders with the table layouts of older versions, so that the upgrade can be tested
 * against them. An OldLayout starts from the present CREATE TABLE statements, and drop and set
 * then take it back field by field; create writes the result to disk. A field newly added to the
 * schema therefore also appears in the old layouts until it is dropped here. insertRow and tableIn
 * fill and find the tables afterwards.
 */
#include "database/OldLayouts.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/os/FileNames.h"

#include <algorithm>
#include <stdexcept>

namespace {

const char* const kTables[] = {"CERERI", "AUT", "URB", "REGIM", "LOG"};

// Gives the file name with its particular mix of upper and lower case. The comparison is exact and
// expects upper case; a name not matched above gets the log's file.
const char* createdAs(const QString& table)
{
    if (table == QLatin1String("CERERI")) return "CERERI.DBF";
    if (table == QLatin1String("AUT")) return "Aut.DBF";
    if (table == QLatin1String("URB")) return "Urb.DBF";
    if (table == QLatin1String("REGIM")) return "REGIM.DBF";
    return "Log.dbf";
}

// The part before the first blank: "NRPR DECIMAL(10,0)" gives "NRPR".
QString fieldName(const QString& definition) { return definition.section(QLatin1Char(' '), 0, 0); }

} // namespace

OldLayout::OldLayout()
{
    for (const char* t : kTables) {
        QStringList defs;
        // The first line of the statement, with the file name, is skipped, so "x.dbf" is never
        // created. The rest is expected to hold one field per line.
        for (QString line : createTableStatement(QLatin1String(t), QStringLiteral("x.dbf")).mid(1)) {
            if (line == QLatin1String("("))
                continue;
            // The bracket may stand before the first field or on a line of its own. For a single
            // field, "(NRPR DECIMAL(20,0))" loses its first and last character and leaves "NRPR
            // DECIMAL(20,0)".
            if (line.startsWith(QLatin1Char('(')))
                line.remove(0, 1);
            line.chop(1);   // "," or ")"
            defs << line.trimmed();
        }
        tables_.insert(QLatin1String(t), defs);
    }
}

OldLayout& OldLayout::drop(const QString& table, const QStringList& fields)
{
    QStringList& defs = tables_[table];
    for (const QString& f : fields) {
        const qsizetype before = defs.size();
        defs.erase(std::remove_if(defs.begin(), defs.end(), [&](const QString& d) { return fieldName(d) == f; }),
                   defs.end());
        // Nothing was removed, so the name is misspelt or already dropped. Throwing keeps a test
        // from running on a layout that is not as old as it claims.
        if (defs.size() == before)
            throw std::logic_error(("no field " + f + " in " + table).toStdString());
    }
    return *this;
}

OldLayout& OldLayout::set(const QString& table, const QString& field, const QString& type)
{
    QStringList& defs = tables_[table];
    for (QString& d : defs)
        if (fieldName(d) == field) {
            // The new type goes in at the same position, so the order of the fields is kept.
            d = field + QLatin1Char(' ') + type;
            return *this;
        }
    // A field not found is added at the end. Unlike drop this does not throw, so a misspelt name
    // adds a field.
    defs << field + QLatin1Char(' ') + type;
    return *this;
}

void OldLayout::create(const QString& folder) const
{
    for (const char* t : kTables) {
        db::Query q;
        q.sql << QStringLiteral("CREATE TABLE \"") + folder + QLatin1Char('/') + QLatin1String(createdAs(QLatin1String(t))) +
                     QStringLiteral("\" (") + tables_.value(QLatin1String(t)).join(QStringLiteral(", ")) + QLatin1Char(')');
        q.exec();
    }
}

// Returns the present layout with one group of changes undone, chosen by letter. There is no 'O',
// and a letter without a case throws.
OldLayout OldLayout::forProbe(char probe)
{
    OldLayout l;
    switch (probe) {
    case 'A': l.set("CERERI", "DATAI", "DATE").drop("CERERI", {"VALAB"}); break;
    case 'B': l.set("CERERI", "CARTEF", "CHAR(30)"); break;
    case 'C': l.set("CERERI", "NR2", "CHAR(8)").drop("CERERI", {"SCOPT"}); break;
    case 'D': l.set("CERERI", "SUBSEMN", "CHAR(80)"); break;
    case 'E':
        l.set("CERERI", "DURATA", "DECIMAL(6,0)").set("CERERI", "STRADA1", "CHAR(60)").set("CERERI", "STRADA2", "CHAR(60)");
        l.drop("AUT", {"DURATA", "GROAPA"});
        break;
    case 'F': l.drop("CERERI", {"CNP", "RC"}); break;
    case 'G': l.drop("CERERI", {"FISIER"}); break;
    case 'H':
        l.set("CERERI", "CHITNR", "DECIMAL(10,0)").set("AUT", "NRPR", "DECIMAL(10,0)").set("AUT", "NRAUT", "DECIMAL(10,0)");
        break;
    case 'I': l.drop("REGIM", {"NRLINIE"}).set("REGIM", "LINIE", "CHAR(80)"); break;
    // Includes the changes of 'N', which widens the view to nothing more than the BB and CC
    // fields, and adds the three AA fields.
    case 'J':
        for (const char* f : {"AA1", "AA2", "AA3"})
            l.set("URB", f, "CHAR(20)");
        for (const char* f : {"BB1", "BB2", "BB3", "CC1", "CC2", "CC3"})
            l.set("URB", f, "CHAR(32)");
        break;
    case 'K': l.drop("URB", {"NRCERT", "DATACERT"}).drop("AUT", {"DATAAUT"}); break;
    case 'L':
        l.drop("AUT", {"ILNR", "ILDATA", "PVRNR", "PVRDATA", "TRNR", "TRVAL", "TRDATA", "OBS"}).drop("URB", {"AVIZM"});
        break;
    case 'M': l.drop("URB", {"X17", "X18", "X19"}); break;
    case 'N':
        for (const char* f : {"BB1", "BB2", "BB3", "CC1", "CC2", "CC3"})
            l.set("URB", f, "CHAR(32)");
        break;
    case 'P':
        l.drop("AUT", {"NRARHIT", "FILIALA", "NRAUT"});
        l.drop("URB", {"NRDU", "DATADU", "FAZADU", "CJL", "APM", "NRHC", "DATAHC", "AA1", "AA2", "AA3", "BB1", "BB2",
                       "BB3", "CC1", "CC2", "CC3", "TIPC"});
        l.set("URB", "X1", "CHAR(1)").set("URB", "X15", "CHAR(1)").set("URB", "TITLU", "CHAR(60)");
        l.set("URB", "D1", "CHAR(40)").set("URB", "D2", "CHAR(40)").set("URB", "D3", "CHAR(40)");
        l.set("CERERI", "TEMEI", "CHAR(100)");
        break;
    default: throw std::logic_error("no such probe");
    }
    return l;
}

OldLayout OldLayout::earliest()
{
    // Starts from 'P', which has the longest list of dropped fields, and then applies the changes
    // of the other letters that still have a field to act on.
    OldLayout l = forProbe('P');
    l.set("CERERI", "DATAI", "DATE").drop("CERERI", {"VALAB", "SCOPT", "CNP", "RC", "FISIER"});
    l.set("CERERI", "CARTEF", "CHAR(30)").set("CERERI", "NR2", "CHAR(8)").set("CERERI", "SUBSEMN", "CHAR(80)");
    l.set("CERERI", "DURATA", "DECIMAL(6,0)").set("CERERI", "STRADA1", "CHAR(60)").set("CERERI", "STRADA2", "CHAR(60)");
    l.set("CERERI", "CHITNR", "DECIMAL(10,0)");
    l.drop("AUT", {"DURATA", "GROAPA", "DATAAUT", "ILNR", "ILDATA", "PVRNR", "PVRDATA", "TRNR", "TRVAL", "TRDATA", "OBS"});
    // Only NRPR is narrowed here, although 'H' also changes NRAUT. 'P' has dropped NRAUT, and set
    // would bring it back as a new last field; the AA, BB and CC fields of URB are left out for
    // the same reason.
    l.set("AUT", "NRPR", "DECIMAL(10,0)");
    l.drop("URB", {"NRCERT", "DATACERT", "AVIZM", "X17", "X18", "X19"});
    l.drop("REGIM", {"NRLINIE"}).set("REGIM", "LINIE", "CHAR(80)");
    return l;
}

// A QVariantMap is walked in the order of its keys, so names, marks and values line up whatever
// order the caller wrote: {NR: 1, AB: 2} gives (AB, NR) with the values 2 and 1.
void insertRow(const QString& file, const QVariantMap& values)
{
    db::Query q;
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    q.sql << QStringLiteral("INSERT INTO \"") + file + QLatin1Char('"')
          << QLatin1Char('(') + values.keys().join(QStringLiteral(", ")) + QLatin1Char(')')
          << QStringLiteral("VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (const QVariant& v : values)
        q.addParam(v);
    q.exec();
}

QString tableIn(const QString& folder, const QString& table)
{
    // The table name is put in upper case because createdAs compares exactly; the file is then
    // searched for without regard to case.
    return os::findNoCase(folder, QLatin1String(createdAs(table.toUpper())));
}
