#include "requestform/RequestFields.h"

#include "database/Schema.h"
#include "inputs/NumericEdit.h"

#include <array>

namespace requestform {

const QStringList& requestStates()
{
    static const QStringList v{QStringLiteral("in lucru"), QStringLiteral("aprobata"), QStringLiteral("respinsa")};
    return v;
}

const QStringList& addressKinds()
{
    static const QStringList v{QStringLiteral("domiciliul"), QStringLiteral("sediul")};
    return v;
}

const QStringList& localityKinds()
{
    static const QStringList v{QStringLiteral("municipiul"), QStringLiteral("orasul"), QStringLiteral("comuna")};
    return v;
}

const QStringList& counties()
{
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
    static const QStringList v{QStringLiteral("poate fi folosita"), QStringLiteral("nu poate fi folosita")};
    return v;
}

const QStringList& planPhases()
{
    static const QStringList v{QStringLiteral("PUG"), QStringLiteral("PUZ"), QStringLiteral("PUD")};
    return v;
}

const QStringList& councilKinds()
{
    static const QStringList v{QStringLiteral("judetean"), QStringLiteral("local")};
    return v;
}

namespace {

constexpr Page G = Page::General;
constexpr Page P = Page::Permit;
constexpr Page C = Page::Certificate;

constexpr Field choice(const char* control, Page page, Table table, const char* column,
                       const QStringList& (*items)())
{
    return Field::make(control, page, Kind::Choice, table, column).list(items);
}
constexpr Field text(const char* control, Page page, Table table, const char* column, int limit)
{
    return Field::make(control, page, Kind::Text, table, column).max(limit);
}
constexpr Field editList(const char* control, Page page, Table table, const char* column, int limit)
{
    return Field::make(control, page, Kind::EditList, table, column).max(limit);
}
constexpr Field number(const NumericSpec& spec, Page page, Table table, const char* column)
{
    return Field::make(spec.name, page, Kind::Numeric, table, column).spec(spec);
}
constexpr Field date(const char* control, Page page, Table table, const char* column)
{
    return Field::make(control, page, Kind::Date, table, column);
}
constexpr Field regime(const char* control, Page page, const char* kind, const char* picker)
{
    return Field::make(control, page, Kind::Memo, Table::Regim, kind).withButton(picker);
}
constexpr Field tick(const char* control, const char* caption)
{
    return Field::make(control, C, Kind::Check, Table::Urb, control).caption(caption);
}

constexpr Table CE = Table::Cereri;
constexpr Table AU = Table::Aut;
constexpr Table UR = Table::Urb;

// The fields in the order Enter and Tab move through them. On the first page
// the receipt number comes before the fee, as the clerks type them.
const std::array kFields{
    // "Date Generale "
    choice("TipCere", G, CE, "TIPCERE", requestTypes).caption("Tip cerere"),
    choice("Statut", G, CE, "STATUT", requestStates).caption("Stare").beside().clearsTo("in lucru"),
    number(numericFields::NrCere, G, CE, "NRCERE").caption("Numar cerere").beside()
        .clearsAs(Clear::ProposedNumber),
    date("DataCere", G, CE, "DATACERE").caption("Data intrarii").beside(),
    text("Subsemn", G, CE, "SUBSEMN", 160).upper().caption("Subsemnatul"),
    Field::make("CNP1", G, Kind::Code, CE, "CNP").max(16).caption("CNP / CUI"),
    text("RC", G, CE, "RC", 16).caption("Reg.Comertului").beside(),
    choice("TipDom1", G, CE, "TIPDOM1", addressKinds).caption("cu").clearsTo("domiciliul"),
    choice("Judet1", G, CE, "JUDET1", counties).caption("in judetul").beside().carriedAs(Carried::ItemText),
    choice("TipMun1", G, CE, "TIPMUN1", localityKinds).named("tipul localitatii").beside()
        .carriedAs(Carried::ItemText),
    text("Loc1", G, CE, "LOC1", 20).named("localitatea").beside().normalised(),
    text("Satul1", G, CE, "SATUL1", 20).caption("satul / sector").beside(),
    text("CodPos1", G, CE, "CODPOS1", 7).upper().caption("cod postal").beside(),
    editList("Strada1", G, CE, "STRADA1", 200).caption("Strada").normalised(),
    text("Nr1", G, CE, "NR1", 8).upper().caption("Nr.").beside(),
    text("Bl1", G, CE, "BL1", 8).upper().caption("bl.").beside(),
    text("Sc1", G, CE, "SC1", 4).upper().caption("sc.").beside(),
    text("Et1", G, CE, "ET1", 4).upper().caption("etaj").beside(),
    text("Ap1", G, CE, "AP1", 4).upper().caption("ap.").beside(),
    text("Tel1", G, CE, "TEL1", 12).upper().caption("tel."),
    text("Email1", G, CE, "EMAIL1", 32).lower().caption("E-mail").beside().normalised(),
    choice("Judet2", G, CE, "JUDET2", counties).caption("situat in judetul").group("Date despre Imobil")
        .carriedAs(Carried::ItemText),
    choice("TipMun2", G, CE, "TIPMUN2", localityKinds).named("tipul localitatii imobilului").beside(),
    text("Loc2", G, CE, "LOC2", 20).named("localitatea imobilului").beside(),
    text("Satul2", G, CE, "SATUL2", 20).caption("satul / sector").beside().normalised(),
    text("CodPos2", G, CE, "CODPOS2", 7).upper().caption("cod postal").beside(),
    editList("Strada2", G, CE, "STRADA2", 200).caption("Strada").normalised(),
    text("Nr2", G, CE, "NR2", 16).upper().caption("Nr.").beside(),
    text("Bl2", G, CE, "BL2", 8).upper().caption("bl.").beside(),
    text("Sc2", G, CE, "SC2", 4).upper().caption("sc.").beside(),
    text("Et2", G, CE, "ET2", 4).upper().caption("etaj").beside(),
    text("Ap2", G, CE, "AP2", 4).upper().caption("ap.").beside(),
    text("Cartef", G, CE, "CARTEF", 100).caption("Carte funciara/Nr.cadastral").normalised(),
    Field::make("PoateFi", G, Kind::Choice, UR, "POATEFI").list(usabilityItems).yesForFirstItem()
        .caption("Prezenta").beside(),
    text("ScopT", G, CE, "SCOPT", 240).upper().caption("in scopul").normalised(),
    regime("LucScop", G, "LUCSCOP", "LbSpeedButton2").named("lucrarile si scopul lor"),
    number(numericFields::Valoare, G, CE, "VALOARE").caption("Valoarea").unit("lei").clearsTo("0")
        .forPermits(),
    number(numericFields::Valab, G, CE, "VALAB").caption("Valabilitate").unit("luni").beside()
        .clearsTo("12"),
    text("ChitNr", G, CE, "CHITNR", 24).upper().caption("Chitanta nr.").enterStays(),
    number(numericFields::Taxa, G, CE, "TAXA").caption("Taxa").unit("lei").withButton("AutoCalcB")
        .beside().clearsTo("0"),
    date("ChitData", G, CE, "CHITDATA").caption("din data").beside(),

    // "Detalii Autorizatie "
    text("NrAut", P, AU, "NRAUT", 16).upper().caption("Numar Autorizatie").enterStays(),
    date("DataAut", P, AU, "DATAAUT").caption("din").beside(),
    number(numericFields::ILNR, P, AU, "ILNR").caption("Incepere lucrare Nr.").clearsTo("0"),
    date("ILDATA", P, AU, "ILDATA").caption("din").beside(),
    number(numericFields::PVRNR, P, AU, "PVRNR").caption("Proces Verbal Receptie Nr.")
        .clearsTo("0"),
    date("PVRDATA", P, AU, "PVRDATA").caption("din").beside(),
    number(numericFields::TRNR, P, AU, "TRNR").caption("Chitanta Nr.")
        .group("Taxa Regularizare").clearsTo("0"),
    date("TRDATA", P, AU, "TRDATA").caption("din").beside(),
    number(numericFields::TRVAL, P, AU, "TRVAL").caption("Valoarea").unit("lei.").beside()
        .clearsTo("0"),
    text("OBS", P, AU, "OBS", 240).caption("Observatii").normalised(),
    text("NrPr", P, AU, "NRPR", 16).upper().caption("Numarul")
        .group("PROIECT PENTRU AUTORIZAREA EFECTUARII LUCRARILOR").enterStays(),
    date("DataPr", P, AU, "DATAPR").caption("din data").beside(),
    number(numericFields::Durata, P, AU, "DURATA").caption("Durata").unit("luni").beside()
        .clearsTo("12"),
    editList("Elab", P, AU, "ELAB", 50).caption("Elaborat de").normalised(),
    choice("JudetP", P, AU, "JUDETP", counties).caption("cu sediul in judetul").carriedAs(Carried::ItemText),
    choice("TipMunP", P, AU, "TIPMUNP", localityKinds).named("tipul localitatii proiectantului").beside(),
    text("LocP", P, AU, "LOCP", 20).named("localitatea proiectantului").beside(),
    text("SatulP", P, AU, "SATULP", 20).caption("satul / sectorul").beside(),
    text("CodPosP", P, AU, "CODPOSP", 7).upper().caption("cod postal").beside(),
    editList("StradaP", P, AU, "STRADAP", 32).caption("Strada"),
    text("NrP", P, AU, "NRP", 8).upper().caption("Nr.").beside(),
    text("BlP", P, AU, "BLP", 8).upper().caption("bl.").beside(),
    text("ScP", P, AU, "SCP", 4).upper().caption("sc.").beside(),
    text("EtP", P, AU, "ETP", 4).upper().caption("etaj").beside(),
    text("ApP", P, AU, "APP", 4).upper().caption("ap.").beside(),
    editList("Arhitect", P, AU, "ARHITECT", 40).caption("Arhitect").normalised(),
    text("NrArhit", P, AU, "NRARHIT", 20).caption("Numar in Tabloul National").beside(),
    text("Filiala", P, AU, "FILIALA", 20).caption("In Evidenta la Filiala").beside().normalised(),
    editList("Groapa", P, AU, "GROAPA", 100).caption("Deseurile vor fi transportate la").enterStays(),

    // "Detalii Certificat "
    number(numericFields::NrCert, C, UR, "NRCERT").caption("Certificat de urbanism      Nr.")
        .clearsTo(""),
    date("DataCert", C, UR, "DATACERT").caption("din").beside(),
    text("NrDU", C, UR, "NRDU", 16).caption("Nr.").group("Documentatie de urbanism").carriedAs(Carried::Text),
    date("DataDU", C, UR, "DATADU").caption("din").beside().carriedAs(Carried::DayNumber),
    choice("FazaDU", C, UR, "FAZADU", planPhases).caption("faza").beside().carriedAs(Carried::Position),
    choice("TipC", C, UR, "TIPC", councilKinds).caption("Aprobata prin Hotararea Cons.")
        .carriedAs(Carried::Position),
    text("CJL", C, UR, "CJL", 32).named("consiliul").beside().carriedAs(Carried::Text),
    text("NrHC", C, UR, "NRHC", 16).caption("Nr.").beside().carriedAs(Carried::Text),
    date("DataHC", C, UR, "DATAHC").caption("din").beside().carriedAs(Carried::DayNumber),
    regime("RegJur", C, "REGJUR", "LbSpeedButton3").caption("1. Regimul juridic"),
    regime("RegEc", C, "REGEC", "LbSpeedButton4").caption("2. Regimul economic"),
    regime("RegTeh", C, "REGTEH", "LbSpeedButton5").caption("3. Regimul tehnic"),
    Field::make("AvizM", C, Kind::Check, UR, "AVIZM").caption("Poseda aviz de mediu")
        .group("4. Autoritatea competenta pentru protectia mediului, adresa").clearsAs(Clear::Kept),
    editList("APM", C, UR, "APM", 100).named("adresa autoritatii pentru protectia mediului").beside().normalised(),
    tick("X17", "Certificatul de urbanism").group("5.a)"),
    tick("X18", "b) Dovada titlului asupra imobilului, ..."),
    tick("X2", "T.D.A.C.").group("c) Documentatie tehnica - D.T., dupa caz:"),
    tick("X4", "T.D.O.E.").beside(),
    tick("X3", "T.D.A.D.").beside(),
    tick("X5", "alimentare cu apa").group("d.1. Avize si acorduri privind utilitatile urbane si infrastructura"),
    tick("X6", "canalizare").beside(),
    tick("X7", "alimentare cu energie electrica").beside(),
    tick("X8", "alimentare cu energie termica").beside(),
    tick("X9", "gaze naturale"),
    tick("X10", "telefonizare").beside(),
    tick("X11", "salubritate").beside(),
    tick("X12", "transport urban").beside(),
    // The columns hold 32 characters: a longer box would lose the end of
    // what was typed when the row is written.
    text("AA1", C, UR, "AA1", 32).caption("Alte avize/acorduri"),
    text("AA2", C, UR, "AA2", 32).beside().named("Alte avize/acorduri 2"),
    text("AA3", C, UR, "AA3", 32).beside().named("Alte avize/acorduri 3"),
    tick("X13", "securitatea la incendiu").group("d.2. Avize si acorduri privind"),
    tick("X14", "protectie civila").beside(),
    tick("X16", "sanatatea populatiei").beside(),
    text("BB1", C, UR, "BB1", 250)
        .group("d.3. Avizele/acordurile specifice ale administratiei publice centrale ...")
        .named("Avizele/acordurile specifice 1"),
    text("BB2", C, UR, "BB2", 250).named("Avizele/acordurile specifice 2"),
    text("BB3", C, UR, "BB3", 250).named("Avizele/acordurile specifice 3"),
    text("CC1", C, UR, "CC1", 250).group("d.4. Studii de specialitate").named("Studii de specialitate 1"),
    text("CC2", C, UR, "CC2", 250).named("Studii de specialitate 2"),
    text("CC3", C, UR, "CC3", 250).named("Studii de specialitate 3"),
    tick("X19", "Actul administrativ al autoritatii competente pentru protectia mediului").group("e)"),
    Field::make("E", C, Kind::Memo, UR, "E").max(200)
        .caption("f)  Documentele de plata ale urmatoarelor taxe"),
};

} // namespace

std::span<const Field> requestFields() { return kFields; }

QString tableName(Table table)
{
    switch (table) {
    case Table::Cereri: return QStringLiteral("Cereri");
    case Table::Aut: return QStringLiteral("Aut");
    case Table::Urb: return QStringLiteral("Urb");
    case Table::Regim: return QStringLiteral("Regim");
    }
    return {};
}

} // namespace requestform
