#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace os {

// A numbered name (a staging folder, a temporary document) that this process
// has taken for its own use. Where the program could once take "the first
// name that does not exist or can be deleted", a file or folder in use could
// not be deleted; here it can, so use is made visible instead: a name is in
// use while some process holds an advisory lock (flock) on the lock file
// ".NAME.claim" beside it, or while LibreOffice's ".~lock.NAME#" lies beside
// it (the document is open there). The lock file is never the name itself,
// so it works for folders, and for documents that are replaced by a rename.
// Inside one process a name is never handed out again while it is held.
//
// The lock file is made and removed only by the holder of its lock; a taker
// checks after locking that the path still names the file it locked.
class NameClaim {
public:
    NameClaim() = default; // holds nothing
    ~NameClaim(); // releases
    NameClaim(NameClaim&& other) noexcept;
    NameClaim& operator=(NameClaim&& other) noexcept;
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

    // Takes `path` unless it is in use. What already lies under the name is
    // left as it is. Holds nothing when the name is in use or no lock file
    // can be made beside it.
    static NameClaim take(const QString& path);

    bool isHeld() const { return fd_ >= 0; }
    const QString& path() const { return path_; } // empty unless held
    void release();

private:
    QString path_;
    QByteArray lockFile_;
    int fd_ = -1;
};

// stem + n + suffix for the first n of first..last that is not in use, once
// `clear` has removed what an earlier, finished use left under it (called
// only when something lies there; false: the name is skipped). Holds nothing
// when no name is usable.
NameClaim claimFirstFree(const QString& stem, int first, int last, const QString& suffix,
                         const std::function<bool(const QString& path)>& clear);

// The claims a run keeps until it ends: the temporary documents it handed to
// other programs and the working folder of an opened archive.
class NameClaims {
public:
    void keep(NameClaim claim) { claims_.push_back(std::move(claim)); }

private:
    std::vector<NameClaim> claims_;
};

} // namespace os
