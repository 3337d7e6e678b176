/*
 * Counts failures per address in a sliding window and turns too many into a timed block. failed()
 * records a wrong try and refused() only looks; both read the same clock and table, which is swept
 * when a new address finds it full.
 */
#include "status/RateLimiter.h"

#include <QDeadlineTimer>

namespace status {

RateLimiter::RateLimiter(std::function<qint64()> now) : now_(std::move(now))
{
    if (!now_)
        now_ = [] { return QDeadlineTimer::current().deadline(); };
}

void RateLimiter::forgetOld(Client& c, qint64 now) const
{
    while (!c.failures.empty() && c.failures.front() <= now - kWindowMs)
        c.failures.pop_front();
}

bool RateLimiter::refused(const QString& address)
{
    const auto it = clients_.find(address);
    return it != clients_.end() && it->blockedUntil > now_();
}

void RateLimiter::failed(const QString& address)
{
    const qint64 now = now_();
    if (!clients_.contains(address) && clients_.size() >= kMaxAddresses)
        makeRoom(now);
    Client& c = clients_[address];
    forgetOld(c, now);
    c.failures.push_back(now);
    if (int(c.failures.size()) >= kMaxFailures) {
        c.blockedUntil = now + kBlockMs;
        c.failures.clear();
    }
}

void RateLimiter::makeRoom(qint64 now)
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        forgetOld(*it, now);
        if (it->failures.empty() && it->blockedUntil <= now)
            it = clients_.erase(it);
        else
            ++it;
    }
    // Still full: a flood from many addresses. The newest failures stay.
    while (clients_.size() >= kMaxAddresses) {
        auto oldest = clients_.begin();
        // Past the sweep above, an entry that is not blocked has at least one failure, so back()
        // is valid where it is reached. Blocked entries are passed over while another is left; if
        // all are blocked, the first goes.
        for (auto it = clients_.begin(); it != clients_.end(); ++it)
            if (it->blockedUntil <= now &&
                (oldest->blockedUntil > now || it->failures.back() < oldest->failures.back()))
                oldest = it;
        clients_.erase(oldest);
    }
}

} // namespace status
