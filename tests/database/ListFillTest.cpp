/*
 * Checks how a combo box is filled from the distinct values of a table column and how an item is
 * selected by its text. One box is used throughout, so the counts and positions build on the steps
 * before.
 */
#include "database/Schema.h"
#include "database/ui/ListFill.h"
#include "platform/dbengine/Query.h"
#include "support/Sandbox.h"

#include <QComboBox>
#include <gtest/gtest.h>

TEST(ListFill, AddsDistinctValuesAfterTheOldItemsAndSelectsTheFirst)
{
    Sandbox s;
    createMissingTables(s.program());
    const QString urb = tableFile(s.program(), "Urb");
    int id = 0;
    for (const char* c : {"", "  "}) {
        db::Query q;
        q.sql << "INSERT INTO \"" + urb + "\" (IDCERERE, CJL) VALUES (?, ?)";
        q.params = {++id, c};
        q.exec();
    }
    QComboBox box;
    box.addItems({"vechi", "altul"});
    box.setCurrentIndex(1);
    fillDistinctList(&box, urb, "CJL", "");
    EXPECT_EQ(box.count(), 2);   // only blanks: nothing added
    EXPECT_EQ(box.currentIndex(), 0);

    // These differ only in case, so the upper-case fill adds them as one item, after the two
    // already there.
    for (const char* c : {"Consiliul Local", "consiliul local"}) {
        db::Query q;
        q.sql << "INSERT INTO \"" + urb + "\" (IDCERERE, CJL) VALUES (?, ?)";
        q.params = {++id, c};
        q.exec();
    }
    fillDistinctUpperList(&box, urb, "CJL", "");
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(2), "CONSILIUL LOCAL");

    // The item reads "altul": the search ignores case. A text that is not in the list clears the
    // selection.
    selectListItem(&box, "ALTUL");
    EXPECT_EQ(box.currentIndex(), 1);
    selectListItem(&box, "lipsa");
    EXPECT_EQ(box.currentIndex(), -1);
}
