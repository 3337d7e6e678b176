#pragma once
// A file system for crash tests that loses power, as a machine does: what
// was written to a file after its last fsync or fdatasync is gone, and a
// rename not followed by a sync of its folder may be undone (the file goes
// back to its old name, and a file it replaced comes back). Everything else
// the process did stays. After the loss every write fails with EIO, so
// whatever the process still tries (a rollback, a cleanup) changes nothing.
//
// The power goes at a chosen step: the n-th write, truncation, sync, rename,
// link or unlink, before it happens. A test counts the steps of an operation
// with a first run, then loses power before each of them in turn.
#include "platform/os/FileSystem.h"
#include <QString>
#include <map>
#include <memory>
#include <vector>

class PowerLossFileSystem : public os::FileSystem {
public:
    // `spare` is an empty folder on the same file system as the files the
    // test writes: replaced files are kept there until the power goes.
    explicit PowerLossFileSystem(const QString& spare);
    ~PowerLossFileSystem() override;

    // Loses power before step `step` (1 is the first); 0: never.
    void loseAtStep(int step) { lossAt_ = step; }
    // Loses power now.
    void losePower();
    int steps() const { return steps_; }
    bool powerLost() const { return lost_; }

    bool pwriteAll(int fd, const char* buf, size_t n, off_t at) override;
    ssize_t copyRange(int from, loff_t* fromAt, int to, loff_t* toAt, size_t n) override;
    int truncate(int fd, off_t length) override;
    int syncData(int fd) override;
    int sync(int fd) override;
    int rename(const char* from, const char* to) override;
    int link(const char* from, const char* to) override;
    int unlink(const char* path) override;

private:
    struct Change;
    // False (errno EIO) once the power is gone, or when it goes at this step.
    bool step();
    // Keeps what the bytes [at, at + n) of the file hold now, for the loss.
    void remember(int fd, off_t at, size_t n);

    QString spare_;
    int lossAt_ = 0;
    int steps_ = 0;
    int kept_ = 0;
    bool lost_ = false;
    std::vector<std::unique_ptr<Change>> changes_; // in the order they were made
    std::map<std::pair<quint64, quint64>, int> files_; // device and inode: a descriptor of our own
};
