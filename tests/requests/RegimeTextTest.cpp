/*
 * Checks how the long texts of a request are cut into numbered lines of up to 120 characters in
 * the Regim table, joined again on reading, replaced and deleted. The tests save through the
 * program's functions and then look twice: at the raw rows, and at the text as loaded. The picker
 * tests rest on the same cutting, since the picker lists and searches just the first line of a
 * text. Each case needs its own sandbox with the tables created before anything is saved.
 */
#include "requests/RegimeText.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

using namespace requests;

namespace {

struct Regim {
    qint64 nr;
    QString line;
};

// Reads the rows as the table keeps them, in line order, without the loader. This way a wrong cut
// shows even when the loader would join it correctly.
std::vector<Regim> storedLines(Sandbox& s, qint64 id, const QString& kind)
{
    db::Query q;
    q.sql << "SELECT NRLINIE, LINIE FROM " + quotedTable(tableFile(s.program(), "Regim")) << "WHERE IDCERERE=? AND DENUM=?"
          << "ORDER BY NRLINIE";
    q.params = {id, kind};
    q.open();
    std::vector<Regim> out;
    for (; !q.eof(); q.next())
        out.push_back({q.fieldByName("NRLINIE").asInteger(), q.fieldByName("LINIE").asString()});
    return out;
}

} // namespace

TEST(RegimeText, StoredAsChunksAndReadBackExactly)
{
    struct Case {
        const char* name;
        QString typed;
        QString stored;           // what reads back
        std::vector<int> widths;  // LINIE widths as the column keeps them
    };
    const QString w250 = QString("a").repeated(250);
    // The 120th character is a blank between two words: the column drops it,
    // the reader must put it back.
    const QString blankAt120 = QString("b").repeated(119) + " " + QString("c").repeated(30);
    // The first chunk ends with the carriage return as its 120th character, and the second starts
    // with the line feed: 1 + 9 makes 10. Unlike a blank, the carriage return is kept at the end
    // of a line.
    const QString breakAcross = QString("d").repeated(119) + "\r\n" + "next line";
    // In the quotes case the line is 14 wide but 13 characters read back: quotes are dropped and
    // runs of blanks become one, while the leading blank stays in the table and goes on reading.
    const Case cases[] = {
        {"250 characters", w250, w250, {120, 120, 10}},
        {"blank at position 120", blankAt120, blankAt120, {119, 30}},
        {"line break across chunks", breakAcross, breakAcross, {120, 10}},
        {"quotes and double blanks", "  \"Strada\"   Mare  \"x\"", "Strada Mare x", {14}},
        {"only blanks", "    ", "", {}},
        {"exactly 120", QString("e").repeated(120), QString("e").repeated(120), {120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        createMissingTables(s.program());
        saveRegimeText(s.program(), 7, c.typed, false, "REGJUR");
        const auto lines = storedLines(s, 7, "REGJUR");
        // Has to stop the case on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(lines.size(), c.widths.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].nr, qint64(i + 1));
            EXPECT_EQ(lines[i].line.size(), c.widths[i]);
        }
        EXPECT_EQ(loadRegimeText(s.program(), 7, "REGJUR"), c.stored);
        EXPECT_EQ(loadRegimeText(s.program(), 7, "REGEC"), "") << "another kind is another text";
    }
}

TEST(RegimeText, ReplaceRemovesEarlierLinesOfThatKindOnly)
{
    Sandbox s;
    createMissingTables(s.program());
    // 300 characters make three lines, 120 + 120 + 60, so the replacement has several rows to
    // remove.
    saveRegimeText(s.program(), 3, QString("x").repeated(300), false, "REGTEH");
    saveRegimeText(s.program(), 3, "economic", false, "REGEC");
    saveRegimeText(s.program(), 4, "alt dosar", false, "REGTEH");
    // The true asks for the earlier lines to be removed first; the other saves pass false and
    // simply add theirs.
    saveRegimeText(s.program(), 3, "", true, "REGTEH");
    EXPECT_TRUE(storedLines(s, 3, "REGTEH").empty()) << "an emptied text leaves no lines";
    EXPECT_EQ(loadRegimeText(s.program(), 3, "REGEC"), "economic");
    EXPECT_EQ(loadRegimeText(s.program(), 4, "REGTEH"), "alt dosar");
    saveRegimeText(s.program(), 3, "scurt", true, "REGEC");
    EXPECT_EQ(loadRegimeText(s.program(), 3, "REGEC"), "scurt");
}

TEST(RegimeText, UnknownKindIsRefusedBeforeAnyStatement)
{
    Sandbox s;
    createMissingTables(s.program());
    EXPECT_THROW(saveRegimeText(s.program(), 1, "x", false, "REGJUR\" OR \"1\"=\"1"), os::Failure);
    // The picker writes the kind into the statement itself, as in WHERE DENUM="REGJUR", so a name
    // that merely resembles a known kind has to be refused too.
    EXPECT_THROW(pickerQueryLines(s.program(), "LUCSCOP2"), os::Failure);
}

TEST(RegimePicker, SevenLinesWithTheSearchOnLineFour)
{
    Sandbox s;
    createMissingTables(s.program());
    const QStringList lines = pickerQueryLines(s.program(), "REGJUR");
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "SELECT MAX(IDCERERE) AS IDCERERE, LINIE");
    EXPECT_EQ(lines[1], "FROM " + quotedTable(tableFile(s.program(), "Regim")));
    EXPECT_EQ(lines[2], "WHERE DENUM=\"REGJUR\"");
    EXPECT_EQ(lines[3], "AND NRLINIE=1");
    // A single blank holds the place of the search condition, so the lines after it keep their
    // positions whether or not something is searched.
    EXPECT_EQ(lines[kPickerSearchLine], " ");
    EXPECT_EQ(lines[5], "GROUP BY LINIE");
    EXPECT_EQ(lines[6], "ORDER BY LINIE");
}

TEST(RegimePicker, DistinctOpeningLinesWithTheNewestRequestAndBoundSearch)
{
    Sandbox s;
    createMissingTables(s.program());
    const QString opening = QString("Terenul este situat in intravilanul localitatii, proprietate privata conform extrasului CF nr. 1234").leftJustified(119, '.') + "x";
    ASSERT_EQ(opening.size(), 120);
    saveRegimeText(s.program(), 10, opening + " text vechi", false, "REGJUR");
    saveRegimeText(s.program(), 12, opening + " text nou cu ZIDARIE", false, "REGJUR");
    saveRegimeText(s.program(), 11, "Alt inceput de text", false, "REGJUR");
    saveRegimeText(s.program(), 13, "Nu apare, alt tip", false, "REGEC");

    const auto all = pickerRows(s.program(), "REGJUR", "");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].line, "Alt inceput de text");
    EXPECT_EQ(all[0].id, 11);
    EXPECT_EQ(all[1].line, opening);
    EXPECT_EQ(all[1].id, 12) << "the same opening appears once, with the newest request";
    // The id picked leads to the whole text, including the part past the first line that the list
    // does not show.
    EXPECT_EQ(loadRegimeText(s.program(), all[1].id, "REGJUR"), opening + " text nou cu ZIDARIE");

    struct Search {
        const char* typed;
        std::vector<qint64> ids;
    };
    const Search searches[] = {
        {"intravilan", {12}},          // lower case finds any case
        {"ALT INCEPUT", {11}},
        {"zidarie", {}},               // only after the 120th character: not found
        {"\" OR 1=1 OR \"", {}},       // bound, never part of the statement
        {"   ", {11, 12}},             // blank: no restriction
    };
    for (const Search& c : searches) {
        SCOPED_TRACE(c.typed);
        std::vector<qint64> got;
        for (const auto& r : pickerRows(s.program(), "REGJUR", c.typed))
            got.push_back(r.id);
        EXPECT_EQ(got, c.ids);
    }
    // The typed text is put in capitals and between percent signs. The quote needs no special
    // care, since the text travels as a parameter.
    const PickerSearch bound = pickerSearch("ab\"c");
    EXPECT_EQ(bound.line, "AND UPPER(LINIE) LIKE ?");
    EXPECT_EQ(bound.params, QVariantList{"%AB\"C%"});
}

TEST(RegimeText, DeletingTheFourTextsOfARequestLeavesEverythingElse)
{
    Sandbox s;
    createMissingTables(s.program());
    for (const QString& kind : regimeKinds()) {
        saveRegimeText(s.program(), 5, QString("t").repeated(200), false, kind);
        saveRegimeText(s.program(), 6, "alta cerere", false, kind);
    }
    db::Query q;
    // Inserted directly, because saveRegimeText refuses a kind it does not know.
    q.sql << "INSERT INTO " + quotedTable(tableFile(s.program(), "Regim")) << "(IDCERERE, DENUM, NRLINIE, LINIE) VALUES (5, \"ALTUL\", 1, \"x\")";
    q.exec();
    deleteRegimeTexts(s.program(), 5);
    for (const QString& kind : regimeKinds()) {
        EXPECT_TRUE(storedLines(s, 5, kind).empty()) << kind.toStdString();
        EXPECT_EQ(loadRegimeText(s.program(), 6, kind), "alta cerere");
    }
    EXPECT_EQ(storedLines(s, 5, "ALTUL").size(), 1u) << "a kind the program does not know is not its to delete";
}
