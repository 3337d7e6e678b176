#pragma once
// Names held by another process (tests/support/ClaimChild.cpp) for as long
// as this object lives.
#include <QProcess>
#include <QStringList>

class ClaimHolder {
public:
    // Returns once the child holds every name, or has ended without them.
    explicit ClaimHolder(const QStringList& paths);
    ~ClaimHolder(); // lets the child go and waits for its end
    ClaimHolder(const ClaimHolder&) = delete;
    ClaimHolder& operator=(const ClaimHolder&) = delete;

    bool holds() const { return held_; }

private:
    QProcess child_;
    bool held_ = false;
};
