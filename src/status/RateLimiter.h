#pragma once
// Wrong tries per client address, kept in memory: an address that fails
// kMaxFailures times within kWindowMs is refused for kBlockMs. The table is
// bounded: past kMaxAddresses, addresses with nothing left to remember go
// first, then the oldest.
#include <QHash>
#include <QString>
#include <deque>
#include <functional>

namespace status {

class RateLimiter {
public:
    static constexpr int kMaxFailures = 10;
    static constexpr qint64 kWindowMs = 10 * 60 * 1000;
    static constexpr qint64 kBlockMs = 15 * 60 * 1000;
    static constexpr int kMaxAddresses = 50000;

    // `now` gives milliseconds on a clock that never goes back; by default
    // the monotonic clock.
    explicit RateLimiter(std::function<qint64()> now = {});

    bool refused(const QString& address);
    void failed(const QString& address);

private:
    struct Client {
        std::deque<qint64> failures; // oldest first, within the window
        qint64 blockedUntil = 0;
    };
    void forgetOld(Client& c, qint64 now) const;
    void makeRoom(qint64 now);
    std::function<qint64()> now_;
    QHash<QString, Client> clients_;
};

} // namespace status
