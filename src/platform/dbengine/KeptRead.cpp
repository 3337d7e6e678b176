/*
 * Brackets a read with file stamps taken before and after it, and later compares them with fresh
 * ones to tell whether the result still holds. Before the first read nothing counts as kept.
 */
#include "platform/dbengine/KeptRead.h"

#include <QDateTime>
#include <algorithm>

namespace db {

KeptRead::KeptRead(QStringList paths, bool onServer, int settleMs)
    : paths_(std::move(paths)), onServer_(onServer), settleMs_(settleMs)
{
}

std::vector<TableStamp> KeptRead::stamps() const
{
    std::vector<TableStamp> s;
    for (const QString& p : paths_)
        s.push_back(tableStamp(p));
    return s;
}

bool KeptRead::current() const { return kept_ && stamps() == stamps_; }

void KeptRead::read(const std::function<void()>& read)
{
    // Cleared first, so a read that throws leaves nothing marked as kept.
    kept_ = false;
    const qint64 readAt = QDateTime::currentMSecsSinceEpoch();
    const std::vector<TableStamp> before = stamps();
    read();
    stamps_ = stamps();
    kept_ = !onServer_ && stamps_ == before && std::all_of(before.begin(), before.end(), [&](const TableStamp& s) {
                return settledWhenRead(s, readAt, settleMs_);
            });
}

} // namespace db
