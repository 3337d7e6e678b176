// prm2-tool search --data DATA_FOLDER [--csv] WORDS...: the requests the
// registry's search box finds for the words, best first.
#include "tool/ToolCommand.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "search/SearchFields.h"
#include "search/SearchIndex.h"
#include "tool/DataFolderSession.h"

#include <QHash>

namespace {

// Runs the registry's word search on a data folder and prints the matching requests as text or
// CSV. runSearch separates options from words, parses the words into a SearchQuery, and asks the
// SearchIndex for hits. A hit carries the request's id and the fields matched; the details printed
// come from listedRequests, which reads the requests table, and the two are joined by id. Wrong
// arguments or words with nothing to search return 2.
const QString kUsage = QStringLiteral("usage: prm2-tool search --data DATA_FOLDER [--csv] WORDS...");

// What is printed of one request; the map returned by listedRequests holds it under the request's
// IDCERERE.
struct Listed {
    QString nrcere, data, tip, subsemn, adresa;
};

// The work site as a clerk writes it: "Str. Morii nr. 12, Oradea".
QString address(const db::Query& q)
{
    QString street = q.fieldByName(QStringLiteral("STRADA2")).asString().trimmed();
    const QString number = q.fieldByName(QStringLiteral("NR2")).asString().trimmed();
    const QString place = q.fieldByName(QStringLiteral("LOC2")).asString().trimmed();
    // A number without a street stands alone: 12 with Oradea gives "nr. 12, Oradea".
    if (!number.isEmpty())
        street += (street.isEmpty() ? QStringLiteral("nr. ") : QStringLiteral(" nr. ")) + number;
    if (place.isEmpty())
        return street;
    // The comma appears only between two parts that are both filled in; a place alone is returned
    // as it is.
    return street.isEmpty() ? place : street + QStringLiteral(", ") + place;
}

// The requests as they are on disk now, read after the search: a request
// the search found and that is gone meanwhile is not printed.
QHash<qint64, Listed> listedRequests(Program& program)
{
    db::Query q;
    q.sql = {QStringLiteral("SELECT IDCERERE, NRCERE, DATACERE, TIPCERE, SUBSEMN, LOC2, STRADA2, NR2"),
             QStringLiteral("FROM ") + quotedTable(tableFile(program, QStringLiteral("Cereri")))};
    q.open();
    QHash<qint64, Listed> out;
    // Keyed by id for the lookup per hit; if an id occurred twice, the later row would replace the
    // earlier.
    for (q.first(); !q.eof(); q.next())
        out.insert(q.fieldByName(QStringLiteral("IDCERERE")).asInteger(),
                   {q.fieldByName(QStringLiteral("NRCERE")).asString().trimmed(),
                    q.fieldByName(QStringLiteral("DATACERE")).asString(),
                    q.fieldByName(QStringLiteral("TIPCERE")).asString().trimmed(),
                    q.fieldByName(QStringLiteral("SUBSEMN")).asString().trimmed(), address(q)});
    return out;
}

int runSearch(const QStringList& args)
{
    QString data;
    bool csv = false;
    QStringList words;
    // Turned off by a lone --, after which everything is a word: in "-- --csv" the second part is
    // searched for.
    bool options = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // As the last argument, --data has no value and is reported as unexpected by the branch
        // for unknown options.
        if (options && a == QLatin1String("--data") && i + 1 < args.size()) {
            data = args[++i];
        } else if (options && a == QLatin1String("--csv")) {
            csv = true;
        } else if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && a.startsWith(QLatin1String("--"))) {
            toolError(QStringLiteral("search: unexpected argument '%1'").arg(a));
            return 2;
        } else {
            words << a;
        }
    }
    if (data.isEmpty() || words.isEmpty()) {
        toolError(kUsage);
        return 2;
    }
    // The words are joined with spaces, so quoting them together or passing them separately gives
    // the same query.
    const search::SearchQuery query = search::SearchQuery::parse(words.join(QLatin1Char(' ')));
    // Catches input such as "?!", which is not an empty argument yet leaves no word to search.
    if (query.empty()) {
        toolError(QStringLiteral("search: '%1' holds no word to search (letters or digits)")
                      .arg(words.join(QLatin1Char(' '))));
        return 2;
    }
    return DataFolderSession::run(QStringLiteral("search"), data, [&](Program& program) {
        search::SearchIndex index(program.folders().dataInUse);
        const std::vector<search::SearchHit> hits = index.find(query);
        const QHash<qint64, Listed> listed = listedRequests(program);
        if (csv)
            toolPrint(QStringLiteral("idcerere,nrcere,data,tip,subsemn,adresa,potrivire"));
        int printed = 0;
        // Walks the hits and not the map, because a QHash has no useful order and the ranking
        // would be lost.
        for (const search::SearchHit& h : hits) {
            const auto it = listed.constFind(h.id);
            if (it == listed.cend())
                continue;
            // Counts the lines printed, not the hits: with three hits of which one is gone, the
            // total says 2.
            ++printed;
            const QString matched = search::fieldNames(h.fields);
            if (csv) {
                toolPrint(QStringList{QString::number(h.id), it->nrcere, it->data, toolCsvField(it->tip),
                                      toolCsvField(it->subsemn), toolCsvField(it->adresa), matched}
                              .join(QLatin1Char(',')));
            } else {
                toolPrint(QStringLiteral("nr. %1 din %2 (id %3), %4: %5; %6 [%7]")
                              .arg(it->nrcere, it->data.isEmpty() ? QStringLiteral("-") : it->data)
                              .arg(h.id)
                              .arg(it->tip, it->subsemn, it->adresa, matched));
            }
        }
        // CSV output gets no closing count, so it holds nothing but the header and the rows.
        if (!csv)
            toolPrint(printed == 1 ? QStringLiteral("1 cerere gasita")
                                   : QStringLiteral("%1 cereri gasite").arg(printed));
        // Finding nothing is not a failure: the function still returns 0.
        return 0;
    });
}

const ToolCommand command{"search", "--data DATA_FOLDER [--csv] WORDS...",
                          "the requests whose texts hold every word, best match first (the registry's search)",
                          &runSearch};

} // namespace
