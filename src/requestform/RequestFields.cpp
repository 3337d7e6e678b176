/*
 * Describes every field of the request form in one table: its page, kind of control, database
 * table and column, and how it is laid out, cleared and carried. The small helpers build a Field
 * of one kind, mostly through Field::of(), which takes the control name and text limit from the
 * column's description. Calls chained to a helper then refine that one field. The table is built
 * once at program start and handed out read-only by requestFields(), in the order of keyboard
 * movement. The functions before it supply the items of the choice fields.
 */
#include "requestform/RequestFields.h"

#include "database/Schema.h"
#include "inputs/NumericEdit.h"

#include <array>

namespace requestform {

const QStringList& requestStates()
{
    // STATUT is cleared to "in lucru", so that wording has to stay the same here and in the field
    // table.
    static const QStringList v{QStringLiteral("in lucru"), QStringLiteral("aprobata"), QStringLiteral("respinsa")};
    return v;
}

const QStringList& addressKinds()
{
    // TIPDOM1 is cleared to "domiciliul"; a change of that item has to be made in the field table
    // as well.
    static const QStringList v{QStringLiteral("domiciliul"), QStringLiteral("sediul")};
    return v;
}

const QStringList& localityKinds()
{
    // Shared by the applicant's, the property's and the designer's address, so a change here
    // reaches TIPMUN1, TIPMUN2 and TIPMUNP together. TIPMUN1 is marked as carried by the item's
    // text, so its wording matters beyond the screen.
    static const QStringList v{QStringLiteral("municipiul"), QStringLiteral("orasul"), QStringLiteral("comuna")};
    return v;
}

const QStringList& counties()
{
    // One list for JUDET1, JUDET2 and JUDETP, all marked as carried by item text, so the spelling
    // of an entry counts and not only its place. The sectors of Bucharest follow the counties as
    // entries of their own. Like the other lists here, it is built on the first call and then
    // returned by reference for the life of the program.
    static const QStringList v{
        QStringLiteral("Alba"), QStringLiteral("Arad"), QStringLiteral("Arges"), QStringLiteral("Bihor"),
        QStringLiteral("Bacau"), QStringLiteral("Bistrita-Nasaud"), QStringLiteral("Botosani"), QStringLiteral("Braila"),
        QStringLiteral("Brasov"), QStringLiteral("Buzau"), QStringLiteral("Calarasi"), QStringLiteral("Caras-Severin"),
        QStringLiteral("Cluj"), QStringLiteral("Constanta"), QStringLiteral("Covasna"), QStringLiteral("Dambovita"),
        QStringLiteral("Dolj"), QStringLiteral("Galati"), QStringLiteral("Giurgiu"), QStringLiteral("Gorj"),
        QStringLiteral("Harghita"), QStringLiteral("Hunedoara"), QStringLiteral("Ialomita"), QStringLiteral("Iasi"),
        QStringLiteral("Ilfov"), QStringLiteral("Maramures"), QStringLiteral("Mehedinti"), QStringLiteral("Mures"),
        QStringLiteral("Neamt"), QStringLiteral("Olt"), QStringLiteral("Prahova"), QStringLiteral("Salaj"),
        QStringLiteral("Satu-Mare"), QStringLiteral("Sibiu"), QStringLiteral("Suceava"), QStringLiteral("Teleorman"),
        QStringLiteral("Timis"), QStringLiteral("Tulcea"), QStringLiteral("Valcea"), QStringLiteral("Vaslui"),
        QStringLiteral("Vrancea"), QStringLiteral("SECTOR 1 - Municipiul Bucuresti"),
        QStringLiteral("SECTOR 2 - Municipiul Bucuresti"), QStringLiteral("SECTOR 3 - Municipiul Bucuresti"),
        QStringLiteral("SECTOR 4 - Municipiul Bucuresti"), QStringLiteral("SECTOR 5 - Municipiul Bucuresti"),
        QStringLiteral("SECTOR 6 - Municipiul Bucuresti")};
    return v;
}

const QStringList& usabilityItems()
{
    // The order has a meaning: POATEFI is marked with yesForFirstItem(), so the affirmative
    // wording has to stay first.
    static const QStringList v{QStringLiteral("poate fi folosita"), QStringLiteral("nu poate fi folosita")};
    return v;
}

const QStringList& planPhases()
{
    // FAZADU is marked as carried by position, so reordering these items or putting one between
    // them changes what a carried value refers to. A new item belongs at the end.
    static const QStringList v{QStringLiteral("PUG"), QStringLiteral("PUZ"), QStringLiteral("PUD")};
    return v;
}

const QStringList& councilKinds()
{
    // TIPC is carried by position too, so these two must keep their order.
    static const QStringList v{QStringLiteral("judetean"), QStringLiteral("local")};
    return v;
}

namespace {

constexpr Page G = Page::General;
constexpr Page P = Page::Permit;
constexpr Page C = Page::Certificate;

// The items come as a function and not as a list, so fields with the same choices, such as JUDET1
// and JUDET2, name the same source.
Field choice(Page page, Table table, const char* column, const QStringList& (*items)())
{
    return Field::of(page, Kind::Choice, table, column).list(items);
}
// A plain text box. Its length limit comes from the column in Field::of() and is not given here;
// upper(), lower() and normalised() are added per field in the table.
Field text(Page page, Table table, const char* column) { return Field::of(page, Kind::Text, table, column); }
// Used for the streets, the designer, the architect, the waste site and the environment authority.
// It gets the same column limit as a plain text.
Field editList(Page page, Table table, const char* column) { return Field::of(page, Kind::EditList, table, column); }
// The numeric spec and the column are passed separately and nothing here checks that they belong
// together. Each row has to pair them itself, as numericFields::Valab with VALAB.
Field number(const NumericSpec& spec, Page page, Table table, const char* column)
{
    return Field::of(page, Kind::Numeric, table, column).spec(spec);
}
// No limit is set for a date, whatever the storage of its column.
Field date(Page page, Table table, const char* column) { return Field::of(page, Kind::Date, table, column); }
// The regime texts do not go through Field::of(): the control name is given outright, and the last
// part is the kind of text and not a column to look up. No length limit is therefore taken from
// the column table. The kinds are the same strings the picker tells apart: with "REGJUR" its
// caption reads "Regimul juridic". A new kind needs a row in the table and a name in the picker,
// which otherwise falls back to the caption for the works and their purpose.
constexpr Field regime(const char* control, Page page, const char* kind, const char* picker)
{
    return Field::make(control, page, Kind::Memo, Table::Regim, kind).withButton(picker).normalised();
}
// Page and table are fixed, so this serves only certificate ticks. The column has to be read from
// the row and not counted from its place: X4 stands before X3 on the form, and X17 and X18 come
// before X2.
Field tick(const char* column, const char* caption)
{
    return Field::of(C, Kind::Check, Table::Urb, column).caption(caption);
}

// Page and table are separate arguments because they do not always go together: POATEFI is shown
// on the general page, but its column is in Urb.
constexpr Table CE = Table::Cereri;
constexpr Table AU = Table::Aut;
constexpr Table UR = Table::Urb;

// The fields in the order Enter and Tab move through them. On the first page
// the receipt number comes before the fee, as the clerks type them. The
// column table they draw on is constant data, ready before this is built.
const std::array kFields{
    // "Date Generale "
    choice(G, CE, "TIPCERE", requestTypes).caption("Tip cerere"),
    choice(G, CE, "STATUT", requestStates).caption("Stare").beside().clearsTo("in lucru"),
    number(numericFields::NrCere, G, CE, "NRCERE").caption("Numar cerere").beside()
        .clearsAs(Clear::ProposedNumber),
    date(G, CE, "DATACERE").caption("Data intrarii").beside(),
    text(G, CE, "SUBSEMN").upper().caption("Subsemnatul"),
    Field::of(G, Kind::Code, CE, "CNP").caption("CNP / CUI"),
    text(G, CE, "RC").caption("Reg.Comertului").beside(),
    // The applicant's address on the left, the property's on the right.
    choice(G, CE, "TIPDOM1", addressKinds).caption("cu").nextBand().clearsTo("domiciliul"),
    choice(G, CE, "JUDET1", counties).caption("in judetul").beside().carriedAs(Carried::ItemText),
    choice(G, CE, "TIPMUN1", localityKinds).named("tipul localitatii")
        .carriedAs(Carried::ItemText),
    text(G, CE, "LOC1").named("localitatea").beside().normalised(),
    text(G, CE, "SATUL1").caption("satul / sector"),
    text(G, CE, "CODPOS1").upper().caption("cod postal").beside(),
    editList(G, CE, "STRADA1").caption("Strada").normalised(),
    text(G, CE, "NR1").upper().caption("Nr."),
    text(G, CE, "BL1").upper().caption("bl.").beside(),
    text(G, CE, "SC1").upper().caption("sc.").beside(),
    text(G, CE, "ET1").upper().caption("etaj").beside(),
    text(G, CE, "AP1").upper().caption("ap.").beside(),
    text(G, CE, "TEL1").upper().caption("tel."),
    text(G, CE, "EMAIL1").lower().caption("E-mail").beside().normalised(),
    choice(G, CE, "JUDET2", counties).caption("situat in judetul").group("Date despre Imobil").nextColumn()
        .carriedAs(Carried::ItemText),
    choice(G, CE, "TIPMUN2", localityKinds).named("tipul localitatii imobilului"),
    text(G, CE, "LOC2").named("localitatea imobilului").beside(),
    text(G, CE, "SATUL2").caption("satul / sector").normalised(),
    text(G, CE, "CODPOS2").upper().caption("cod postal").beside(),
    editList(G, CE, "STRADA2").caption("Strada").normalised(),
    text(G, CE, "NR2").upper().caption("Nr."),
    text(G, CE, "BL2").upper().caption("bl.").beside(),
    text(G, CE, "SC2").upper().caption("sc.").beside(),
    text(G, CE, "ET2").upper().caption("etaj").beside(),
    text(G, CE, "AP2").upper().caption("ap.").beside(),
    text(G, CE, "CARTEF").caption("Carte funciara/Nr.cadastral").normalised(),
    Field::of(G, Kind::Choice, UR, "POATEFI").list(usabilityItems).yesForFirstItem()
        .caption("Prezenta"),
    text(G, CE, "SCOPT").upper().caption("in scopul").nextBand().normalised(),
    regime("LucScop", G, "LUCSCOP", "LbSpeedButton2").named("lucrarile si scopul lor"),
    number(numericFields::Valoare, G, CE, "VALOARE").caption("Valoarea").unit("lei").clearsTo("0")
        .forPermits(),
    number(numericFields::Valab, G, CE, "VALAB").caption("Valabilitate").unit("luni").beside()
        .clearsTo("12"),
    text(G, CE, "CHITNR").upper().caption("Chitanta nr.").enterStays().normalised(),
    number(numericFields::Taxa, G, CE, "TAXA").caption("Taxa").unit("lei").withButton("AutoCalcB")
        .beside().clearsTo("0"),
    date(G, CE, "CHITDATA").caption("din data").beside(),

    // "Detalii Autorizatie "
    text(P, AU, "NRAUT").upper().caption("Numar Autorizatie").enterStays().normalised(),
    date(P, AU, "DATAAUT").caption("din").beside(),
    number(numericFields::ILNR, P, AU, "ILNR").caption("Incepere lucrare Nr.").clearsTo("0"),
    date(P, AU, "ILDATA").caption("din").beside(),
    number(numericFields::PVRNR, P, AU, "PVRNR").caption("Proces Verbal Receptie Nr.")
        .clearsTo("0"),
    date(P, AU, "PVRDATA").caption("din").beside(),
    number(numericFields::TRNR, P, AU, "TRNR").caption("Chitanta Nr.")
        .group("Taxa Regularizare").clearsTo("0"),
    date(P, AU, "TRDATA").caption("din").beside(),
    number(numericFields::TRVAL, P, AU, "TRVAL").caption("Valoarea").unit("lei.")
        .clearsTo("0"),
    text(P, AU, "OBS").caption("Observatii").normalised(),
    text(P, AU, "NRPR").upper().caption("Numarul")
        .group("PROIECT PENTRU AUTORIZAREA EFECTUARII LUCRARILOR").nextColumn().enterStays().normalised(),
    date(P, AU, "DATAPR").caption("din data").beside(),
    number(numericFields::Durata, P, AU, "DURATA").caption("Durata").unit("luni")
        .clearsTo("12"),
    editList(P, AU, "ELAB").caption("Elaborat de").normalised(),
    choice(P, AU, "JUDETP", counties).caption("cu sediul in judetul").carriedAs(Carried::ItemText),
    choice(P, AU, "TIPMUNP", localityKinds).named("tipul localitatii proiectantului"),
    text(P, AU, "LOCP").named("localitatea proiectantului").beside(),
    text(P, AU, "SATULP").caption("satul / sectorul"),
    text(P, AU, "CODPOSP").upper().caption("cod postal").beside(),
    editList(P, AU, "STRADAP").caption("Strada"),
    text(P, AU, "NRP").upper().caption("Nr."),
    text(P, AU, "BLP").upper().caption("bl.").beside(),
    text(P, AU, "SCP").upper().caption("sc.").beside(),
    text(P, AU, "ETP").upper().caption("etaj").beside(),
    text(P, AU, "APP").upper().caption("ap.").beside(),
    editList(P, AU, "ARHITECT").caption("Arhitect").normalised(),
    text(P, AU, "NRARHIT").caption("Numar in Tabloul National"),
    text(P, AU, "FILIALA").max(20).caption("In Evidenta la Filiala").normalised(),
    editList(P, AU, "GROAPA").caption("Deseurile vor fi transportate la").enterStays(),

    // "Detalii Certificat "
    number(numericFields::NrCert, C, UR, "NRCERT").caption("Certificat de urbanism      Nr.")
        .clearsTo(""),
    date(C, UR, "DATACERT").caption("din").beside(),
    text(C, UR, "NRDU").caption("Nr.").group("Documentatie de urbanism").carriedAs(Carried::Text),
    date(C, UR, "DATADU").caption("din").beside().carriedAs(Carried::DayNumber),
    choice(C, UR, "FAZADU", planPhases).caption("faza").beside().carriedAs(Carried::Position),
    choice(C, UR, "TIPC", councilKinds).caption("Aprobata prin Hotararea Cons.")
        .carriedAs(Carried::Position),
    text(C, UR, "CJL").named("consiliul").beside().carriedAs(Carried::Text),
    text(C, UR, "NRHC").caption("Nr.").carriedAs(Carried::Text),
    date(C, UR, "DATAHC").caption("din").beside().carriedAs(Carried::DayNumber),
    regime("RegJur", C, "REGJUR", "LbSpeedButton3").caption("1. Regimul juridic").nextBand(),
    regime("RegEc", C, "REGEC", "LbSpeedButton4").caption("2. Regimul economic").nextColumn(),
    regime("RegTeh", C, "REGTEH", "LbSpeedButton5").caption("3. Regimul tehnic").nextColumn(),
    Field::of(C, Kind::Check, UR, "AVIZM").caption("Poseda aviz de mediu")
        .group("4. Autoritatea competenta pentru protectia mediului, adresa").nextBand().clearsAs(Clear::Kept),
    editList(C, UR, "APM").named("adresa autoritatii pentru protectia mediului").beside().normalised(),
    tick("X17", "Certificatul de urbanism").group("5.a)"),
    tick("X18", "b) Dovada titlului asupra imobilului, ..."),
    tick("X2", "T.D.A.C.").group("c) Documentatie tehnica - D.T., dupa caz:"),
    tick("X4", "T.D.O.E.").beside(),
    tick("X3", "T.D.A.D.").beside(),
    tick("X5", "alimentare cu apa").group("d.1. Avize si acorduri privind utilitatile urbane si infrastructura"),
    tick("X6", "canalizare").beside(),
    tick("X7", "alimentare cu energie electrica"),
    tick("X8", "alimentare cu energie termica").beside(),
    tick("X9", "gaze naturale"),
    tick("X10", "telefonizare").beside(),
    tick("X11", "salubritate"),
    tick("X12", "transport urban").beside(),
    text(C, UR, "AA1").caption("Alte avize/acorduri"),
    text(C, UR, "AA2").named("Alte avize/acorduri 2"),
    text(C, UR, "AA3").named("Alte avize/acorduri 3"),
    tick("X13", "securitatea la incendiu").group("d.2. Avize si acorduri privind").nextColumn(),
    tick("X14", "protectie civila").beside(),
    tick("X16", "sanatatea populatiei").beside(),
    text(C, UR, "BB1")
        .group("d.3. Avizele/acordurile specifice ale administratiei publice centrale ...")
        .named("Avizele/acordurile specifice 1"),
    text(C, UR, "BB2").named("Avizele/acordurile specifice 2"),
    text(C, UR, "BB3").named("Avizele/acordurile specifice 3"),
    text(C, UR, "CC1").group("d.4. Studii de specialitate").named("Studii de specialitate 1"),
    text(C, UR, "CC2").named("Studii de specialitate 2"),
    text(C, UR, "CC3").named("Studii de specialitate 3"),
    tick("X19", "Actul administrativ al autoritatii competente pentru protectia mediului").group("e)"),
    Field::of(C, Kind::Memo, UR, "E")
        .caption("f)  Documentele de plata ale urmatoarelor taxe"),
};

} // namespace

// A view of the table and not a copy, valid as long as the program runs. The table is filled while
// this file's statics are initialised, so code that runs in another file's static initialisation
// must not count on it. The number of fields is deduced from the rows, so adding one needs no
// count to be changed, but its place decides where Enter and Tab reach it.
std::span<const Field> requestFields() { return kFields; }

// Builds a field from its column's description, so a row in the table names the column alone. For
// SUBSEMN the row gives page, kind and table; the control name and the width are looked up. The
// field is returned by value, and the calls chained in the table work on that result.
Field Field::of(Page page, Kind kind, Table table, const char* column)
{
    // The name has to exist in the given table. As the fields are built at program start, a
    // misspelled column stops a debug build at once, before any form is opened.
    const columns::Column* c = columns::findColumn(table, QLatin1String(column));
    // The table above names only columns of the table they are in.
    Q_ASSERT(c);
    // The name is taken from the column description and not from the argument, so the field refers
    // to the constant column table and not to the caller's string.
    Field f = make(c->control, page, kind, table, c->name);
    // Only character columns in controls the user types into get a limit. A choice, date, number
    // or tick keeps what make() gave it even on a character column, and so does a typed control on
    // a column of another storage. A row can still set its own value afterwards: FILIALA calls
    // max(20) on the field returned here, so that call comes after the column's width.
    if (c->storage == columns::Storage::Char
        && (kind == Kind::Text || kind == Kind::EditList || kind == Kind::Code || kind == Kind::Memo))
        f.limit = c->width;
    return f;
}

} // namespace requestform
