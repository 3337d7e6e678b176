#pragma once
// The requests and documents that need action on a day, from one read of
// CERERI, URB and AUT (never one query per request).
#include "terms/TermRule.h"

#include "platform/dbengine/TableStamp.h"

#include <QDate>
#include <QString>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

class Program;
namespace db { class Engine; }

struct TermRow {
    qint64 idcerere = 0;
    qint64 nrcere = 0;
    QString tipcere;
    QDate datacere;
    terms::TermEntry entry;
};

struct TermLists {
    QDate today;
    // Per terms::TermList, each in the order of its last day (the most
    // urgent first), then by request number.
    std::array<std::vector<TermRow>, terms::kTermListCount> lists;

    const std::vector<TermRow>& of(terms::TermList list) const { return lists[size_t(list)]; }
    int count(terms::TermList list) const { return int(of(list).size()); }
};

// The lists of one data folder read again and again (the strip's counts,
// after every window that may have changed them). What was read is kept
// and answers again only while the three tables are as they were read and
// had settled before the read (the rule of db/TableStamp.h): a table changed
// by any workstation since, or within seconds of the read, is read again.
// Reads from several threads take turns.
class TermListReader {
public:
    TermListReader();
    ~TermListReader();
    TermListReader(const TermListReader&) = delete;
    TermListReader& operator=(const TermListReader&) = delete;

    // See readTermLists; os::Failure when a table cannot be read.
    TermLists read(const QString& dataFolder, db::Engine& engine, const terms::TermSettings& settings,
                   const QDate& today);
    // How long a table must have stood unchanged before its read may be
    // kept (db::kTrustSettleMs; tests shorten it instead of waiting).
    void setSettleMs(int ms) { settleMs_ = ms; }
    // Whether the last read went to the tables rather than to what was kept.
    bool lastReadTables() const { return lastRead_; }

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
    std::mutex lock_;
    int settleMs_ = db::kTrustSettleMs;
    bool lastRead_ = false;
};

// Reads the three tables of the data folder in use as one steady picture
// (no group of another workstation lands in the middle) and sorts every
// request into the lists. os::Failure when a table cannot be read.
TermLists readTermLists(const Program& program, const terms::TermSettings& settings, const QDate& today);
// The same over `dataFolder` with `engine`: what a thread of its own reads
// while the program's engine and folders stay with the windows.
TermLists readTermLists(const QString& dataFolder, db::Engine& engine, const terms::TermSettings& settings,
                        const QDate& today);

// The line of the main window's strip: "3 cereri depasite · 5 acte expira in
// 30 de zile · 2 lucrari neincepute", only the parts that are not zero;
// empty when nothing needs action.
QString termSummary(const TermLists& lists, const terms::TermSettings& settings);
