/*
 * Reads the three tables into hashes and answers from them. read() goes through the requests
 * first, filed by number and year, then the permits and certificates, filed by request id; a
 * caller finds the requests and uses their ids to ask for documents. TableStamp describes a file
 * so that a later stamp can be compared with the one kept in the snapshot.
 */
#include "status/StatusSnapshot.h"

#include "platform/dbengine/Query.h"

#include <QFile>
#include <QSet>
#include <sys/stat.h>

namespace status {

TableStamp TableStamp::of(const QString& path)
{
    struct stat st;
    TableStamp s;
    // A file that cannot be examined keeps the default stamp, whose size of -1 makes exists()
    // false. Two such stamps compare equal.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The change time also moves when a program sets the modification time back, so it reveals a
    // rewrite that modifiedNs alone would hide.
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

namespace {

// Types and states repeat on every row: one copy of each text is kept.
const QString& interned(QSet<QString>& texts, const QString& text)
{
    // insert() returns the element already there when an equal text is known. Callers copy the
    // QString at once, which shares its characters and stays valid after the set is gone.
    return *texts.insert(text);
}

// `columns` must name the number and then the date, because they are read by position as fields 1
// and 2 after IDCERERE.
void readDocuments(db::Engine& engine, const QString& table, const QString& columns, bool certificate,
                   QHash<qint64, StatusSnapshot::Document>& into)
{
    db::Query q(engine);
    q.sql = {QStringLiteral("SELECT IDCERERE, ") + columns, QStringLiteral("FROM ") + table};
    q.open();
    q.first();
    // The cursor starts on the first row and moves only from the second on, so it never steps past
    // the end; an empty table skips the loop.
    for (int row = 0; row < q.recordCount(); ++row) {
        if (row > 0)
            q.next();
        // An act counts as issued once it has its number, as the period
        // reports count it: a certificate number above 0, a permit number
        // neither blank nor "0".
        const db::Field number = q.field(1);
        const QString text = number.asString().trimmed();
        const bool issued = certificate ? number.asFloat() > 0 : !text.isEmpty() && text != QLatin1String("0");
        // insert() replaces, so of several issued acts for one request the last one read remains.
        if (issued)
            into.insert(q.field(0).asInteger(), {text, q.field(2).asDate()});
    }
}

} // namespace

std::shared_ptr<const StatusSnapshot> StatusSnapshot::read(db::Engine& engine,
                                                           const std::array<QString, 3>& quotedTables,
                                                           const TableStamps& stamps)
{
    auto s = std::make_shared<StatusSnapshot>();
    // These stamps were taken before the tables are read. A write during the read therefore leaves
    // the snapshot with an older stamp, and the next comparison shows the difference.
    s->stamps_ = stamps;
    QSet<QString> texts;
    db::Query cereri(engine);
    cereri.sql = {QStringLiteral("SELECT IDCERERE, NRCERE, DATACERE, TIPCERE, STATUT"),
                  QStringLiteral("FROM ") + quotedTables[0]};
    cereri.open();
    cereri.first();
    s->byNumber_.reserve(cereri.recordCount());
    for (int row = 0; row < cereri.recordCount(); ++row) {
        if (row > 0)
            cereri.next();
        const QDate datacere = cereri.field(2).asDate();
        if (!datacere.isValid())
            continue; // no year to be asked by
        Entry e;
        e.id = cereri.field(0).asInteger();
        e.datacere = datacere;
        e.tipcere = interned(texts, cereri.field(3).asString());
        e.statut = interned(texts, cereri.field(4).asString());
        // Request 125 of 3 March 2024 goes under {125, 2024}. Requests sharing number and year are
        // appended to the same vector, so none hides another.
        s->byNumber_[{cereri.field(1).asInteger(), datacere.year()}].push_back(std::move(e));
    }
    cereri.close();
    readDocuments(engine, quotedTables[1], QStringLiteral("NRAUT, DATAAUT"), false, s->permits_);
    readDocuments(engine, quotedTables[2], QStringLiteral("NRCERT, DATACERT"), true, s->certificates_);
    return s;
}

// The pointer leads into the snapshot and is valid only while the caller holds it. No match gives
// null, not an empty vector.
const std::vector<StatusSnapshot::Entry>* StatusSnapshot::requests(qint64 nr, int year) const
{
    const auto it = byNumber_.constFind({nr, year});
    return it == byNumber_.constEnd() ? nullptr : &*it;
}

const StatusSnapshot::Document* StatusSnapshot::certificate(qint64 id) const
{
    const auto it = certificates_.constFind(id);
    return it == certificates_.constEnd() ? nullptr : &*it;
}

const StatusSnapshot::Document* StatusSnapshot::permit(qint64 id) const
{
    const auto it = permits_.constFind(id);
    return it == permits_.constEnd() ? nullptr : &*it;
}

} // namespace status
