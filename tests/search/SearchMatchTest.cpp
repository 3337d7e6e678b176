// The folding and matching of the search, over one folder with a request per case.
#include "search/SearchFields.h"
#include "search/SearchFolder.h"
#include "search/SearchIndex.h"
#include "search/TextFold.h"

#include <gtest/gtest.h>

namespace {

using search::SearchIndex;
using search::SearchQuery;

// One row is one request and one query: `stored` is written into `field`, `typed` is searched for,
// and `found` tells whether that very request must be among the hits. Requests of other rows may
// match as well, and the test does not look at them.
struct MatchCase {
    const char* what;
    const char* field;
    QString stored;
    QString typed;
    bool found;
    const char* matchedIn = nullptr; // the field the hit names, when found
};

// 114 letters and a space make 115 characters, so "proprietate" after them takes positions 115 to
// 125. The case needs the cut between two stored lines to fall inside that word; change the length
// and it may no longer test the joining.
const QString kLongStart = QString(114, QLatin1Char('x')) + QLatin1Char(' ');

// The position of a row gives its id, the first being 1, both when the folder is written and when
// the hits are checked. Rows may be added or moved freely as long as the ids stay below 900, which
// the set-up uses for a request of its own.
const MatchCase kCases[] = {
    {"cedilla stored, plain typed", "SUBSEMN", QStringLiteral("ŞTEFAN ION"), QStringLiteral("stefan"), true, "SUBSEMN"},
    {"comma below stored, cedilla typed", "SUBSEMN", QStringLiteral("Ștefan Ion"), QStringLiteral("ŞTEFAN"), true},
    {"plain stored, upper-case comma below typed", "SUBSEMN", QStringLiteral("stefan ion"), QStringLiteral("ȘTEFAN"), true},
    {"every Romanian letter folds", "SUBSEMN", QStringLiteral("BĂLĂNESCU ÎONUȚ ŢÂRU"),
     QStringLiteral("balanescu ionut taru"), true},
    {"a word matches the start of a word", "STRADA2", QStringLiteral("Str. Mihai Viteazul nr. 12"),
     QStringLiteral("Mihai Viteazu 12"), true, "STRADA2"},
    {"not the middle of a word", "STRADA2", QStringLiteral("Str. Mihai Viteazul"), QStringLiteral("teazul"), false},
    {"a number matches only the whole number", "STRADA2", QStringLiteral("Str. Mihai Viteazul nr. 123"),
     QStringLiteral("Mihai Viteazu 12"), false},
    {"unless typed with a star", "STRADA2", QStringLiteral("Str. Florilor nr. 123"), QStringLiteral("florilor 12*"),
     true},
    {"letters after a number are a word of their own", "NR2", QStringLiteral("7B"), QStringLiteral("7 b"), true, "NR2"},
    {"quotes are plain separators", "SCOPT", QStringLiteral("construire garaj"), QStringLiteral("\"garaj\""), true},
    {"% is no pattern", "SCOPT", QStringLiteral("construire anexa"), QStringLiteral("con%xa"), false},
    {"_ is no pattern", "SCOPT", QStringLiteral("construire anexa"), QStringLiteral("an_xa"), false},
    {"a word only in a regime text", "REGTEH", QStringLiteral("Regim de inaltime P+2E, POT 35%"),
     QStringLiteral("înălțime"), true, "REGTEH"},
    {"a word cut between two regime lines", "REGJUR", kLongStart + QStringLiteral("proprietate privata"),
     QStringLiteral("proprietate"), true, "REGJUR"},
    {"the permit number", "NRAUT", QStringLiteral("57/B/2017"), QStringLiteral("57"), true, "NRAUT"},
    {"the designer", "ELAB", QStringLiteral("SC Proiect Ardeal SRL"), QStringLiteral("ardeal"), true, "ELAB"},
    {"the architect", "ARHITECT", QStringLiteral("arh. Ţuţuianu"), QStringLiteral("tutu"), true, "ARHITECT"},
    {"the remarks", "OBS", QStringLiteral("lipsa aviz ISU"), QStringLiteral("isu"), true, "OBS"},
    {"the identity code whole", "CNP", QStringLiteral("1850101125432"), QStringLiteral("1850101125432"), true, "CNP"},
    {"not a part of it", "CNP", QStringLiteral("1850101125433"), QStringLiteral("185010112543"), false},
    {"the land register", "CARTEF", QStringLiteral("CF 50321/Beiuş"), QStringLiteral("50321 beius"), true, "CARTEF"},
    {"the domicile", "STRADA1", QStringLiteral("Aleea Teiului"), QStringLiteral("teiului"), true, "STRADA1"},
};

// The folder is written once and shared by the tests of this suite, which must therefore just read
// it: a request added in one test would show up in the searches of the others.
class SearchMatch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Suite set-up runs without a fixture object, so the folder hangs on a static pointer and
        // is deleted by hand in the tear-down.
        folder_ = new SearchFolder;
        qint64 id = 1;
        for (const MatchCase& c : kCases) {
            SearchRequest r;
            r.id = id++;
            r.date = QDate(2020, 1, 1);
            r.texts.insert(QLatin1String(c.field), c.stored);
            folder_->add(r);
        }
        // Words across fields, and the year the request came in.
        folder_->add({900, QDate(2024, 3, 5),
                      {{QStringLiteral("SUBSEMN"), QStringLiteral("POPA ANA")},
                       {QStringLiteral("STRADA2"), QStringLiteral("str. Morii")},
                       {QStringLiteral("NRCERE"), QStringLiteral("41")}}});
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // Opens a new index for each call, so a result never depends on what an earlier search has
    // kept.
    static std::vector<search::SearchHit> find(const QString& typed)
    {
        SearchIndex index(folder_->folder());
        return index.find(SearchQuery::parse(typed));
    }
    // The pointer leads into `hits`, so the vector must outlive it; null means the request was not
    // found.
    static const search::SearchHit* hitOf(const std::vector<search::SearchHit>& hits, qint64 id)
    {
        for (const auto& h : hits)
            if (h.id == id)
                return &h;
        return nullptr;
    }

    static SearchFolder* folder_;
};
SearchFolder* SearchMatch::folder_ = nullptr;

TEST_F(SearchMatch, FoldsAndMatchesEachCase)
{
    SearchIndex index(folder_->folder());
    qint64 id = 1;
    for (const MatchCase& c : kCases) {
        const auto hits = index.find(SearchQuery::parse(c.typed));
        // The id moves on for each case, found or not, and the checks are EXPECT, so one failing
        // case does not shift the ids of those after it.
        const search::SearchHit* hit = hitOf(hits, id++);
        EXPECT_EQ(hit != nullptr, c.found) << c.what << ": \"" << c.typed.toStdString() << "\"";
        // A case expected but not found has failed above already; the test for null keeps it from
        // being read here.
        if (hit && c.matchedIn) {
            EXPECT_EQ(search::fieldNames(hit->fields), QLatin1String(c.matchedIn)) << c.what;
        }
    }
}

TEST_F(SearchMatch, WordsInAnyOrderAcrossFields)
{
    const auto hits = find(QStringLiteral("morii POPA 41"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].id, 900);
    // The fields come in an order of their own, not in that of the typed words: "morii" is in
    // STRADA2, "POPA" in SUBSEMN and "41" in NRCERE, yet NRCERE stands first.
    EXPECT_EQ(search::fieldNames(hits[0].fields), QStringLiteral("NRCERE SUBSEMN STRADA2"));
    EXPECT_TRUE(find(QStringLiteral("morii popa ion")).empty()) << "every word must be found";
}

TEST_F(SearchMatch, AYearAloneMatchesTheYearOfTheRequest)
{
    // Request 900 is dated 5 March 2024 and the others 2020, so "2024" can match nothing but its
    // date, and "ana" its applicant. With 2023 the name still matches, but the year does not.
    const auto hits = find(QStringLiteral("2024 ana"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(search::fieldNames(hits[0].fields), QStringLiteral("SUBSEMN DATACERE"));
    EXPECT_TRUE(find(QStringLiteral("2023 ana")).empty());
    EXPECT_TRUE(find(QStringLiteral("2024* ana")).empty()) << "a starred number is a number, not a year";
}

TEST_F(SearchMatch, NothingTypedFindsNothing)
{
    // Each of these texts holds no word once the separators are gone. A query without words must
    // match nothing, though "every word is found" would hold for each request.
    for (const char* typed : {"", "   ", "%", "\"\"", "*", "-/.,"})
        EXPECT_TRUE(find(QLatin1String(typed)).empty()) << typed;
}

TEST(TextFold, KeepsWherEachWordStandsInTheText)
{
    // The S already has a cedilla and a combining one follows, so "stefan" has six folded letters
    // but covers seven characters, 5 to 11. Start and length count in the text as written, and
    // "12A" splits into "12" at 16 and "a" at 18.
    const auto tokens = search::tokenize(QStringLiteral("Str. Ş\u0327tefan nr.12A"));
    // The loop below indexes three arrays of five, so a wrong count has to end the test here.
    ASSERT_EQ(tokens.size(), 5u);
    const char* folded[] = {"str", "stefan", "nr", "12", "a"};
    const int starts[] = {0, 5, 13, 16, 18};
    const int lengths[] = {3, 7, 2, 2, 1};
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].folded, folded[i]);
        EXPECT_EQ(tokens[i].start, starts[i]) << folded[i];
        EXPECT_EQ(tokens[i].length, lengths[i]) << folded[i];
    }
    EXPECT_TRUE(tokens[3].digits);
}

} // namespace

namespace {

// Taking one accent off is not enough: U+1E69 decomposes into U+1E63 and a dot above, and U+1E63
// again into s and a dot below. The fold has to go on until the bare letter is left.
TEST(TextFold, AFoldedWordFoldsToItself)
{
    // Letters whose decomposition decomposes again, and upper-case letters
    // of other pages: stored and typed, each folds to its bare letter.
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"\u1E69", "s"},          // s with dot below and dot above
        {"\u1E68", "s"},          // its capital
        {"\u01FA", "a"},          // A with ring above and acute
        {"S\u0326TEFAN", "stefan"}, // a combining comma below stays with its letter
        {"\u0130", "i"},          // capital I with dot above
    };
    for (const auto& c : cases) {
        const auto tokens = search::tokenize(QString::fromUtf8(c.text));
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0].folded, c.folded) << c.text;
        // Folding the result again must change nothing, or a word that was already folded would no
        // longer equal its stored form.
        EXPECT_EQ(search::tokenize(QString::fromStdString(tokens[0].folded))[0].folded, tokens[0].folded) << c.text;
    }
}

TEST(SearchQueryWords, ShowWhereTheTypedWordsStandInAText)
{
    const struct {
        const char* typed;
        const char* text;
        // When set, the text counts for its year alone: in "05.03.2024" the typed 2024 is marked
        // at 6, while 05 is not marked although it stands there as a number.
        bool yearsOnly;
        // A span covers the whole word of the text, not just the typed part: "viteazu" marks the
        // eight letters of "Viteazul" at 11, and "12*" marks all of 123. A typed word that is
        // missing, such as "ion" beside 2024, does not keep the others from being marked.
        std::vector<std::pair<int, int>> spans; // start, length
    } cases[] = {
        {"stefan", "ŞTEFAN ION", false, {{0, 6}}},
        {"mihai viteazu 12", "Str. Mihai Viteazul nr. 12", false, {{5, 5}, {11, 8}, {24, 2}}},
        {"12", "nr. 123", false, {}},
        {"12*", "nr. 123", false, {{4, 3}}},
        {"2024 ion", "05.03.2024", true, {{6, 4}}},
        {"ion 05", "05.03.2024", true, {}},
        {"\"garaj\" %", "garaj, anexa", false, {{0, 5}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> spans;
        for (const search::Token& t : search::matchedWords(QString::fromUtf8(c.text),
                                                           SearchQuery::parse(QString::fromUtf8(c.typed)), c.yearsOnly))
            spans.push_back({int(t.start), int(t.length)});
        EXPECT_EQ(spans, c.spans) << c.typed << " in " << c.text;
    }
}

} // namespace
