/*
 * Stores a request's long texts as numbered rows of at most kRegimeChunk characters, and joins
 * them again on reading. Saving sanitises and cuts the text and numbers the pieces from 1; loading
 * depends on that numbering to restore their order. The picker functions query first pieces only,
 * with one line of the statement kept free for a search condition. A kind passed in by a caller is
 * checked against the known ones before it reaches a statement.
 */
#include "requests/RegimeText.h"

#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/dbengine/Query.h"
#include "startup/Program.h"

namespace requests {

namespace {

QString regimFile(const Program& program) { return tableFile(program, QStringLiteral("Regim")); }

// The kind is written into statements as a constant, so only the four
// known kinds get there.
const QString& checkedKind(const QString& kind)
{
    // The match is case-sensitive: "regjur" throws.
    if (!regimeKinds().contains(kind))
        throw os::Failure(QStringLiteral("Tip de text necunoscut: \"%1\".").arg(kind));
    return kind;
}

// Strips spaces, CR and LF at both ends but keeps tabs and inner breaks; a text of blanks alone
// comes back empty.
QString trimBreaks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

const QStringList& regimeKinds()
{
    static const QStringList k{QStringLiteral("LUCSCOP"), QStringLiteral("REGJUR"), QStringLiteral("REGEC"),
                               QStringLiteral("REGTEH")};
    return k;
}

QStringList regimeChunks(const QString& text)
{
    const QString clean = sanitizeSqlText(text);
    QStringList chunks;
    // With pieces of 120, a text of 250 characters gives 120, 120 and 10; an empty one gives no
    // pieces.
    for (qsizetype at = 0; at < clean.size(); at += kRegimeChunk)
        chunks << clean.mid(at, kRegimeChunk);
    return chunks;
}

void saveRegimeText(Program& program, qint64 id, const QString& text, bool replace, const QString& kind)
{
    const QString file = quotedTable(regimFile(program));
    // Checked before the delete, so an unknown kind throws with the stored rows untouched.
    checkedKind(kind);
    // Without replace the old rows stay while the new ones are again numbered from 1, so it suits
    // only a text not stored yet.
    if (replace) {
        db::Query del(program.engine());
        del.sql << QStringLiteral("DELETE FROM ") + file << QStringLiteral("WHERE IDCERERE=? AND DENUM=?");
        del.params = {id, kind};
        del.exec();
    }
    const QStringList chunks = regimeChunks(text);
    // An empty text saved with replace ends here, its old rows already deleted.
    if (chunks.isEmpty())
        return;
    // All lines of the text in one statement: one append to the table.
    db::Query ins(program.engine());
    ins.sql << QStringLiteral("INSERT INTO ") + file << QStringLiteral("(IDCERERE, DENUM, NRLINIE, LINIE)");
    QString values = QStringLiteral("VALUES ");
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        values += i ? QStringLiteral(", (?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?)");
        // Four values per row, in the order of the placeholders added above.
        ins.params << id << kind << qint64(i + 1) << chunks.at(i);
    }
    ins.sql << values;
    ins.exec();
}

void deleteRegimeTexts(Program& program, qint64 id)
{
    QStringList kinds;
    for (const QString& k : regimeKinds())
        kinds << QStringLiteral("DENUM=\"") + k + QLatin1Char('"');
    db::Query del(program.engine());
    // The brackets matter: AND binds tighter than OR, so without them rows of other requests would
    // match too.
    del.sql << QStringLiteral("DELETE FROM ") + quotedTable(regimFile(program))
            << QStringLiteral("WHERE IDCERERE=? AND (") + kinds.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    del.params = {id};
    del.exec();
}

QString joinRegimeChunks(const QStringList& linesInOrder)
{
    QString text;
    text.reserve(linesInOrder.size() * kRegimeChunk);
    // The column drops the blanks a chunk ended with; every chunk but the
    // last was a full 120 characters, so padding gives them back.
    for (const QString& line : linesInOrder)
        text += line.leftJustified(kRegimeChunk, QLatin1Char(' '));
    // The last piece was padded as well, and this takes its padding off; blanks that opened the
    // text go too.
    return trimBreaks(text);
}

QString loadRegimeText(Program& program, qint64 id, const QString& kind)
{
    db::Query q(program.engine());
    q.sql << QStringLiteral("SELECT NRLINIE, LINIE FROM ") + quotedTable(regimFile(program))
          << QStringLiteral("WHERE IDCERERE=? AND DENUM=?") << QStringLiteral("ORDER BY NRLINIE");
    q.params = {id, checkedKind(kind)};
    q.open();
    QStringList lines;
    for (; !q.eof(); q.next())
        lines << q.fieldByName(QStringLiteral("LINIE")).asString();
    q.close();
    return joinRegimeChunks(lines);
}

QStringList pickerQueryLines(const Program& program, const QString& kind)
{
    // Gives one row per distinct first piece, with the highest IDCERERE using it. pickerRows
    // replaces the line at kPickerSearchLine, so that index must keep pointing at the blank line
    // when lines are added or moved.
    return {QStringLiteral("SELECT MAX(IDCERERE) AS IDCERERE, LINIE"),
            QStringLiteral("FROM ") + quotedTable(regimFile(program)),
            QStringLiteral("WHERE DENUM=\"") + checkedKind(kind) + QLatin1Char('"'),
            QStringLiteral("AND NRLINIE=1"),
            QStringLiteral(" "),
            QStringLiteral("GROUP BY LINIE"),
            QStringLiteral("ORDER BY LINIE")};
}

PickerSearch pickerSearch(const QString& searchText)
{
    // A blank search leaves the line blank and binds nothing, so every first piece of the kind is
    // listed; "lac" binds "%LAC%".
    if (searchText.trimmed().isEmpty())
        return {QStringLiteral(" "), {}};
    return {QStringLiteral("AND UPPER(LINIE) LIKE ?"),
            {QVariant(QLatin1Char('%') + searchText.toUpper() + QLatin1Char('%'))}};
}

std::vector<PickerRow> pickerRows(const Program& program, const QString& kind, const QString& searchText)
{
    db::Query q(program.engine());
    q.sql = pickerQueryLines(program, kind);
    const PickerSearch search = pickerSearch(searchText);
    q.sql[kPickerSearchLine] = search.line;
    q.params = search.params;
    q.open();
    std::vector<PickerRow> rows;
    rows.reserve(size_t(q.recordCount()));
    for (; !q.eof(); q.next())
        rows.push_back({q.fieldByName(QStringLiteral("IDCERERE")).asInteger(), q.fieldByName(QStringLiteral("LINIE")).asString()});
    q.close();
    return rows;
}

} // namespace requests
