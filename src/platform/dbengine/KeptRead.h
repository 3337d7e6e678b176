#pragma once
// Whether what was read of a few tables (the registry's value lists and act
// numbers, the term lists, the search's index) still answers for them, by
// the rule the engine's kept indexes follow (TableStamp): the files are the
// ones read, in the state they were read in, and had settled by then. A
// table a server serves is never answered for: its file is not where its
// rows change.
#include "platform/dbengine/TableStamp.h"
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

class KeptRead {
public:
    // `onServer`: the tables live on a server; nothing read of them is kept.
    // `settleMs`: how long a table must have stood unchanged.
    KeptRead(QStringList paths, bool onServer, int settleMs);

    // What was read last still holds.
    bool current() const;
    // What was read last may be kept: nothing changed while it was read.
    bool kept() const { return kept_; }
    // Runs `read`, and keeps what it read when no table changed meanwhile
    // and every one had settled.
    void read(const std::function<void()>& read);
    // The same tables, wherever the data folder in use puts them now.
    const QStringList& paths() const { return paths_; }

private:
    std::vector<TableStamp> stamps() const;
    QStringList paths_;
    bool onServer_;
    int settleMs_;
    bool kept_ = false;
    std::vector<TableStamp> stamps_;
};

} // namespace db
