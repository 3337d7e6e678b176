/*
 * Feeds CSV text to CsvRows::parse() and checks both ways it can end: rows with typed values, or
 * an os::Failure whose message points to the trouble. The header sets the field types, and value()
 * reads the current row until next() moves on.
 */
#include "reports/CsvRows.h"

#include "platform/os/Failure.h"

#include <gtest/gtest.h>

TEST(CsvRows, FieldsAreTypedByTheirHeader)
{
    CsvRows rows = CsvRows::parse("\xEF\xBB\xBFNUME,DATA:date,SUMA:number,NOTA\r\n"
                                  "\"Pop, Ion\",05.03.2017,12.5,\"zice \"\"da\"\"\"\n"
                                  "Ana,2017-03-06,,\"doua\nlinii\"\n"
                                  "\n"
                                  "Dan,,0\n");
    EXPECT_EQ(rows.fieldNames(), (QStringList{"NUME", "DATA", "SUMA", "NOTA"}));
    // The current row counts as remaining. The blank line adds no row, and the line break inside
    // quotes ends none.
    ASSERT_EQ(rows.remaining(), 3);
    EXPECT_EQ(rows.value(0).text, QStringLiteral("Pop, Ion"));
    EXPECT_TRUE(rows.value(0).isText);
    EXPECT_FALSE(rows.value(1).isText);
    // Dates read as day numbers counted from 30 December 1899, in either notation: 05.03.2017
    // gives 42799 and 2017-03-06 below gives 42800.
    EXPECT_EQ(rows.value(1).number, 42799);
    EXPECT_EQ(rows.value(2).number, 12.5);
    EXPECT_EQ(rows.value(3).text, QStringLiteral("zice \"da\""));
    rows.next();
    EXPECT_EQ(rows.value(1).number, 42800);
    EXPECT_EQ(rows.value(2).number, 0);
    EXPECT_EQ(rows.value(3).text, QStringLiteral("doua\nlinii"));
    rows.next();
    EXPECT_EQ(rows.value(1).number, 0);   // a missing date reads as no value
    EXPECT_EQ(rows.value(3).text, QString());
    rows.next();
    EXPECT_EQ(rows.remaining(), 0);
}

TEST(CsvRows, BadValuesNameTheirLineAndField)
{
    struct Case { const char* csv; const char* says; };
    const Case cases[] = {
        {"", "gol"},
        {"A,,B\n1,2,3\n", "fara nume"},
        {"A:number\n12,5x\n", "Linia 2"},
        {"A\n1\n2,3\n", "Linia 3"},
        {"D:date\n31.02.2017\n", "campul D"},
        {"A\n\"deschis\n", "ghilimele"},
        {"A:number\ninf\n", "numar"},
    };
    for (const Case& c : cases) {
        try {
            CsvRows::parse(c.csv);
            ADD_FAILURE() << "accepted: " << c.csv;
        } catch (const os::Failure& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.says))) << e.message().toStdString();
        }
    }
}
