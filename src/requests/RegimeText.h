#pragma once
// The four long texts of a request, stored in REGIM as numbered 120-character
// chunks, and the query of the regime picker.
#include "database/Columns.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class Program;

namespace requests {

// Characters per REGIM line.
constexpr int kRegimeChunk = columns::kRegimeLine;

// "LUCSCOP", "REGJUR", "REGEC", "REGTEH", in the order a request writes them.
const QStringList& regimeKinds();

// The chunks `text` is stored as: sanitised (no double quote, no two blanks
// in a row, trimmed), then cut every 120 characters. Empty text: no chunks.
QStringList regimeChunks(const QString& text);

// Stores `text` as the `kind` text of request `id`; with `replace`, the
// earlier lines of that request and kind go first. Values are bound.
void saveRegimeText(Program& program, qint64 id, const QString& text, bool replace, const QString& kind);

// Removes the lines of all four texts of request `id` in one statement.
void deleteRegimeTexts(Program& program, qint64 id);

// The stored text, exactly as saveRegimeText stored it (a blank that ends a
// chunk is kept); empty when there is none.
QString loadRegimeText(Program& program, qint64 id, const QString& kind);

// The same from REGIM rows already read: LINIE values in NRLINIE order.
QString joinRegimeChunks(const QStringList& linesInOrder);

// The picker's list query: seven lines, line 4 the search condition (a
// single blank for none). Each row: MAX(IDCERERE) AS IDCERERE, LINIE, one
// per distinct opening line of `kind`, by LINIE.
constexpr int kPickerSearchLine = 4;
QStringList pickerQueryLines(const Program& program, const QString& kind);

// The search condition for line 4 and the value it binds: opening lines whose
// upper case holds the search text's upper case. A blank search gives " "
// and no value.
struct PickerSearch {
    QString line;
    QVariantList params;
};
PickerSearch pickerSearch(const QString& searchText);

// The picker's rows for `kind` and `searchText`, as the list query gives them.
struct PickerRow {
    qint64 id = 0;   // newest request whose text opens with `line`
    QString line;
};
std::vector<PickerRow> pickerRows(const Program& program, const QString& kind, const QString& searchText);

} // namespace requests
