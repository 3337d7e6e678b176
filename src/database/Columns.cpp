/*
 * Holds the one description of the database columns and derives from it the declared SQL types,
 * the column lists for INSERT and UPDATE, and lookups by name. Each table has a constant array of
 * rows; columnsOf() maps a Table to its array, and the other column functions go through it. The
 * two place numbers in a row are independent of the row's position, and written() sorts by one or
 * the other. Nothing here changes at run time, so the spans and pointers handed out stay valid for
 * the whole program.
 */
#include "database/Columns.h"

#include <algorithm>
#include <vector>

namespace columns {

namespace {

// Short names that keep each row below on one line. The functions here choose rows by array and do
// not look at a row's table field, so a row must carry the short name of the array it stands in.
constexpr Table CE = Table::Cereri;
constexpr Table AU = Table::Aut;
constexpr Table UR = Table::Urb;
constexpr Table RE = Table::Regim;
constexpr Table LO = Table::Log;
// The storage decides which numbers of a row count: Char uses the width, Decimal the width and the
// decimals, and Date neither, which is why the Date rows have 0 and 0.
constexpr Storage Ch = Storage::Char;
constexpr Storage Dec = Storage::Decimal;
constexpr Storage Day = Storage::Date;

// Each line: table, name, storage, width, decimals, kind, place in the
// INSERT, place in the UPDATE, form control, document placeholder.

// The request itself. IDCERERE, TIPCERE and STATUT fill no placeholder. A
// change keeps IDCERERE and UTZ (the operator who added the request); FISIER
// is written by the attachments only.
constexpr Column kCereri[] = {
    {CE, "IDCERERE", Dec, 10, 0, Kind::Whole, 1, 0, "", ""},
    {CE, "NRCERE", Dec, 10, 0, Kind::Whole, 2, 1, "NrCere", "NRCERE"},
    {CE, "DATACERE", Day, 0, 0, Kind::Date, 3, 2, "DataCere", "DATACERE"},
    {CE, "TIPCERE", Ch, 30, 0, Kind::Text, 4, 3, "TipCere", ""},
    {CE, "STATUT", Ch, 12, 0, Kind::Text, 5, 4, "Statut", ""},
    {CE, "SUBSEMN", Ch, 160, 0, Kind::Text, 6, 5, "Subsemn", "SUBSEMN"},
    {CE, "CNP", Ch, 16, 0, Kind::Text, 7, 6, "CNP1", "CNP"},
    {CE, "RC", Ch, 16, 0, Kind::Text, 8, 7, "RC", "RC"},
    {CE, "TIPDOM1", Ch, 12, 0, Kind::Text, 9, 8, "TipDom1", "TIPDOM1"},
    {CE, "JUDET1", Ch, 20, 0, Kind::Text, 10, 9, "Judet1", "JUDET1"},
    {CE, "TIPMUN1", Ch, 10, 0, Kind::Text, 11, 10, "TipMun1", "TIPMUN1"},
    {CE, "LOC1", Ch, 20, 0, Kind::Text, 12, 11, "Loc1", "LOC1"},
    {CE, "SATUL1", Ch, 20, 0, Kind::Text, 13, 12, "Satul1", "SATUL1"},
    {CE, "CODPOS1", Ch, 7, 0, Kind::Text, 14, 13, "CodPos1", "CODPOS1"},
    {CE, "STRADA1", Ch, 200, 0, Kind::Text, 15, 14, "Strada1", "STRADA1"},
    {CE, "NR1", Ch, 8, 0, Kind::Text, 16, 15, "Nr1", "NR1"},
    {CE, "BL1", Ch, 8, 0, Kind::Text, 17, 16, "Bl1", "BL1"},
    {CE, "SC1", Ch, 4, 0, Kind::Text, 18, 17, "Sc1", "SC1"},
    {CE, "ET1", Ch, 4, 0, Kind::Text, 19, 18, "Et1", "ET1"},
    {CE, "AP1", Ch, 4, 0, Kind::Text, 20, 19, "Ap1", "AP1"},
    {CE, "TEL1", Ch, 12, 0, Kind::Text, 21, 20, "Tel1", "TEL1"},
    {CE, "EMAIL1", Ch, 32, 0, Kind::Text, 22, 21, "Email1", "EMAIL1"},
    {CE, "JUDET2", Ch, 20, 0, Kind::Text, 23, 22, "Judet2", "JUDET2"},
    {CE, "TIPMUN2", Ch, 10, 0, Kind::Text, 24, 23, "TipMun2", "TIPMUN2"},
    {CE, "LOC2", Ch, 20, 0, Kind::Text, 25, 24, "Loc2", "LOC2"},
    {CE, "SATUL2", Ch, 20, 0, Kind::Text, 26, 25, "Satul2", "SATUL2"},
    {CE, "CODPOS2", Ch, 7, 0, Kind::Text, 27, 26, "CodPos2", "CODPOS2"},
    {CE, "STRADA2", Ch, 200, 0, Kind::Text, 28, 27, "Strada2", "STRADA2"},
    {CE, "NR2", Ch, 16, 0, Kind::Text, 29, 28, "Nr2", "NR2"},
    {CE, "BL2", Ch, 8, 0, Kind::Text, 30, 29, "Bl2", "BL2"},
    {CE, "SC2", Ch, 4, 0, Kind::Text, 31, 30, "Sc2", "SC2"},
    {CE, "ET2", Ch, 4, 0, Kind::Text, 32, 31, "Et2", "ET2"},
    {CE, "AP2", Ch, 4, 0, Kind::Text, 33, 32, "Ap2", "AP2"},
    {CE, "CARTEF", Ch, 100, 0, Kind::Text, 34, 33, "Cartef", "CARTEF"},
    {CE, "VALOARE", Dec, 12, 2, Kind::Amount, 35, 34, "Valoare", "VALOARE"},
    {CE, "VALAB", Dec, 6, 0, Kind::Whole, 36, 35, "Valab", "VALAB"},
    {CE, "TAXA", Dec, 8, 2, Kind::Amount, 37, 37, "Taxa", "TAXA"},
    {CE, "CHITNR", Ch, 24, 0, Kind::Sanitised, 38, 38, "ChitNr", "CHITNR"},
    {CE, "CHITDATA", Day, 0, 0, Kind::Date, 39, 39, "ChitData", "CHITDATA"},
    {CE, "PRIMAR", Ch, 40, 0, Kind::Text, 40, 40, "", "PRIMAR"},
    {CE, "SECRETAR", Ch, 40, 0, Kind::Text, 41, 41, "", "SECRETAR"},
    {CE, "ARHSEF", Ch, 40, 0, Kind::Text, 42, 42, "", "ARHSEF"},
    {CE, "UTZ", Ch, 32, 0, Kind::Text, 43, 0, "", "UTZ"},
    {CE, "SCOPT", Ch, 240, 0, Kind::Text, 44, 36, "ScopT", "SCOPT"},
    {CE, "FISIER", Ch, 16, 0, Kind::Text, 0, 0, "", "FISIER"},
};

// The permit's details (requests of types 0 and 1).
constexpr Column kAut[] = {
    {AU, "IDCERERE", Dec, 10, 0, Kind::Whole, 1, 0, "", ""},
    {AU, "NRPR", Ch, 16, 0, Kind::Sanitised, 2, 1, "NrPr", "NRPR"},
    {AU, "NRAUT", Ch, 16, 0, Kind::Sanitised, 27, 26, "NrAut", "NRAUT"},
    {AU, "DATAAUT", Day, 0, 0, Kind::Date, 28, 27, "DataAut", "DATAAUT"},
    {AU, "DATAPR", Day, 0, 0, Kind::Date, 3, 2, "DataPr", "DATAPR"},
    {AU, "DURATA", Dec, 6, 0, Kind::Whole, 4, 3, "Durata", "DURATA"},
    {AU, "ILNR", Dec, 10, 0, Kind::Whole, 5, 4, "ILNR", "ILNR"},
    {AU, "ILDATA", Day, 0, 0, Kind::Date, 6, 5, "ILDATA", "ILDATA"},
    {AU, "PVRNR", Dec, 10, 0, Kind::Whole, 7, 6, "PVRNR", "PVRNR"},
    {AU, "PVRDATA", Day, 0, 0, Kind::Date, 8, 7, "PVRDATA", "PVRDATA"},
    {AU, "TRNR", Dec, 10, 0, Kind::Whole, 9, 8, "TRNR", "TRNR"},
    {AU, "TRVAL", Dec, 10, 0, Kind::Whole, 10, 10, "TRVAL", "TRVAL"},
    {AU, "TRDATA", Day, 0, 0, Kind::Date, 11, 9, "TRDATA", "TRDATA"},
    {AU, "OBS", Ch, 240, 0, Kind::Sanitised, 12, 11, "OBS", "OBS"},
    {AU, "ELAB", Ch, 50, 0, Kind::Text, 13, 12, "Elab", "ELAB"},
    {AU, "JUDETP", Ch, 20, 0, Kind::Text, 14, 13, "JudetP", "JUDETP"},
    {AU, "TIPMUNP", Ch, 10, 0, Kind::Text, 15, 14, "TipMunP", "TIPMUNP"},
    {AU, "LOCP", Ch, 20, 0, Kind::Text, 16, 15, "LocP", "LOCP"},
    {AU, "SATULP", Ch, 20, 0, Kind::Text, 17, 16, "SatulP", "SATULP"},
    {AU, "CODPOSP", Ch, 7, 0, Kind::Text, 18, 17, "CodPosP", "CODPOSP"},
    {AU, "STRADAP", Ch, 32, 0, Kind::Text, 19, 18, "StradaP", "STRADAP"},
    {AU, "NRP", Ch, 8, 0, Kind::Text, 20, 19, "NrP", "NRP"},
    {AU, "BLP", Ch, 8, 0, Kind::Text, 21, 20, "BlP", "BLP"},
    {AU, "SCP", Ch, 4, 0, Kind::Text, 22, 21, "ScP", "SCP"},
    {AU, "ETP", Ch, 4, 0, Kind::Text, 23, 22, "EtP", "ETP"},
    {AU, "APP", Ch, 4, 0, Kind::Text, 24, 23, "ApP", "APP"},
    {AU, "ARHITECT", Ch, 40, 0, Kind::Text, 25, 24, "Arhitect", "ARHITECT"},
    {AU, "GROAPA", Ch, 100, 0, Kind::Text, 26, 25, "Groapa", "GROAPA"},
    {AU, "NRARHIT", Ch, 20, 0, Kind::Text, 29, 28, "NrArhit", "NRARHIT"},
    {AU, "FILIALA", Ch, 60, 0, Kind::Text, 30, 29, "Filiala", "FILIALA"},
};

// The certificate's details (type 2). E fills "[EE]".
constexpr Column kUrb[] = {
    {UR, "IDCERERE", Dec, 10, 0, Kind::Whole, 1, 0, "", ""},
    {UR, "NRCERT", Dec, 10, 0, Kind::Number, 2, 21, "NrCert", "NRCERT"},
    {UR, "DATACERT", Day, 0, 0, Kind::Date, 3, 22, "DataCert", "DATACERT"},
    {UR, "X2", Ch, 1, 0, Kind::CheckBox, 4, 2, "X2", "X2"},
    {UR, "X3", Ch, 1, 0, Kind::CheckBox, 5, 3, "X3", "X3"},
    {UR, "X4", Ch, 1, 0, Kind::CheckBox, 6, 4, "X4", "X4"},
    {UR, "X5", Ch, 1, 0, Kind::CheckBox, 7, 5, "X5", "X5"},
    {UR, "X6", Ch, 1, 0, Kind::CheckBox, 8, 6, "X6", "X6"},
    {UR, "X7", Ch, 1, 0, Kind::CheckBox, 9, 7, "X7", "X7"},
    {UR, "X8", Ch, 1, 0, Kind::CheckBox, 10, 8, "X8", "X8"},
    {UR, "X9", Ch, 1, 0, Kind::CheckBox, 11, 9, "X9", "X9"},
    {UR, "X10", Ch, 1, 0, Kind::CheckBox, 12, 10, "X10", "X10"},
    {UR, "X11", Ch, 1, 0, Kind::CheckBox, 13, 11, "X11", "X11"},
    {UR, "X12", Ch, 1, 0, Kind::CheckBox, 14, 12, "X12", "X12"},
    {UR, "X13", Ch, 1, 0, Kind::CheckBox, 15, 13, "X13", "X13"},
    {UR, "X14", Ch, 1, 0, Kind::CheckBox, 16, 14, "X14", "X14"},
    {UR, "X16", Ch, 1, 0, Kind::CheckBox, 17, 15, "X16", "X16"},
    {UR, "X17", Ch, 1, 0, Kind::CheckBox, 18, 16, "X17", "X17"},
    {UR, "X18", Ch, 1, 0, Kind::CheckBox, 19, 17, "X18", "X18"},
    {UR, "X19", Ch, 1, 0, Kind::CheckBox, 20, 18, "X19", "X19"},
    {UR, "E", Ch, 200, 0, Kind::Trimmed, 21, 1, "E", "EE"},
    {UR, "POATEFI", Ch, 2, 0, Kind::YesNo, 22, 19, "PoateFi", "POATEFI"},
    {UR, "NRDU", Ch, 16, 0, Kind::Text, 23, 23, "NrDU", "NRDU"},
    {UR, "DATADU", Day, 0, 0, Kind::Date, 24, 24, "DataDU", "DATADU"},
    {UR, "FAZADU", Ch, 3, 0, Kind::Text, 25, 25, "FazaDU", "FAZADU"},
    {UR, "CJL", Ch, 32, 0, Kind::Text, 26, 26, "CJL", "CJL"},
    // The form and the documents read and write APM, and the upgrade adds it
    // to older folders, so a new folder has it as well.
    {UR, "APM", Ch, 100, 0, Kind::Text, 27, 27, "APM", "APM"},
    {UR, "NRHC", Ch, 16, 0, Kind::Text, 28, 28, "NrHC", "NRHC"},
    {UR, "DATAHC", Day, 0, 0, Kind::Date, 29, 29, "DataHC", "DATAHC"},
    {UR, "AA1", Ch, 32, 0, Kind::Text, 30, 30, "AA1", "AA1"},
    {UR, "AA2", Ch, 32, 0, Kind::Text, 31, 31, "AA2", "AA2"},
    {UR, "AA3", Ch, 32, 0, Kind::Text, 32, 32, "AA3", "AA3"},
    {UR, "BB1", Ch, 250, 0, Kind::Text, 33, 33, "BB1", "BB1"},
    {UR, "BB2", Ch, 250, 0, Kind::Text, 34, 34, "BB2", "BB2"},
    {UR, "BB3", Ch, 250, 0, Kind::Text, 35, 35, "BB3", "BB3"},
    {UR, "CC1", Ch, 250, 0, Kind::Text, 36, 36, "CC1", "CC1"},
    {UR, "CC2", Ch, 250, 0, Kind::Text, 37, 37, "CC2", "CC2"},
    {UR, "CC3", Ch, 250, 0, Kind::Text, 38, 38, "CC3", "CC3"},
    {UR, "TIPC", Ch, 8, 0, Kind::Text, 39, 39, "TipC", "TIPC"},
    {UR, "AVIZM", Ch, 2, 0, Kind::YesNo, 40, 20, "AvizM", "AVIZM"},
};

// The lines of the four long texts, numbered in NRLINIE; the store writes them itself.
constexpr Column kRegim[] = {
    {RE, "IDCERERE", Dec, 10, 0, Kind::Whole, 0, 0, "", ""},
    {RE, "DENUM", Ch, 12, 0, Kind::Text, 0, 0, "", ""},
    {RE, "NRLINIE", Dec, 6, 0, Kind::Whole, 0, 0, "", ""},
    {RE, "LINIE", Ch, kRegimeLine, 0, Kind::Text, 0, 0, "", ""},
};

// The change log.
constexpr Column kLog[] = {
    {LO, "IDLOG", Dec, 10, 0, Kind::Whole, 0, 0, "", ""},    {LO, "DATAL", Day, 0, 0, Kind::Date, 0, 0, "", ""},
    {LO, "ORA", Ch, 12, 0, Kind::Text, 0, 0, "", ""},        {LO, "ACTIUNE", Ch, 120, 0, Kind::Text, 0, 0, "", ""},
    {LO, "UTILIZATOR", Ch, 16, 0, Kind::Text, 0, 0, "", ""},
};

} // namespace

// The span refers to the constant array itself, with the rows in their declared order. That order
// is not the order of the INSERT or the UPDATE: NRAUT is the third row of kAut but has place 27 in
// one and 26 in the other. Code that needs the statement order must use insertColumns() or
// updateColumns().
std::span<const Column> columnsOf(Table table)
{
    switch (table) {
    case Table::Cereri:
        return kCereri;
    case Table::Aut:
        return kAut;
    case Table::Urb:
        return kUrb;
    // All places in these rows are 0, so insertColumns() and updateColumns() return empty lists
    // for this table, as they do for the log.
    case Table::Regim:
        return kRegim;
    // writeLog() names these columns in its own INSERT and cuts ACTIUNE to 120 and UTILIZATOR to
    // 16 characters, the widths declared in kLog. A change of either width has to be made in both
    // places.
    case Table::Log:
        return kLog;
    }
    // A Table value without a case above gets an empty span, so that findColumn() finds nothing
    // and the column lists come out empty. With no default label, the compiler can warn about an
    // enumerator that has been forgotten.
    return {};
}

// Compares exactly, letter case included: "NRCERE" is found in Cereri, but "NrCere", the name of
// its form control, is not. The result points into the constant array, so the caller does not own
// it, and is nullptr for an unknown name, which the caller must test.
const Column* findColumn(Table table, const QString& name)
{
    for (const Column& c : columnsOf(table))
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// Looks through the three tables that describe a request and returns the first match. IDCERERE is
// in all three and resolves to the row of Cereri; the other names occur in one of them only, so
// the order does not matter for them. A new column that reuses a name from an earlier table would
// be hidden by it here. Columns of Regim and Log are not searched: "LINIE" gives nullptr.
const Column* requestColumn(const QString& name)
{
    for (Table t : {Table::Cereri, Table::Aut, Table::Urb})
        if (const Column* c = findColumn(t, name))
            return c;
    return nullptr;
}

// Builds the type from the storage and the sizes alone; the column's kind plays no part. SUBSEMN
// gives "CHAR(160)", VALOARE "DECIMAL(12,2)", IDCERERE "DECIMAL(10,0)" and DATACERE "DATE".
QString declaredType(const Column& column)
{
    switch (column.storage) {
    case Storage::Char:
        return QStringLiteral("CHAR(%1)").arg(column.width);
    case Storage::Decimal:
        return QStringLiteral("DECIMAL(%1,%2)").arg(column.width).arg(column.decimals);
    case Storage::Date:
        return QStringLiteral("DATE");
    }
    return {};
}

namespace {

// Lists the column names of one statement. `place` is a pointer to the member that holds the
// wanted position, so the same code serves both the INSERT and the UPDATE. For the UPDATE of Aut
// it skips IDCERERE, whose place is 0, and begins with NRPR, DATAPR, DURATA (1, 2, 3), although
// NRAUT and DATAAUT are declared between the first two.
QStringList written(Table table, int Column::*place)
{
    std::vector<const Column*> listed;
    // Place 0 means that the statement leaves the column out. UTZ has 43 and 0, so it is written
    // when a request is added and kept when it is changed; FISIER has 0 and 0 and appears in
    // neither list.
    for (const Column& c : columnsOf(table))
        if (c.*place > 0)
            listed.push_back(&c);
    // Only the relative order counts, so a gap in the numbers does no harm. Two columns of a table
    // must not share a place, however: std::sort does not keep equal elements in their declared
    // order, and their sequence would be undefined.
    std::sort(listed.begin(), listed.end(),
              [place](const Column* a, const Column* b) { return a->*place < b->*place; });
    QStringList names;
    for (const Column* c : listed)
        names << QLatin1String(c->name);
    return names;
}

} // namespace

// Values supplied by position must follow exactly this order. In Cereri, SCOPT comes last in the
// INSERT (44) but between VALAB and TAXA in the UPDATE (36), so one list of values cannot serve
// both statements.
QStringList insertColumns(Table table) { return written(table, &Column::insertAt); }
// IDCERERE has place 0 here in each of the three request tables, so an UPDATE built from this list
// does not assign the request's key.
QStringList updateColumns(Table table) { return written(table, &Column::updateAt); }

// The name of a table without folder or extension. For the log it is the same "Log" that the
// change log passes to tableFile(), so the two spellings must stay equal to mean the same table.
QString tableStem(Table table)
{
    switch (table) {
    case Table::Cereri:
        return QStringLiteral("Cereri");
    case Table::Aut:
        return QStringLiteral("Aut");
    case Table::Urb:
        return QStringLiteral("Urb");
    case Table::Regim:
        return QStringLiteral("Regim");
    case Table::Log:
        return QStringLiteral("Log");
    }
    return {};
}

} // namespace columns
