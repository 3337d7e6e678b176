/*
 * Reads the whole REGIM table into memory, empties it and inserts the same rows again by falling
 * NRLINIE.
 */
#include "support/RegimeLines.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "startup/Program.h"

#include <QVariantList>
#include <algorithm>
#include <vector>

void shuffleRegimeLines(const Program& program)
{
    const QString regim = quotedTable(tableFile(program, QStringLiteral("Regim")));
    std::vector<QVariantList> lines;
    {
        // The block ends this query before the table it reads is emptied.
        db::Query q;
        q.sql << QStringLiteral("SELECT IDCERERE, DENUM, NRLINIE, LINIE FROM ") + regim;
        q.open();
        for (; !q.eof(); q.next())
            lines.push_back({q.field(0).value(), q.field(1).value(), q.field(2).value(), q.field(3).value()});
    }
    // Last line first; the kinds of one request interleaved by line number.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QVariantList& a, const QVariantList& b) { return a[2].toInt() > b[2].toInt(); });
    db::Query clear;
    clear.sql << QStringLiteral("DELETE FROM ") + regim;
    clear.exec();
    // Rows read as A1, A2, A3, B1, B2 go in as A3, A2, B2, A1, B1, because the stable sort keeps
    // rows of equal number in the order they were read.
    for (const QVariantList& line : lines) {
        db::Query insert;
        insert.sql << QStringLiteral("INSERT INTO ") + regim << QStringLiteral("(IDCERERE, DENUM, NRLINIE, LINIE)")
                   << QStringLiteral("VALUES (?, ?, ?, ?)");
        insert.params = line;
        insert.exec();
    }
}
