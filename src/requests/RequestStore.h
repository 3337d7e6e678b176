#pragma once
// Adding, changing and deleting a request in all its tables, and reading one
// whole. Each operation is one write group of the engine: it lands whole or,
// on any failure (a table held elsewhere past the wait, a full disk, the
// process killed), not at all, change-log entry and files included.
#include "requests/OperatorRule.h"
#include "requests/Request.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QCryptographicHash;

class Program;

namespace requests {

// The officials stamped on a request when it is saved (the town hall data in
// use at that moment).
struct Officials {
    QString primar;
    QString secretar;
    QString arhsef;
};

// The question a change gets when the request was saved elsewhere since it
// was loaded: %1 is who saved it ("computer - user" as the change log keeps
// it, or kSomeoneElse), %2 when. Title kChangedMeanwhileTitle, buttons "&Da"
// (overwrite: change() again with overwrite) and "&Nu" (back to the form).
inline constexpr char kChangedMeanwhileTitle[] = "Modificare cerere";
inline constexpr char kChangedMeanwhileText[] =
    "Cererea a fost modificata intre timp de %1 (%2).\rDoriti sa o inlocuiti cu datele din formular?";
inline constexpr char kSomeoneElse[] = "alt operator";
// A change or delete of a request that is no longer in CERERI.
inline constexpr char kRequestGoneText[] = "Cererea nu mai exista: a fost stearsa intre timp de alt operator.";

struct SaveResult {
    enum class Outcome {
        Done,              // written; id is the request's IDCERERE
        NotAllowed,        // the operator rule refused: message is the balloon text
        ChangedMeanwhile,  // nothing written: message is the question to ask
        Gone,              // nothing written: message is kRequestGoneText
    };
    Outcome outcome = Outcome::Done;
    qint64 id = 0;
    QString message;
    bool done() const { return outcome == Outcome::Done; }
};

// The statements a request's row is written with, `file` as SQL names it:
// the columns in the order given, each value bound with "?" (the update
// binds IDCERERE last).
QStringList insertStatement(const QString& file, const QStringList& columns);
QStringList updateStatement(const QString& file, const QStringList& columns);

// The question text for a change found on disk (who as the log names them,
// empty for kSomeoneElse; when, as "dd.MM.yyyy HH:mm:ss" or empty).
QString changedMeanwhileText(const QString& who, const QString& when);

class RequestStore {
public:
    // Called after each of the seven writing steps of an add or change (the
    // progress window's advance); may be empty.
    using Step = std::function<void()>;

    explicit RequestStore(Program& program);

    // The request whole: its three rows (a missing AUT or URB row leaves its
    // Row empty and hasAut / hasUrb false) and its four texts; nullopt when
    // CERERI has no row with that IDCERERE.
    std::optional<Request> load(qint64 id) const;

    // The CERERI row alone, as load() gives it (AUT, URB and the texts left
    // empty, no digest): for what names the request only by its type and
    // applicant. nullopt as for load().
    std::optional<Request> loadHeader(qint64 id) const;

    // A new request: draws IDCERERE, writes the log entry "Adaugare " + TIPCERE
    // + " - " + SUBSEMN, the CERERI row (UTZ the current user, the officials
    // stamped), LUCSCOP, the AUT row, the URB row, REGJUR, REGEC, REGTEH.
    // Returns the new IDCERERE. Engine and file errors are os::Failure, with
    // nothing written.
    qint64 add(const Request& request, const Officials& officials, const Step& step = {});

    // Writes `request` (loaded by load(), then edited) over request.id: the log
    // entry "Modificare ...", the kept document IDCERERE.rtf removed, the
    // three rows updated (IDCERERE, UTZ and FISIER kept; the officials stamped
    // anew), the four texts replaced. NotAllowed when the current user may not
    // change it (the rule is checked against the operator on disk);
    // ChangedMeanwhile when the request on disk is no longer what load() read,
    // unless `overwrite`; Gone when it was deleted.
    SaveResult change(const Request& request, const Officials& officials, bool overwrite = false, const Step& step = {});

    // Deletes request `id`: the log entry "Stergere " + TIPCERE + " - " +
    // SUBSEMN, its kept document, its attachment in `scansFolder` (the scans
    // folder in use, as the town hall has it; none unless longer than one
    // character once trimmed) and its rows in CERERI, AUT, URB and REGIM.
    // NotAllowed / Gone as for change().
    SaveResult remove(qint64 id, const QString& scansFolder);

private:
    // The next IDCERERE: the counter "IDCERERE" taken under its lock, but
    // never below the largest IDCERERE of CERERI + 1 at this moment.
    qint64 drawId();
    // The CERERI row of `id`, its texts fed to `digest`.
    std::optional<Request> readHeader(qint64 id, QCryptographicHash& digest) const;
    Program& program_;
};

} // namespace requests
