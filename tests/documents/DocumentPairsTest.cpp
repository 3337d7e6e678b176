// The rules that turn a request's fields and regime texts into pairs.
#include "documents/DocumentPairs.h"

#include <gtest/gtest.h>

using namespace documents;

namespace {

// Checks how a request's rows become the ordered list of placeholder and value pairs that fills a
// document, and how a regime text is cut into slots. Each test builds a row in memory, passes it
// with a filler to cereriPairs, detailPairs or regimeSlots, and looks the outcome up by
// placeholder. The filler comes from the caller, so getting this string back shows that a field
// was taken as empty.
const QString kSmall = QStringLiteral(".           .");

// Returns the first match in list order, ignoring case. The marker "<absent>" keeps a pair that
// was left out apart from a pair whose value is an empty string.
QString valueOf(const PairList& pairs, const QString& placeholder)
{
    for (const auto& [k, v] : pairs)
        if (k.compare(placeholder, Qt::CaseInsensitive) == 0)
            return v;
    return QStringLiteral("<absent>");
}

// A row as its table holds it: texts by column.
requests::Row rowOf(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    requests::Row row;
    // Column names are plain Latin-1, but values are decoded as UTF-8, so the bytes c8 9b in
    // "Jude\xc8\x9bul Alba" reach the prefix rule as one letter.
    for (const auto& [k, v] : fields)
        row.insert(QLatin1String(k), QString::fromUtf8(v));
    return row;
}

// Unlike valueOf, this compares the exact case, and gives a position so that a test can check the
// order of two pairs.
qsizetype indexOf(const PairList& pairs, const QString& placeholder)
{
    for (qsizetype i = 0; i < pairs.size(); ++i)
        if (pairs[i].first == placeholder)
            return i;
    return -1;
}

} // namespace

TEST(DocumentPairs, CereriFieldsGetTheSmallFillerAndTheReceiptRule)
{
    const requests::Row withReceipt = rowOf({{"IDCERERE", "5"},
                                             {"NRCERE", "12"},
                                             {"TIPCERE", "Certificat de urbanism"},
                                             {"STATUT", "in lucru"},
                                             {"SUBSEMN", "POP ION"},
                                             {"SATUL1", ""},
                                             {"CHITNR", "A 17"},
                                             {"CHITDATA", "02.03.2026"},
                                             {"STRADA1", "Str. Horea 1\\2"},
                                             {"NR1", "nr.7"},
                                             {"BL1", "Blocul B2"},
                                             {"STRADA2", "Stradela Morii"},
                                             {"SATUL2", "Satu Mare"},
                                             {"JUDET2", "Jude\xc8\x9bul Alba"}});
    const PairList pairs = cereriPairs(withReceipt, kSmall);
    EXPECT_EQ(valueOf(pairs, "[IDCERERE]"), "<absent>");
    EXPECT_EQ(valueOf(pairs, "[STATUT]"), "<absent>");
    EXPECT_EQ(valueOf(pairs, "[TIPCERE]"), "<absent>");
    EXPECT_EQ(valueOf(pairs, "[NRCERE]"), "12");
    EXPECT_EQ(valueOf(pairs, "[SATUL1]"), kSmall);
    EXPECT_EQ(valueOf(pairs, "[CHITDATA]"), "02.03.2026");
    // Two rules meet here: "Str. " is dropped and the one stored backslash is doubled, so Str.
    // Horea 1\2 gives Horea 1\\2. The literals show twice as many because C++ escapes them too.
    EXPECT_EQ(valueOf(pairs, "[STRADA1]"), "Horea 1\\\\2") << "a typed backslash must not start a control word";
    // The templates write "str. [Strada1]", "nr. [nr1]": a prefix of the
    // field's own is not printed twice, whatever its case and diacritics.
    EXPECT_EQ(valueOf(pairs, "[NR1]"), "7");
    EXPECT_EQ(valueOf(pairs, "[BL1]"), "B2");
    EXPECT_EQ(valueOf(pairs, "[JUDET2]"), "Alba");
    EXPECT_EQ(valueOf(pairs, "[STRADA2]"), "Stradela Morii") << "a word that only begins like a prefix stays";
    EXPECT_EQ(valueOf(pairs, "[SATUL2]"), "Satu Mare");
    // IDCERERE yields no pair, so NRCERE leads; sorted by name, [BL1] would come first.
    EXPECT_EQ(pairs.first().first, "[NRCERE]") << "table order";

    // The date is stored but the receipt number is empty, and the number decides for both:
    // 02.03.2026 must not be printed.
    const requests::Row noReceipt = rowOf({{"CHITNR", ""}, {"CHITDATA", "02.03.2026"}});
    const PairList none = cereriPairs(noReceipt, kSmall);
    EXPECT_EQ(valueOf(none, "[CHITNR]"), kSmall);
    EXPECT_EQ(valueOf(none, "[CHITDATA]"), kSmall);
}

TEST(DocumentPairs, DetailFieldsFollowTheirRules)
{
    // The placeholder looked up need not be the stored field's own: AA1 also feeds the check box
    // [XA1], and POATEFI also feeds [PTCA].
    struct Case { const char* field; const char* stored; int type; const char* placeholder; QString expected; };
    // Some values are judged, not just tested for emptiness. In the number fields 1250 is printed,
    // while 0 and 12.5 give dots; 08.04.1900 in PVRDATA gives dots, while 09.04.1900 in TRDATA is
    // printed. POATEFI turns negative on "nu" in either case, while empty and "DA" both give the
    // positive wording.
    const std::vector<Case> cases = {
        {"X5", "", 2, "[X5]", " "},
        {"X5", "X", 2, "[X5]", "X"},
        {"NRAUT", "", 0, "[NRAUT]", kSmall},
        {"AA1", "aviz ISU", 2, "[XA1]", "X"},
        {"AA1", "aviz ISU", 2, "[AA1]", "aviz ISU"},
        {"BB2", "", 2, "[XB2]", " "},
        {"CC3", "studiu", 2, "[XC3]", "X"},
        {"AA1", "aviz ISU", 0, "[XA1]", "<absent>"},
        {"APM", "", 2, "[APM]", QLatin1Char('.') + QString(181, QLatin1Char(' ')) + QLatin1Char('.')},
        {"APM", "APM Alba, str. Lalelelor 7", 2, "[APM]", "APM Alba, str. Lalelelor 7"},
        {"APM", "", 0, "[APM]", "<absent>"}, // a permit fills the placeholders of AUT only
        {"DATACERT", "05.01.2026", 2, "[DATACERT]", kSmall}, // not issued: no number
        {"ARHITECT", "ARH. Pop Ana", 0, "[ARHITECT]", "Pop Ana"},
        {"STRADAP", "str Mare", 0, "[STRADAP]", "str Mare"},
        {"DATADU", "", 2, "[DATADU]", kSmall},
        {"ILNR", "0", 0, "[ILNR]", "......."},
        {"ILNR", "", 0, "[ILNR]", "......."},
        {"TRVAL", "1250", 0, "[TRVAL]", "1250"},
        {"PVRNR", "12.5", 0, "[PVRNR]", "......."},
        {"ILDATA", "", 0, "[ILDATA]", "........."},
        {"PVRDATA", "08.04.1900", 0, "[PVRDATA]", "........."},
        {"TRDATA", "09.04.1900", 0, "[TRDATA]", "09.04.1900"},
        {"POATEFI", "", 2, "[POATEFI]", "poate fi utilizat"},
        {"POATEFI", "", 2, "[PTCA]", "pentru"},
        {"POATEFI", "DA", 2, "[POATEFI]", "poate fi utilizat"},
        {"POATEFI", "nu", 2, "[POATEFI]", "nu poate fi utilizat"},
        {"POATEFI", "NU", 2, "[PTCA]", "intrucat"},
        {"AVIZM", "da", 2, "[AVIZM]", "X"},
        {"AVIZM", "NU", 2, "[AVIZM]", " "},
        {"E", "chitanta 3", 2, "[EE]", "chitanta 3 "},
        {"E", "", 2, "[EE]", kSmall + QLatin1Char(' ')},
        {"E", "chitanta 3", 2, "[E]", "<absent>"},
    };
    for (const Case& c : cases) {
        const requests::Row row = {{QStringLiteral("IDCERERE"), QStringLiteral("1")},
                                   {QLatin1String(c.field), QString::fromUtf8(c.stored)}};
        const PairList pairs = detailPairs(row, c.type, kSmall);
        EXPECT_EQ(valueOf(pairs, QLatin1String(c.placeholder)), c.expected)
            << c.field << "=\"" << c.stored << "\" type " << c.type << " " << c.placeholder;
        EXPECT_EQ(valueOf(pairs, "[IDCERERE]"), "<absent>");
    }
    // The check box of an approval line comes right before the line's own pair.
    const PairList pairs = detailPairs(rowOf({{"BB1", "aviz"}}), 2, kSmall);
    // This check must stop the test first: with [XB1] missing, indexOf gives -1, and -1 + 1 would
    // equal 0, the place of a [BB1] at the head of the list.
    ASSERT_GE(indexOf(pairs, "[XB1]"), 0);
    EXPECT_EQ(indexOf(pairs, "[XB1]") + 1, indexOf(pairs, "[BB1]"));

    // A request without its detail row still fills every placeholder of the row.
    const PairList permit = detailPairs({}, 0, kSmall);
    EXPECT_EQ(valueOf(permit, "[NRPR]"), kSmall);
    EXPECT_EQ(valueOf(permit, "[ILNR]"), ".......");
    EXPECT_EQ(valueOf(permit, "[TRDATA]"), ".........");
    EXPECT_EQ(valueOf(permit, "[FILIALA]"), kSmall);
    const PairList certificate = detailPairs({}, 2, kSmall);
    EXPECT_EQ(valueOf(certificate, "[X17]"), " ");
    EXPECT_EQ(valueOf(certificate, "[POATEFI]"), "poate fi utilizat");
    EXPECT_EQ(valueOf(certificate, "[EE]"), kSmall + QLatin1Char(' '));
    EXPECT_EQ(valueOf(certificate, "[XC3]"), " ");
}

TEST(DocumentPairs, TheActsOwnNumberAndDateShowOnceItHasItsNumber)
{
    // The entry form dates every request on its day and keeps the number 0
    // or blank until the act is issued.
    struct Case {
        int type;
        const char* number;
        QString expectedNumber, expectedDate;
    };
    // "12/B" counts as issued although it is not a plain number, while "0", an empty text and a
    // single space do not. Every row stores the same date, so a filler in its place can only come
    // from the number.
    const std::vector<Case> cases = {
        {2, "12", "12", "05.01.2026"},     {2, "0", kSmall, kSmall}, {2, "", kSmall, kSmall},
        {0, "12/B", "12/B", "05.01.2026"}, {1, "0", kSmall, kSmall}, {0, " ", kSmall, kSmall},
    };
    for (const Case& c : cases) {
        const bool cu = c.type == 2;
        // Types 0 and 1 share the permit's columns and type 2 has the certificate's, so the row is
        // built with the columns that the type reads.
        const requests::Row row = {
            {QStringLiteral("IDCERERE"), QStringLiteral("1")},
            {cu ? QStringLiteral("NRCERT") : QStringLiteral("NRAUT"), QLatin1String(c.number)},
            {cu ? QStringLiteral("DATACERT") : QStringLiteral("DATAAUT"), QStringLiteral("05.01.2026")}};
        const PairList pairs = detailPairs(row, c.type, kSmall);
        EXPECT_EQ(valueOf(pairs, cu ? "[NRCERT]" : "[NRAUT]"), c.expectedNumber) << c.type << " " << c.number;
        EXPECT_EQ(valueOf(pairs, cu ? "[DATACERT]" : "[DATAAUT]"), c.expectedDate) << c.type << " " << c.number;
    }
}

TEST(DocumentPairs, RegimeTextsFillTheirSlots)
{
    const QString large = QStringLiteral("<L>");
    struct Case { const char* what; QString text; QStringList expected; };
    // Pads the expected list to ten, the number of slots regimeSlots returns in each case.
    auto withLarge = [&](QStringList s) {
        while (s.size() < 10)
            s << large;
        return s;
    };
    // Each piece keeps its ";" and its leading spaces (" b;"), while a text without ";" is
    // trimmed. Slot 7 takes what is left after six pieces, so "7;" followed by nothing still gets
    // its "\par ", and slots 8 to 10 hold the filler in each case.
    const std::vector<Case> cases = {
        {"no \";\": slot 1 whole", QStringLiteral("  teren intravilan  "), withLarge({"teren intravilan"})},
        {"empty text: every slot gets the filler", QString(), withLarge({})},
        {"eight segments: six alone, the last two in slot 7 with a paragraph",
         QStringLiteral("a;b;c;d;e;f;g;h"), withLarge({"a;", "b;", "c;", "d;", "e;", "f;", "g;\\par h"})},
        {"a final \";\" leaves nothing for a further slot", QStringLiteral("a; b;"), withLarge({"a;", " b;"})},
        {"seven segments ending in \";\"", QStringLiteral("1;2;3;4;5;6;7;"),
         withLarge({"1;", "2;", "3;", "4;", "5;", "6;", "7;\\par "})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regimeSlots(c.text, large), c.expected) << c.what;
}
