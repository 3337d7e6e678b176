#pragma once
// The few columns of the three tables that the status page answers from,
// read whole into memory, one statement per table, and kept while the
// tables' files stay as they were. Answering from it costs a hash lookup
// instead of three statements that each map and lock a table file, which is
// what lets one machine answer a crowd.
#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace db {
class Engine;
}

namespace status {

// What a table file looks like now: identity, size, times (nanoseconds).
struct TableStamp {
    quint64 device = 0, inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0, changedNs = 0;
    bool operator==(const TableStamp&) const = default;
    bool exists() const { return size >= 0; }
    static TableStamp of(const QString& path);
};
// CERERI, AUT, URB.
using TableStamps = std::array<TableStamp, 3>;

class StatusSnapshot {
public:
    struct Entry {
        qint64 id = 0;
        QString tipcere;
        QDate datacere;
        QString statut;
    };
    struct Document {
        QString number;
        QDate date;
    };

    // Reads CERERI, AUT and URB (full file names as SQL names them), each
    // in one statement; `stamps` are what the files looked like before.
    static std::shared_ptr<const StatusSnapshot> read(db::Engine& engine, const std::array<QString, 3>& quotedTables,
                                                      const TableStamps& stamps);

    const TableStamps& stamps() const { return stamps_; }
    // The requests of number `nr` registered in `year`, in table order.
    const std::vector<Entry>* requests(qint64 nr, int year) const;
    // The issued certificate (URB) or permit (AUT) of a request; null when none.
    const Document* certificate(qint64 id) const;
    const Document* permit(qint64 id) const;

private:
    TableStamps stamps_;
    QHash<QPair<qint64, int>, std::vector<Entry>> byNumber_;
    QHash<qint64, Document> certificates_;
    QHash<qint64, Document> permits_;
};

} // namespace status
