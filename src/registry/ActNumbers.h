#pragma once
// The numbers of the acts issued for the requests, by IDCERERE: NRAUT of
// AUT for the permits, NRCERT of URB for the certificates, as the list's
// "Nr. act" column shows them.
#include <QHash>
#include <QString>
#include <memory>

namespace db {
class Engine;
class ResultSet;
}

namespace registry {

class ActNumbers {
public:
    // `field`: the number's column.
    explicit ActNumbers(QString field);

    // Every row of `quotedTable` (as SQL names it), read again: kept sorted
    // by IDCERERE, and a number is decoded only when a row of the list asks
    // for it, so an opening of a million requests builds no map of them.
    void readAll(db::Engine& engine, const QString& quotedTable);
    // The rows of one request alone, read again after it was written.
    void readOne(db::Engine& engine, const QString& quotedTable, qint64 id);

    // The request's number as the list shows it: of its last row holding
    // one; empty when none has (a certificate left without a number reads as 0).
    QString of(qint64 id) const;

private:
    // The number of `row` of `rows`, or empty when it holds none.
    static QString shown(const db::ResultSet& rows, int row);
    QString field_;
    std::shared_ptr<const db::ResultSet> rows_;
    // Requests read again since readAll: their number, possibly none.
    QHash<qint64, QString> reread_;
};

} // namespace registry
