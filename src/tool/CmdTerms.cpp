// prm2-tool terms: the requests late or due, the documents about to expire
// and the works not started or past their duration, for a nightly mail.
#include "tool/ToolCommand.h"

#include "admin/TermSettingsFile.h"
#include "platform/os/SystemClock.h"
#include "requests/TermLists.h"
#include "tool/DataFolderSession.h"

namespace {

// Reads the term lists of an office for one day and prints them as text under headings or as a
// single CSV table. The arguments and the day are settled first; DataFolderSession then opens the
// office, readTermLists fills the lists and printLists writes them out. The day is the one given
// with --today, else the one of the program's clock.
const QString kDate = QStringLiteral("dd.MM.yyyy");

// Indexed by the number of a terms::TermList, so the titles must stand in the order of that
// enumeration. A new list needs its title here too: a missing one would leave a null pointer.
const char* const kTitles[terms::kTermListCount] = {
    "Cereri depasite", "Cereri scadente", "Acte care expira", "Lucrari neincepute", "Lucrari depasite",
};

// Both forms walk the lists in the same order. The text form prints a title and count even for an
// empty list; in CSV an empty list gives no row, and the list's key in the first column tells the
// rows apart.
void printLists(const TermLists& lists, bool csv)
{
    if (csv)
        toolPrint(QStringLiteral("lista,idcerere,nrcere,tip,data,termen,zile"));
    for (int l = 0; l < terms::kTermListCount; ++l) {
        const auto list = terms::TermList(l);
        const QString key = QLatin1String(terms::listKey(list));
        if (!csv)
            toolPrint(QStringLiteral("%1 (%2): %3").arg(QLatin1String(kTitles[l]), key).arg(lists.count(list)));
        for (const TermRow& r : lists.of(list)) {
            // An invalid date turns into an empty string: CSV keeps it as an empty field, while
            // the text line shows a dash instead.
            const QString data = r.datacere.toString(kDate);
            const QString termen = r.entry.term.toString(kDate);
            if (csv) {
                // The request type is quoted where needed, because a comma in it would shift the
                // columns after it. Numbers and dates in this format hold no comma.
                toolPrint(QStringList{key, QString::number(r.idcerere), QString::number(r.nrcere), toolCsvField(r.tipcere),
                                      data, termen, QString::number(r.entry.daysLeft)}
                              .join(QLatin1Char(',')));
                continue;
            }
            QString line = QStringLiteral("  nr. %1 (id %2) din %3, %4: termen %5, %6 zile")
                               .arg(r.nrcere)
                               .arg(r.idcerere)
                               .arg(data.isEmpty() ? QStringLiteral("-") : data, r.tipcere, termen)
                               .arg(r.entry.daysLeft);
            // The extension date appears only in the text form; the CSV has no column for it.
            if (r.entry.extensionBy.isValid())
                line += QStringLiteral(", prelungire pana la %1").arg(r.entry.extensionBy.toString(kDate));
            toolPrint(line);
        }
    }
}

int runTerms(const QStringList& args)
{
    DataFolderSession::Office office{QString(), QString(), true};
    QDate today;
    bool csv = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue) {
            office.data = args[++i];
        } else if (a == QLatin1String("--shared") && hasValue) {
            office.shared = args[++i];
        } else if (a == QLatin1String("--today") && hasValue) {
            if (!toolDate(QStringLiteral("terms"), args[++i], today))
                return 2;
        } else if (a == QLatin1String("--csv")) {
            csv = true;
        } else {
            toolError(QStringLiteral("terms: unexpected argument '%1'").arg(a));
            return 2;
        }
    }
    if (office.data.isEmpty()) {
        toolError(QStringLiteral("usage: prm2-tool terms --data DATA_FOLDER|postgresql://... [--shared FOLDER] [--today dd.MM.yyyy] [--csv]"));
        return 2;
    }
    // With --today the clock's day is not used, so its refusal does not matter here. Without it
    // the command must stop by itself, since DataFolderSession::open only reports a refusal and
    // carries on.
    if (!today.isValid()) {
        // A list of another day than the one asked for, mailed at night,
        // would mislead: a day the environment names must be one.
        const QString refusal = os::SystemClock().refusal();
        if (!refusal.isEmpty()) {
            toolError(QStringLiteral("terms: ") + refusal);
            return 2;
        }
    }
    return DataFolderSession::run(QStringLiteral("terms"), office, [&](Program& program) {
        // Taken from the session's own clock, once, so all the lists are reckoned from the same
        // day.
        if (!today.isValid())
            today = program.clock().today();
        printLists(readTermLists(program, readTermSettings(program.settings()), today), csv);
        return 0;
    });
}

const ToolCommand command{"terms", "--data DATA_FOLDER|postgresql://... [--shared FOLDER] [--today dd.MM.yyyy] [--csv]",
                          "list the requests past or near their legal term and the documents and works to check",
                          &runTerms};

} // namespace
