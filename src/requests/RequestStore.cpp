#include "requests/RequestStore.h"

#include "database/ChangeLog.h"
#include "database/Columns.h"
#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/WriteGroup.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "requests/RegimeText.h"
#include "startup/Program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace requests {

namespace {

const QString kId = QStringLiteral("IDCERERE");

QString table(const Program& program, const char* name) { return quotedTable(tableFile(program, QString::fromLatin1(name))); }

// Every table a request operation writes, recorded in one go when its group begins.
QStringList requestTables(const Program& program)
{
    QStringList files;
    for (const char* name : {"Cereri", "Aut", "Urb", "Regim", "Log"})
        files << tableFile(program, QString::fromLatin1(name));
    return files;
}

void stepDone(const RequestStore::Step& step)
{
    if (step)
        step();
}

// One row of a request's table as load() keeps it.
struct ReadRow {
    Row values;   // as form values
    Row texts;    // as the table holds them
};

// The rows of one SELECT bound to an IDCERERE, with the texts fed to
// `digest` in column order.
std::vector<ReadRow> readRows(db::Engine& engine, const QString& file, qint64 id, QCryptographicHash& digest)
{
    db::Query q(engine);
    // The id is a number of ours, not typed text: written as a constant, the
    // engine can find its rows through its kept index of the field.
    q.sql << QStringLiteral("SELECT * FROM ") + file << QStringLiteral("WHERE IDCERERE=") + QString::number(id);
    q.open();
    const QStringList names = q.fieldNames();
    std::vector<ReadRow> rows;
    for (; !q.eof(); q.next()) {
        ReadRow row;
        for (int c = 0; c < names.size(); ++c) {
            const db::Field f = q.field(c);
            const QString name = names.at(c).toUpper();
            const QString text = f.asString();
            row.values.insert(name, formValue(names.at(c), f.value()));
            row.texts.insert(name, text);
            digest.addData(text.toUtf8());
            digest.addData(QByteArrayView("\x1f", 1));
        }
        rows.push_back(std::move(row));
        digest.addData(QByteArrayView("\x1e", 1));
    }
    q.close();
    return rows;
}

void insertRow(db::Engine& engine, const QString& file, const QStringList& columns, const Row& values)
{
    db::Query q(engine);
    q.sql = insertStatement(file, columns);
    for (const QString& c : columns)
        q.addParam(storedValue(c, values.value(c)));
    q.exec();
}

// Returns the rows touched.
int updateRow(db::Engine& engine, const QString& file, const QStringList& columns, const Row& values, qint64 id)
{
    db::Query q(engine);
    q.sql = updateStatement(file, columns);
    for (const QString& c : columns)
        q.addParam(storedValue(c, values.value(c)));
    q.addParam(id);
    return q.exec();
}

void deleteRows(db::Engine& engine, const QString& file, qint64 id)
{
    db::Query q(engine);
    q.sql << QStringLiteral("DELETE FROM ") + file << QStringLiteral("WHERE IDCERERE=?");
    q.params = {id};
    q.exec();
}

struct DiskRow {
    QString tipcere, subsemn, utz, fisier;
};

std::optional<DiskRow> diskRow(const Program& program, qint64 id)
{
    db::Query q(program.engine());
    q.sql << QStringLiteral("SELECT TIPCERE, SUBSEMN, UTZ, FISIER FROM ") + table(program, "Cereri")
          << QStringLiteral("WHERE IDCERERE=?");
    q.params = {id};
    q.open();
    if (q.eof())
        return std::nullopt;
    return DiskRow{q.fieldByName(QStringLiteral("TIPCERE")).asString(), q.fieldByName(QStringLiteral("SUBSEMN")).asString(),
                   q.fieldByName(QStringLiteral("UTZ")).asString(), q.fieldByName(QStringLiteral("FISIER")).asString()};
}

QString logText(const char* verb, const QString& type, const QString& applicant)
{
    return QString::fromLatin1(verb) + type + QStringLiteral(" - ") + applicant;
}

// The kept document of a request: IDCERERE + ".rtf" in the data folder in
// use, found without regard to case; empty when there is none.
QString documentFile(const Program& program, qint64 id)
{
    const QString path = os::findNoCase(program.folders().dataInUse, QString::number(id) + QStringLiteral(".rtf"));
    return QFileInfo(path).isFile() ? path : QString();
}

// The attachment named in FISIER, in the scans folder; empty when there is
// none. FISIER comes from a table other programs also write, so only a plain
// file name inside the scans folder is taken.
QString attachmentFile(const QString& scansFolder, const QString& fisier)
{
    const QString scans = scansFolder.trimmed();
    if (scans.size() <= 1)
        return QString();
    const QString path = os::plainFileIn(scans, fisier.trimmed());
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// Who saved the request last, as the change log has it: the newest
// "Modificare " entry for the type and applicant now on disk.
std::pair<QString, QString> lastChange(const Program& program, const DiskRow& row)
{
    const QString log = tableFile(program, QStringLiteral("Log"));
    if (!program.engine().tableExists(log))
        return {};
    db::Query q(program.engine());
    q.sql << QStringLiteral("SELECT IDLOG, DATAL, ORA, UTILIZATOR FROM ") + quotedTable(log)
          << QStringLiteral("WHERE ACTIUNE=?") << QStringLiteral("ORDER BY IDLOG");
    q.params = {logText("Modificare ", row.tipcere, row.subsemn).left(120)};
    q.open();
    if (q.eof())
        return {};
    q.last();
    return {q.fieldByName(QStringLiteral("UTILIZATOR")).asString(),
            q.fieldByName(QStringLiteral("DATAL")).asString() + QLatin1Char(' ') + q.fieldByName(QStringLiteral("ORA")).asString()};
}

} // namespace

QStringList insertStatement(const QString& file, const QStringList& columns)
{
    QString marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return {QStringLiteral("INSERT INTO ") + file,
            QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("VALUES (") + marks + QLatin1Char(')')};
}

QStringList updateStatement(const QString& file, const QStringList& columns)
{
    QStringList sql{QStringLiteral("UPDATE ") + file, QStringLiteral("SET")};
    for (qsizetype i = 0; i < columns.size(); ++i)
        sql << columns.at(i) + (i + 1 < columns.size() ? QStringLiteral("=?,") : QStringLiteral("=?"));
    sql << QStringLiteral("WHERE IDCERERE=?");
    return sql;
}

QString changedMeanwhileText(const QString& who, const QString& when)
{
    return QString::fromLatin1(kChangedMeanwhileText)
        .arg(who.trimmed().isEmpty() ? QString::fromLatin1(kSomeoneElse) : who.trimmed(),
             when.trimmed().isEmpty() ? QStringLiteral("ora necunoscuta") : when.trimmed());
}

RequestStore::RequestStore(Program& program) : program_(program) {}

std::optional<Request> RequestStore::load(qint64 id) const
{
    // No request of another workstation lands between the four reads.
    const db::GroupReadLock steady(program_.folders().dataInUse);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    std::optional<Request> found = readHeader(id, digest);
    if (!found)
        return std::nullopt;
    Request& r = *found;
    std::vector<ReadRow> aut = readRows(program_.engine(), table(program_, "Aut"), id, digest);
    std::vector<ReadRow> urb = readRows(program_.engine(), table(program_, "Urb"), id, digest);
    r.hasAut = !aut.empty();
    r.hasUrb = !urb.empty();
    if (r.hasAut) {
        r.aut = std::move(aut.front().values);
        r.stored.aut = std::move(aut.front().texts);
    }
    if (r.hasUrb) {
        r.urb = std::move(urb.front().values);
        r.stored.urb = std::move(urb.front().texts);
    }

    // The four texts in one pass over REGIM.
    db::Query q(program_.engine());
    q.sql << QStringLiteral("SELECT DENUM, NRLINIE, LINIE FROM ") + table(program_, "Regim")
          << QStringLiteral("WHERE IDCERERE=") + QString::number(id) << QStringLiteral("ORDER BY DENUM, NRLINIE");
    q.open();
    QMap<QString, QStringList> lines;
    for (; !q.eof(); q.next())
        lines[q.fieldByName(QStringLiteral("DENUM")).asString()] << q.fieldByName(QStringLiteral("LINIE")).asString();
    q.close();
    for (const QString& kind : regimeKinds()) {
        const QString text = joinRegimeChunks(lines.value(kind));
        r.regime.insert(kind, text);
        digest.addData(text.toUtf8());
        digest.addData(QByteArrayView("\x1d", 1));
    }
    r.loadedDigest = digest.result();
    return found;
}

std::optional<Request> RequestStore::loadHeader(qint64 id) const
{
    QCryptographicHash unused(QCryptographicHash::Sha256);
    return readHeader(id, unused);
}

std::optional<Request> RequestStore::readHeader(qint64 id, QCryptographicHash& digest) const
{
    std::vector<ReadRow> cereri = readRows(program_.engine(), table(program_, "Cereri"), id, digest);
    if (cereri.empty())
        return std::nullopt;
    Request r;
    r.id = id;
    r.cereri = std::move(cereri.front().values);
    r.stored.cereri = std::move(cereri.front().texts);
    return r;
}

qint64 RequestStore::drawId()
{
    db::Query q(program_.engine());
    q.sql << QStringLiteral("SELECT MAX(IDCERERE) AS MAX1") << QStringLiteral("FROM ") + table(program_, "Cereri");
    q.open();
    const qint64 highest = q.eof() ? 0 : q.fieldByName(QStringLiteral("MAX1")).asInteger();
    q.close();
    const Settings& s = program_.settings();
    // On a server the counter is the database's, its row locked until the
    // group's transaction ends: workstations that do not share the folder's
    // group lock still never take one IDCERERE twice.
    const std::optional<qint64> onServer = program_.engine().takeServerCounter(kId, highest + 1);
    const qint64 counter = onServer ? *onServer : s.peekCounter(kId).toLongLong();
    // A settings file copied back or replaced since start-up holds a counter
    // that is behind the table: the new request goes above the highest.
    const qint64 next = counter > highest ? counter : highest + 1;
    if (next <= kLargestRequestId)
        return next;
    // One request numbered at the top of the field (a counter set that high
    // anywhere) would end every later add: the smallest free id from the
    // counter on is taken instead, as long as one fits.
    if (counter <= kLargestRequestId) {
        db::Query used;
        used.sql << QStringLiteral("SELECT IDCERERE FROM ") + table(program_, "Cereri")
                 << QStringLiteral("WHERE IDCERERE>=") + QString::number(counter)
                 << QStringLiteral("ORDER BY IDCERERE");
        used.open();
        qint64 free = counter;
        for (; !used.eof() && used.fieldByName(kId).asInteger() <= free; used.next())
            free = used.fieldByName(kId).asInteger() + 1;
        used.close();
        if (free <= kLargestRequestId)
            return free;
    }
    throw os::Failure(
        QStringLiteral("Cererea nu a fost adaugata: contorul IDCERERE este %1, iar de la el in sus nu mai "
                       "este liber niciun numar intern care sa incapa in cele 10 caractere ale campului "
                       "IDCERERE (cel mult %2). Administratorul poate scrie in contorul IDCERERE din "
                       "sectiunea INDEX a fisierului %3 un numar mai mic, de la care mai sunt numere "
                       "libere.")
            .arg(counter)
            .arg(kLargestRequestId)
            .arg(QDir::toNativeSeparators(s.sharedFile())));
}

qint64 RequestStore::add(const Request& request, const Officials& officials, const Step& step)
{
    db::WriteGroup group(program_.folders().dataInUse);
    group.include(requestTables(program_));
    // Inside the group no other workstation adds a request, so the highest
    // IDCERERE read here stays the highest until this one is written.
    const qint64 id = drawId();
    writeLog(program_, logText("Adaugare ", request.cereri.value(QStringLiteral("TIPCERE")).toString(),
                               request.cereri.value(QStringLiteral("SUBSEMN")).toString()));
    Row cereri = request.cereri;
    cereri.insert(kId, id);
    cereri.insert(QStringLiteral("PRIMAR"), officials.primar);
    cereri.insert(QStringLiteral("SECRETAR"), officials.secretar);
    cereri.insert(QStringLiteral("ARHSEF"), officials.arhsef);
    cereri.insert(QStringLiteral("UTZ"), program_.currentUser);
    insertRow(program_.engine(), table(program_, "Cereri"), columns::insertColumns(columns::Table::Cereri), cereri);
    stepDone(step);
    saveRegimeText(program_, id, request.regime.value(QStringLiteral("LUCSCOP")), false, QStringLiteral("LUCSCOP"));
    stepDone(step);
    Row aut = request.aut;
    aut.insert(kId, id);
    insertRow(program_.engine(), table(program_, "Aut"), columns::insertColumns(columns::Table::Aut), aut);
    stepDone(step);
    Row urb = request.urb;
    urb.insert(kId, id);
    insertRow(program_.engine(), table(program_, "Urb"), columns::insertColumns(columns::Table::Urb), urb);
    stepDone(step);
    for (const char* kind : {"REGJUR", "REGEC", "REGTEH"}) {
        saveRegimeText(program_, id, request.regime.value(QString::fromLatin1(kind)), false, QString::fromLatin1(kind));
        stepDone(step);
    }
    group.commit();
    // Raised only by an add that landed. The counter is where the search for
    // a free id starts, not a promise: a counter left behind (a failed write
    // of the settings file) costs the next add one more look, never a clash.
    if (!program_.engine().server()) {
        try {
            program_.settings().setCounter(kId, double(id + 1));
        } catch (const os::Failure&) {
        }
    }
    return id;
}

SaveResult RequestStore::change(const Request& request, const Officials& officials, bool overwrite, const Step& step)
{
    const qint64 id = request.id;
    db::WriteGroup group(program_.folders().dataInUse);
    group.include(requestTables(program_));
    // The request as it is on disk now, read once for the operator and for
    // a change saved elsewhere since the form was filled.
    const std::optional<Request> now = load(id);
    if (!now)
        return {SaveResult::Outcome::Gone, id, QString::fromLatin1(kRequestGoneText)};
    const QString utz = now->cereri.value(QStringLiteral("UTZ")).toString();
    if (const auto refusal = operatorRefusal(Action::Change, program_.currentUser, utz))
        return {SaveResult::Outcome::NotAllowed, id, *refusal};
    if (!overwrite && !request.loadedDigest.isEmpty() && now->loadedDigest != request.loadedDigest) {
        const DiskRow disk{now->cereri.value(QStringLiteral("TIPCERE")).toString(),
                           now->cereri.value(QStringLiteral("SUBSEMN")).toString(), utz, QString()};
        const auto [who, when] = lastChange(program_, disk);
        return {SaveResult::Outcome::ChangedMeanwhile, id, changedMeanwhileText(who, when)};
    }
    writeLog(program_, logText("Modificare ", request.cereri.value(QStringLiteral("TIPCERE")).toString(),
                               request.cereri.value(QStringLiteral("SUBSEMN")).toString()));
    group.removeFile(documentFile(program_, id));
    Row cereri = request.cereri;
    cereri.insert(QStringLiteral("PRIMAR"), officials.primar);
    cereri.insert(QStringLiteral("SECRETAR"), officials.secretar);
    cereri.insert(QStringLiteral("ARHSEF"), officials.arhsef);
    updateRow(program_.engine(), table(program_, "Cereri"), columns::updateColumns(columns::Table::Cereri), cereri, id);
    stepDone(step);
    // All four texts are replaced: their earlier lines go in one pass over
    // REGIM rather than one per text; the new lines follow in the usual order.
    deleteRegimeTexts(program_, id);
    saveRegimeText(program_, id, request.regime.value(QStringLiteral("LUCSCOP")), false, QStringLiteral("LUCSCOP"));
    stepDone(step);
    // A request of an old data folder may lack its AUT or URB row; the
    // details typed for it get a row instead of being dropped.
    Row aut = request.aut;
    aut.insert(kId, id);
    if (updateRow(program_.engine(), table(program_, "Aut"), columns::updateColumns(columns::Table::Aut), aut, id) == 0)
        insertRow(program_.engine(), table(program_, "Aut"), columns::insertColumns(columns::Table::Aut), aut);
    stepDone(step);
    Row urb = request.urb;
    urb.insert(kId, id);
    if (updateRow(program_.engine(), table(program_, "Urb"), columns::updateColumns(columns::Table::Urb), urb, id) == 0)
        insertRow(program_.engine(), table(program_, "Urb"), columns::insertColumns(columns::Table::Urb), urb);
    stepDone(step);
    for (const char* kind : {"REGJUR", "REGEC", "REGTEH"}) {
        saveRegimeText(program_, id, request.regime.value(QString::fromLatin1(kind)), false, QString::fromLatin1(kind));
        stepDone(step);
    }
    group.commit();
    return {SaveResult::Outcome::Done, id, QString()};
}

SaveResult RequestStore::remove(qint64 id, const QString& scansFolder)
{
    db::WriteGroup group(program_.folders().dataInUse);
    group.include(requestTables(program_));
    const std::optional<DiskRow> disk = diskRow(program_, id);
    if (!disk)
        return {SaveResult::Outcome::Gone, id, QString::fromLatin1(kRequestGoneText)};
    if (const auto refusal = operatorRefusal(Action::Delete, program_.currentUser, disk->utz))
        return {SaveResult::Outcome::NotAllowed, id, *refusal};
    writeLog(program_, logText("Stergere ", disk->tipcere, disk->subsemn));
    group.removeFile(documentFile(program_, id));
    group.removeFile(attachmentFile(scansFolder, disk->fisier));
    for (const char* name : {"Cereri", "Aut", "Urb", "Regim"})
        deleteRows(program_.engine(), table(program_, name), id);
    group.commit();
    return {SaveResult::Outcome::Done, id, QString()};
}

} // namespace requests
