// The tables a data folder is created with and the statements a request is
// written with are what other workstations, older versions and the upgrade
// expect on disk: their text is held to a copy taken from a release.
#include "database/Columns.h"
#include "database/Schema.h"
#include "requests/RequestStore.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds the text to compare in a fixed order: five table creations, then three inserts, then
// three updates. Moving a block changes the result just as a changed statement does.
QString statementsNow()
{
    // Already in quotes, as the insert and update builders are given the table name ready for use;
    // createTableStatement gets the bare path.
    const QString file = QStringLiteral("\"/date/Tabela.dbf\"");
    QStringList out;
    for (const char* table : {"CERERI", "AUT", "URB", "REGIM", "LOG"})
        out << createTableStatement(QLatin1String(table), QStringLiteral("/date/Tabela.dbf")).join(QLatin1Char('\n'));
    // REGIM and LOG have no entry here or among the updates; only their creation is compared.
    const std::pair<const char*, const QStringList> inserts[] = {
        {"CERERI", columns::insertColumns(columns::Table::Cereri)},
        {"AUT", columns::insertColumns(columns::Table::Aut)},
        {"URB", columns::insertColumns(columns::Table::Urb)}};
    for (const auto& [name, columns] : inserts)
        out << QLatin1String(name) + QLatin1Char('\n') +
                   requests::insertStatement(file, columns).join(QLatin1Char('\n'));
    const std::pair<const char*, const QStringList> updates[] = {
        {"CERERI", columns::updateColumns(columns::Table::Cereri)},
        {"AUT", columns::updateColumns(columns::Table::Aut)},
        {"URB", columns::updateColumns(columns::Table::Urb)}};
    for (const auto& [name, columns] : updates)
        out << QLatin1String(name) + QLatin1Char('\n') +
                   requests::updateStatement(file, columns).join(QLatin1Char('\n'));
    // The blank line between blocks and the single line end at the close belong to the compared
    // text.
    return out.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

TEST(StatementText, TablesAndRequestRowsAreWrittenAsBefore)
{
    // Opened without text mode, so line ends are compared as they are in the file.
    QFile kept(QStringLiteral(STATEMENTS_FILE));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << STATEMENTS_FILE;
    const QString expected = QString::fromLatin1(kept.readAll());
    const QString now = statementsNow();
    if (now != expected) {
        const QStringList a = expected.split(QLatin1Char('\n')), b = now.split(QLatin1Char('\n'));
        // value() gives an empty string past the end of a list, so the shorter text can be walked
        // to the longer one's length. FAIL returns at once, so only the first differing line is
        // reported.
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i))
                FAIL() << "line " << i + 1 << ": expected \"" << a.value(i).toStdString() << "\", made \""
                       << b.value(i).toStdString() << '"';
    }
}

} // namespace
