/*
 * Holds the help text, in Romanian, for people who edit document templates: first the rules for
 * writing a placeholder, then the placeholders grouped by the kind of document. The text is fixed
 * and is not built from the pairs given to RtfReplacer, so a placeholder added or renamed
 * elsewhere has to be changed here by hand.
 */
#include "documents/TemplateFields.h"

namespace documents {

QString templateFieldsHelp()
{
    // The rules restate what RtfReplacer::replaceLine does and have to change with it. The
    // brackets count towards the 4 characters: "[CNP]" has 5 and can give capitals, "[RC]" has 4
    // and cannot. Formatting inside a name puts RTF control words between its letters, so the
    // search no longer finds it. In "[[X2]]" only the inner "[X2]" is the placeholder; the outer
    // brackets stay as template text. Adjacent literals join without a break, so only "\n" ends a
    // line.
    return QStringLiteral(
        "Campurile de completare ale modelelor de listare\n"
        "\n"
        "Un camp se scrie intre paranteze drepte, intreg, pe un singur rand si fara formatare in mijlocul "
        "lui: [Subsemn]. Literele mari sau mici nu conteaza, dar un camp mai lung de 4 caractere scris numai "
        "cu majuscule ([DENPRIMARIE]) da valoarea cu majuscule. Un camp fara valoare da un sir de puncte.\n"
        "Inaintea adresei si a arhitectului modelul scrie el insusi \"str.\", \"nr.\", \"arhitect\" etc.: "
        "prefixul tastat in camp nu se mai repeta.\n"
        "\n"
        "In orice document\n"
        "  [DENJUDET]  judetul;  [DENPRIMARIE]  primaria;  [INTOCMIT]  cine listeaza\n"
        "  [TIPAUT]  construire / desfiintare (la autorizatii)\n"
        "\n"
        "Numarul si data actului emis (puncte pana cand actul are numar)\n"
        "  [NrCert]  [DataCert]  certificatul de urbanism\n"
        "  [NrAut]  [DataAut]  autorizatia de construire / desfiintare\n"
        "\n"
        "Cererea\n"
        "  [NrCere]  [DataCere]  [Subsemn]  [CNP]  [RC]  [ScopT]  [VALOARE]  [VALAB]  [Taxa]  [ChitNr]  [ChitData]\n"
        "  [Primar]  [Secretar]  [ArhSef]  [Utz]\n"
        "  titularul: [tipdom1]  [Judet1]  [tipmun1]  [Loc1]  [Satul1]  [CodPos1]  [Strada1]  [nr1]  [BL1]  [Sc1]  "
        "[Et1]  [Ap1]  [tel1]  [email1]\n"
        "  imobilul: [Judet2]  [tipmun2]  [Loc2]  [Satul2]  [CodPos2]  [Strada2]  [nr2]  [Bl2]  [SC2]  [Et2]  [Ap2]  "
        "[Cartef]\n"
        "\n"
        "Autorizatia\n"
        "  [NrPr]  [DataPr]  [DURATA]  [Elab]  [Arhitect]  [NrArhit]  [Filiala]  [Groapa]  [OBS]\n"
        "  proiectantul: [JudetP]  [tipmunp]  [LocP]  [SatulP]  [codposp]  [StradaP]  [NRP]  [BLP]  [SCP]  [ETP]  "
        "[APP]\n"
        "  [ILNR]  [ILDATA]  [PVRNR]  [PVRDATA]  [TRNR]  [TRVAL]  [TRDATA]\n"
        "  obiectul lucrarilor: [LucScop1] ... [LucScop10]\n"
        "\n"
        "Certificatul de urbanism\n"
        "  [NrDU]  [DataDU]  [FazaDU]  [TipC]  [Cjl]  [NrHC]  [DataHC]  [APM]  [Ee]  [poatefi]  [ptca]  [AVIZM]\n"
        "  casetele: [X2] ... [X14], [X16] ... [X19]  (scrise [[X2]] arata [X] sau [ ])\n"
        "  avizele: [Aa1] ... [Cc3], cu casetele [XA1] ... [XC3]\n"
        "  regimul juridic, economic, tehnic: [RegJur1] ... [RegJur10], [RegEc1] ... [RegEc10], [RegTeh1] ... "
        "[RegTeh10]\n"
        "  scopul: [LucScop1] ... [LucScop10]\n");
}

} // namespace documents
